#!/usr/bin/env bash
# Builds the pixel core as WebAssembly (preset wasm) and writes the rotation
# explorer page's data script, docs/explorer/explorer-data.js: the module
# and docs/sample.png, embedded so that docs/explorer/index.html works
# opened straight from the file system.  Run it after changing the pixel
# core or the sample picture, and commit the file; the test command fails
# while it is stale.
#   bash scripts/explorer.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/build.sh

pt_build wasm
node tools/explorer/embed.mjs build/wasm/tools/explorer/pt_explorer.wasm docs/sample.png \
  docs/explorer/explorer-data.js
echo "written: docs/explorer/explorer-data.js"
