#!/usr/bin/env bash
# Step 1 of scripts/generate.sh, which remakes every generated file in order
# (run that one; the explorer's screenshot is made from this step's file):
# builds the pixel core as WebAssembly (preset wasm) and writes the rotation
# explorer page's data script, docs/explorer/explorer-data.js: the module
# and docs/sample.png, embedded so that docs/explorer/index.html works
# opened straight from the file system.  The test command writes it to OUT
# instead, to compare with the committed file.
#   bash scripts/explorer.sh [OUT]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m -- "${1:-$PT_ROOT/docs/explorer/explorer-data.js}")
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/build.sh

pt_build wasm
node tools/explorer/embed.mjs build/wasm/tools/explorer/pt_explorer.wasm docs/sample.png "$out"
echo "written: $out"
