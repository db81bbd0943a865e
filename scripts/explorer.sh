#!/usr/bin/env bash
# Step 1 of scripts/generate.sh, which remakes every generated file in order
# (run that one; the explorer's screenshot is made from this step's file):
# builds the pixel core as WebAssembly (preset wasm) and writes the rotation
# explorer page's data script, docs/explorer/explorer-data.js: the module
# and docs/sample.png, embedded so that docs/explorer/index.html works
# opened straight from the file system.  The file is replaced only when the
# bytes made now differ, so an unchanged one is left alone.  The test
# command writes it to OUT instead, to compare with the committed file.
# --inputs prints what the file is made from, one path a line (the module
# as built now first), for the screenshot's record.
#   bash scripts/explorer.sh [OUT | --inputs]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
module=build/wasm/tools/explorer/pt_explorer.wasm
sample=docs/sample.png
embed=tools/explorer/embed.mjs
if [ "${1:-}" = --inputs ]; then
  printf '%s\n' "$module" "$sample" "$embed" scripts/explorer.sh
  exit 0
fi
out=$(realpath -m -- "${1:-$PT_ROOT/docs/explorer/explorer-data.js}")
bash scripts/setup.sh
. scripts/build.sh

pt_build wasm
made="$PT_ROOT/out/explorer-data/explorer-data.js"
mkdir -p "${made%/*}"
node "$embed" "$module" "$sample" "$made"
if cmp -s "$made" "$out"; then
  echo "unchanged: $out"
else
  cp "$made" "$out"
  echo "written: $out"
fi
