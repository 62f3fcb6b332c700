# Copyright (C) 2026 The Vellix developers
# SPDX-License-Identifier: BSD-3-Clause

# Shared by the project's commands: install what is missing, configure, build.
# Sourced, not run.

VELLIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

VELLIX_PACKAGES=(
    cmake ninja-build g++ python3 pkg-config
    qt6-base-dev qt6-base-private-dev libgl-dev zlib1g-dev
    qt6-declarative-dev qt6-declarative-private-dev qt6-declarative-dev-tools
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtqml
    qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest
    qml6-module-qtquick-dialogs qml6-module-qtquick-layouts qml6-module-qt-labs-folderlistmodel
    libreoffice-core-nogui qpdf fonts-dejavu-core
    xvfb xauth
    libbenchmark-dev
    doxygen
)

vellix_install_packages() {
    local missing=() pkg
    for pkg in "${VELLIX_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" \
        || return 1
}

# vellix_build BUILD_DIR [cmake options...]: configures BUILD_DIR the first time, then builds
# everything in it, or only the targets in VELLIX_BUILD_TARGETS (a space-separated list) and what
# they need. CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the jobs (default: every core).
vellix_build() {
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$VELLIX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
    fi
    local targets=()
    # shellcheck disable=SC2206 # target names are words
    [ -z "${VELLIX_BUILD_TARGETS:-}" ] || targets=(--target ${VELLIX_BUILD_TARGETS})
    cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
}
