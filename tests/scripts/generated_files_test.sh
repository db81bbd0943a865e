#!/usr/bin/env bash
# The generated-file check (tests/scripts/generated_files.sh) against each
# kind of staleness, run by scripts/test.sh after the check itself.  Each
# row makes one thing stale in a scratch copy of the files the check reads
# (docs/, the check, what the explorer's data is made from and every file
# the screenshot's record names), runs the copy's check with --against the
# files the test command's run of it made (out/generated-check, made first
# when missing), and wants exit 1 with one line for each file of the row,
# naming it and what to do, and no other line; the untouched copy must
# pass.  Nothing is built again.
#   bash tests/scripts/generated_files_test.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
made="$PT_ROOT/out/generated-check"
if [ ! -e "$made/explorer-data.js" ]; then bash tests/scripts/generated_files.sh; fi
module=$(bash scripts/explorer.sh --inputs | head -n 1)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pristine="$scratch/pristine"
mkdir -p "$pristine"
{
  echo tests/scripts/generated_files.sh
  bash scripts/explorer.sh --inputs
  bash scripts/explorer_shot.sh --record | awk '!/^#/ { print $2 }'
} | LC_ALL=C sort -u | xargs cp --parents -t "$pristine" --
cp -a docs "$pristine/"

# change ACTION FILE: what a row does to its copy.
change() {
  local record=docs/guide/explorer.png.inputs
  case $1 in
    untouched) ;;
    append) [ -f "$2" ] && printf x >>"$2" ;;
    remove) rm -- "$2" ;;
    add) printf x >"$2" ;;
    # The record's line for the file says another sha256.
    reword)
      sed -i "s|^[0-9a-f]*  $2\$|$(printf '0%.0s' {1..64})  $2|" "$record"
      grep -q "^0\{64\}  $2\$" "$record"
      ;;
    *) return 1 ;;
  esac
}

# name | action | its file | the files the check must name | what it must say to do
generate="run bash scripts/generate.sh and commit what it changes"
cases=(
  "the untouched copy|untouched|||"
  "a guide picture changed|append|docs/guide/vor_FlipH.png|docs/guide/vor_FlipH.png|$generate"
  "a recipe's picture not committed|remove|docs/guide/recipe-fit.png|docs/guide/recipe-fit.png|$generate"
  "explorer-data.js changed|append|docs/explorer/explorer-data.js|docs/explorer/explorer-data.js docs/guide/explorer.png|$generate"
  "the module changed, its data left as it was|append|$module|docs/guide/explorer.png|$generate"
  "the page changed after its screenshot|append|docs/explorer/index.html|docs/guide/explorer.png|$generate"
  "the screenshot changed|append|docs/guide/explorer.png|docs/guide/explorer.png|$generate"
  "a stale screenshot record|reword|docs/explorer/explorer.js|docs/guide/explorer.png|$generate"
  "an orphan picture in docs/guide|add|docs/guide/vor_Gone.png|docs/guide/vor_Gone.png|git rm it"
  "an orphan file in docs/guide|add|docs/guide/notes.txt|docs/guide/notes.txt|git rm it"
)

failed=0
for row in "${cases[@]}"; do
  IFS='|' read -r name action file want todo <<<"$row"
  copy="$scratch/copy"
  rm -rf "$copy"; cp -a "$pristine" "$copy"
  if ! (cd "$copy" && change "$action" "$file") 2>/dev/null; then
    echo "FAIL $name: could not $action $file in the copy" >&2
    failed=1
    continue
  fi
  status=0
  output=$(bash "$copy/tests/scripts/generated_files.sh" --against "$made" 2>&1) || status=$?
  named=$(sed -n 's/^stale: \([^ ]*\) (.*/\1/p' <<<"$output" | LC_ALL=C sort | paste -sd ' ')
  expected=$(tr ' ' '\n' <<<"$want" | LC_ALL=C sort | paste -sd ' ')
  wrong=""
  if [ -z "$want" ]; then
    [ "$status" -eq 0 ] || wrong="exit $status, not 0"
  elif [ "$status" -ne 1 ]; then
    wrong="exit $status, not 1"
  fi
  [ "$named" = "$expected" ] || wrong+="${wrong:+; }named '$named', not '$expected'"
  if grep '^stale: ' <<<"$output" | grep -vqF -- "): $todo"; then
    wrong+="${wrong:+; }a line does not end with '$todo'"
  fi
  if [ -n "$wrong" ]; then
    echo "FAIL $name: $wrong; the check said:" >&2
    printf '    %s\n' "${output//$'\n'/$'\n'    }" >&2
    failed=1
  else
    echo "ok   $name"
  fi
done
exit "$failed"
