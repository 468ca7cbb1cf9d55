#!/usr/bin/env bash
# Builds everything and runs every test; ends with CTest's summary line.
set -euo pipefail
QVR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$QVR_ROOT/scripts/deps.sh"
qvr_install_deps
qvr_build "$QVR_ROOT/build"
export QT_QPA_PLATFORM=offscreen LANG=en_US.UTF-8 LC_ALL=C.UTF-8 TZ=America/Chicago
cd "$QVR_ROOT/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
