#!/usr/bin/env bash
# Builds everything and makes the Debian package build/quorvane_<version>_amd64.deb.
set -euo pipefail
QVR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$QVR_ROOT/scripts/deps.sh"
qvr_install_deps
qvr_build "$QVR_ROOT/build"
cd "$QVR_ROOT/build"
cpack -G DEB
ls -1 "$QVR_ROOT"/build/quorvane_*.deb
