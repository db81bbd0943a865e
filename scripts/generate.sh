#!/usr/bin/env bash
# Remakes every generated file that is committed, each after what it is made
# from:
#   1. docs/explorer/explorer-data.js, the explorer page's WebAssembly module
#      and sample picture (scripts/explorer.sh);
#   2. docs/guide/*.png, the guide's pictures, from the DLL under Wine
#      (scripts/guide.sh);
#   3. docs/guide/explorer.png and its record docs/guide/explorer.png.inputs,
#      the page as it opens in headless Chromium, so with step 1's data
#      (scripts/explorer_shot.sh).
# A file whose inputs did not change is left alone: each step replaces a
# file only when the bytes it made differ, and the screenshot is taken only
# when the record made now differs from the committed one; so a second run
# changes nothing.
# Run it after changing the pixel core, the plug-in, the sample picture, the
# guide's picture tables or recipes, or the explorer page, and commit what
# it changed: the test command fails while any of these files is stale
# (tests/scripts/generated_files.sh).
#   bash scripts/generate.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/explorer.sh
bash scripts/guide.sh
bash scripts/explorer_shot.sh
