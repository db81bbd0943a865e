#!/usr/bin/env bash
# The shipped programs are the same bytes when built again in another
# folder: the working tree's files are copied to build/repro/src and only
# the programs the release ships from the win32 tree (the DLL and
# pthost.exe, scripts/release_files.sh) are built there, through the win32 preset
# (so its tree is build/repro/src/build/win32), with the commit's time
# given as SOURCE_DATE_EPOCH rather than found by CMake.  Each program (and
# its debug file) must equal the first build's, and each PE time stamp
# must be the commit's time.
# usage: reproducible_dll.sh    (after the win32 build; run by scripts/test.sh)
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
. scripts/build.sh
. scripts/release_files.sh
copy=build/repro/src
# The release's programs built in the win32 tree, and their targets.
shipped=() targets=()
for entry in "${pt_release_files[@]}"; do
  read -r _ source <<<"$entry"
  if [[ $source == build/win32/*.dll || $source == build/win32/*.exe ]]; then
    shipped+=("${source#build/win32/}")
    name=${source##*/}
    targets+=("${name%.*}")
  fi
done
commit_time=$(git log -1 --format=%ct)

rm -rf build/repro
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  tar -c --null -T - --ignore-failed-read -f - | tar -x -C "$copy" -f -
SOURCE_DATE_EPOCH=$commit_time PT_ROOT=$PWD/$copy pt_build win32 "${targets[@]}" >/dev/null

# The PE file header's TimeDateStamp: 8 bytes into the header whose offset
# is at 0x3c.
pe_time() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((header + 8)) -N4 "$1" | tr -d ' '
}

fail=0
for program in "${shipped[@]}"; do
  first=build/win32/$program
  second=$copy/build/win32/$program
  sha256sum "$first" "$second" "$first.debug" "$second.debug"
  cmp "$first" "$second" || { echo "the two builds of $program differ"; fail=1; }
  cmp "$first.debug" "$second.debug" || { echo "the two builds' $program.debug differ"; fail=1; }
  for built in "$first" "$second"; do
    stamp=$(pe_time "$built")
    if [ "$stamp" != "$commit_time" ]; then
      echo "$built: PE time stamp $stamp, the commit's time is $commit_time"; fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "reproducible: the same bytes from both builds of ${shipped[*]}, time stamp $commit_time"
exit $fail
