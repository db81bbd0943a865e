#!/usr/bin/env bash
# Step 3 of scripts/generate.sh, which remakes every generated file in order
# (run that one; this step shows the page as steps 1 and 2 left it): the
# guide's screenshot of the rotation explorer page as it opens
# (docs/explorer/index.html in headless Chromium), docs/guide/explorer.png,
# and beside it docs/guide/explorer.png.inputs, the sha256 of every file
# the screenshot is made from and of the picture itself: the page's folder,
# what its data is made from (the files scripts/explorer.sh --inputs
# names, the module as built now among them), the programs that shoot it
# and this script.  A browser's picture differs in a few bytes from run to
# run, so the record decides: when the record made now is the committed
# one, nothing is shot and both files are left alone; otherwise the page
# is shot again and both are written.  (Remove the record to shoot again
# anyway.)  The test command does not shoot: it compares the record made
# now (--record prints it) with the committed one.
#   bash scripts/explorer_shot.sh [--record]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
picture=docs/guide/explorer.png

record() {
  echo "# $picture: made by bash scripts/generate.sh from the files below; the test"
  echo "# command fails when any of them, or the picture, is not as recorded here."
  {
    find docs/explorer -type f | LC_ALL=C sort
    bash scripts/explorer.sh --inputs
    printf '%s\n' tests/explorer/browser.mjs tests/explorer/shoot.mjs \
      tests/explorer/package-lock.json scripts/explorer_shot.sh "$picture"
  } | while read -r file; do sha256sum -- "$file"; done
}

if [ "${1:-}" = --record ]; then
  record
  exit 0
fi

bash scripts/setup.sh
. scripts/build.sh
pt_build wasm pt_explorer
work="$PT_ROOT/out/explorer-shot"
rm -rf "$work"; mkdir -p "$work"
if record 2>/dev/null | cmp -s - "$picture.inputs"; then
  echo "unchanged: $picture and $picture.inputs (nothing it is made from changed)"
  exit 0
fi
(cd tests/explorer && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/explorer/shoot.mjs "$PT_ROOT" "$work/explorer.png"
convert "$work/explorer.png" -strip -define 'png:exclude-chunks=date,time' "$picture"
record >"$work/explorer.png.inputs"
mv "$work/explorer.png.inputs" "$picture.inputs"
echo "written: $picture and $picture.inputs"
