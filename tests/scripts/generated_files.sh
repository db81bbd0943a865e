#!/usr/bin/env bash
# The committed generated files against what they are made from now, run by
# scripts/test.sh after the wasm and win32 trees are built (the steps build
# what is missing):
#   docs/explorer/explorer-data.js and every docs/guide/*.png made again
#   into out/generated-check, with the build trees as they are, and
#   compared byte for byte (the same sources give the same bytes); a file in
#   docs/guide that nothing makes counts too;
#   docs/guide/explorer.png, a browser's screenshot that is not the same
#   bytes twice, by its record docs/guide/explorer.png.inputs against one
#   made now (scripts/explorer_shot.sh --record).
# Each stale file gets one line naming it and the command that remakes it;
# then the exit status is 1.
# With --against DIR it makes nothing and compares the tree it lies in with
# the files a run of it left in DIR (DIR/explorer-data.js, DIR/guide/*.png);
# tests/scripts/generated_files_test.sh runs it so on scratch copies.
#   bash tests/scripts/generated_files.sh [--against DIR]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
shot=docs/guide/explorer.png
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

if [ "${1:-}" = --against ]; then
  made=$(realpath -- "${2:?--against needs the folder a run of this check left}")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
else
  made="$PT_ROOT/out/generated-check"
  work=$made
  rm -rf "$made"; mkdir -p "$made/guide"
  echo "-- docs/explorer/explorer-data.js and docs/guide/*.png made again"
  step "$made/explorer.log" bash scripts/explorer.sh "$made/explorer-data.js"
  step "$made/guide.log" bash scripts/guide.sh "$made/guide"
fi

echo "-- docs/explorer/explorer-data.js"
if ! cmp -s "$made/explorer-data.js" docs/explorer/explorer-data.js; then
  report docs/explorer/explorer-data.js "not the module and sample picture built now"
fi

echo "-- docs/guide/*.png"
for fresh in "$made"/guide/*.png; do
  committed=docs/guide/${fresh##*/}
  if [ ! -e "$committed" ]; then
    report "$committed" "made now but not committed"
  elif ! cmp -s "$fresh" "$committed"; then
    report "$committed" "not the picture made now"
  fi
done
for committed in docs/guide/*; do
  case $committed in
    "$shot" | "$shot.inputs") continue ;;
  esac
  [ -e "$made/guide/${committed##*/}" ] || report "$committed" "made by nothing now" "git rm it"
done

echo "-- $shot by its record"
bash scripts/explorer_shot.sh --record >"$work/record" 2>/dev/null || true
if ! cmp -s "$work/record" "$shot.inputs"; then
  # The files whose line differs, in either record.
  differing=$(sort "$work/record" "$shot.inputs" | uniq -u | awk '!/^#/ { print $2 }' |
    sort -u | paste -sd ' ')
  report "$shot" "not as its record $shot.inputs has them: ${differing:-its header}"
fi

if [ "$stale" -ne 0 ]; then exit 1; fi
echo "ok   every generated file is what its sources make now"
