# Installs the Debian packages the build, the program and the tests need,
# when any is missing. Sourced by scripts/run and scripts/test.
kv717_install_deps() {
    local packages=(g++ cmake ninja-build qt6-base-dev qt6-serialport-dev qt6-qpa-plugins
                    libgl-dev xdg-utils desktop-file-utils shared-mime-info qt6-translations-l10n
                    fonts-dejavu-core fonts-dejavu-extra dpkg-dev lintian man-db ccache "$@")
    packages+=(libqt6sql6-sqlite libarchive-dev)  # the site library
    packages+=(libqt6sql6-psql postgresql-15 openssl)  # the team library's driver, the tests' server and its certificate
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# What the fuzz targets need besides the above: clang and its libFuzzer runtime.
kv717_fuzz_packages=(clang libclang-rt-dev)

# True when clang++ can build and link a libFuzzer target here.
kv717_fuzz_toolchain_ready() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local dir
    dir=$(mktemp -d)
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }' >"$dir/probe.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1
    local status=$?
    rm -rf "$dir"
    return $status
}

# What scripts/windows-qt needs to cross-build Qt and SQLite for Windows from
# Debian's sources: the MinGW-w64 compilers, dpkg-source for `apt-get source`,
# tclsh and make for SQLite's one-file source, perl for OpenSSL's Configure.
kv717_windows_qt_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools dpkg-dev tcl make xz-utils perl)

# What scripts/windows needs besides: NSIS and zip for the setup program and the
# portable copy, Wine and its fonts to run the Windows programs here, an X server,
# xdotool and ImageMagick for the installed window, pdftotext for its card; ccache,
# since the cross build is made again whole for each fresh clone.
kv717_windows_packages=(nsis zip wine64 wine fonts-wine fonts-dejavu-core xvfb xdotool imagemagick poppler-utils ccache)
