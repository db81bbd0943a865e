#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo.
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/wine_env.sh
. scripts/build.sh

pt_build native
echo "== the pixel core on a built-in picture"
build/native/host/pixel_demo
