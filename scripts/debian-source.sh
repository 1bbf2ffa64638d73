# Fetches the source of a Debian package once into "$work", adding a deb-src line
# when apt has none. Sourced by the scripts that cross-build for Windows.
kv717_fetch_source() {
    local package=$1 folder=$2
    if [ ! -d "$work/$folder" ]; then
        if ! grep -rqs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
            local sudo=()
            [ "$(id -u)" -eq 0 ] || sudo=(sudo)
            printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
                'Suites: bookworm bookworm-updates' 'Components: main' \
                'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
                "${sudo[@]}" tee /etc/apt/sources.list.d/progkv717-src.sources >/dev/null
            "${sudo[@]}" apt-get update
        fi
        (cd "$work" && apt-get source "$package")
    fi
    [ -d "$work/$folder" ] || { echo "$package's source did not unpack into $folder" >&2; return 1; }
}
