#!/usr/bin/env bash
# The committed generated files against what they are made from now, run by
# scripts/test.sh after the wasm and win32 trees are built (the steps build
# what is missing):
#   docs/explorer/explorer-data.js and every docs/guide/*.png made again
#   into out/, with the build trees as they are, and compared byte for
#   byte (the same sources give the same bytes); a committed picture that
#   nothing makes any more counts too;
#   docs/guide/explorer.png, a browser's screenshot that is not the same
#   bytes twice, by its record docs/guide/explorer.png.inputs against one
#   made now (scripts/explorer_shot.sh --record).
# Each stale file gets one line naming it and the command that remakes it;
# then the exit status is 1.
#   bash tests/scripts/generated_files.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
work="$PT_ROOT/out/generated-check"
rm -rf "$work"; mkdir -p "$work/guide"
stale=0
# report FILE WHY [WHAT TO DO]: one line; what to do is to remake it unless
# told otherwise.
report() {
  echo "stale: $1 ($2): ${3:-run bash scripts/generate.sh and commit what it changes}" >&2
  stale=1
}

# step FILE.log COMMAND...: runs one generating step, its output kept in
# FILE.log and shown only when it fails.
step() {
  local log=$1; shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "generated files: '$*' failed" >&2
    exit 1
  fi
}

echo "-- docs/explorer/explorer-data.js made again"
step "$work/explorer.log" bash scripts/explorer.sh "$work/explorer-data.js"
if ! cmp -s "$work/explorer-data.js" docs/explorer/explorer-data.js; then
  report docs/explorer/explorer-data.js "not the module and sample picture built now"
fi

echo "-- docs/guide/*.png made again"
step "$work/guide.log" bash scripts/guide.sh "$work/guide"
for fresh in "$work"/guide/*.png; do
  committed=docs/guide/${fresh##*/}
  if [ ! -e "$committed" ]; then
    report "$committed" "made now but not committed"
  elif ! cmp -s "$fresh" "$committed"; then
    report "$committed" "not the picture made now"
  fi
done
for committed in docs/guide/*.png; do
  # A picture with a record beside it is made by another step.
  [ -e "$committed.inputs" ] || [ -e "$work/guide/${committed##*/}" ] ||
    report "$committed" "made by nothing now" "git rm it"
done

echo "-- docs/guide/explorer.png by its record"
if ! bash scripts/explorer_shot.sh --record | cmp -s - docs/guide/explorer.png.inputs; then
  report docs/guide/explorer.png \
    "the page, its programs or the picture differ from docs/guide/explorer.png.inputs"
fi

if [ "$stale" -ne 0 ]; then exit 1; fi
echo "ok   every generated file is what its sources make now"
