# The version the Windows programs carry, and the folders their DLLs come from: the
# Windows Qt, the other libraries, libpq and Qt's PostgreSQL driver, OpenSSL, the
# MinGW runtime. Sourced by scripts/windows-package and scripts/windows-test once
# $qt and $libs are set.
kv717_version=$(sed -n 's/^project(progkv717 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
kv717_pq=$(scripts/windows-pq --print-prefix)
kv717_dll_folders=(
    "$qt/bin" "$libs/bin" "$kv717_pq/bin" "$(scripts/windows-ssl --print-prefix)/bin"
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
    "$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)")"
)
