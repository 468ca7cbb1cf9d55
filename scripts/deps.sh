#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
# Sourced by run.sh and test.sh.
QVR_PACKAGES=(build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-charts-dev qt6-webengine-dev qt6-pdf-dev libqt6svg6 qt6-svg-dev
    libsqlite3-dev sqlite3 libhunspell-dev hunspell-en-us hunspell-en-med libzip-dev libsodium-dev
    libgtest-dev libbenchmark-dev xvfb xauth fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 poppler-utils
    libreoffice-writer-nogui libreoffice-calc-nogui file)

qvr_install_deps() {
    local missing=() p
    for p in "${QVR_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local cmd="apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing. Install them as root with:"
        echo "  apt-get update && $cmd"
        return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}

qvr_build() {
    local dir=$1
    shift
    # Relative paths and PCH-friendly settings let clones in other folders share the cache.
    export CCACHE_BASEDIR="$QVR_ROOT"
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    export CCACHE_NOHASHDIR=1
    cmake -S "$QVR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
    cmake --build "$dir" --parallel "$(nproc)" || return 1
}
