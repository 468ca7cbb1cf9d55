#!/usr/bin/env bash
# Builds qvr and starts it on a data folder of its own (created on first run).
set -euo pipefail
QVR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$QVR_ROOT/scripts/deps.sh"
qvr_install_deps
qvr_build "$QVR_ROOT/build"
data=${QVR_DATA:-$HOME/QuorvaneData}
exec "$QVR_ROOT/build/bin/qvr" --data "$data" "$@"
