#!/usr/bin/env bash
# The shipped DLL is the same bytes when built again in another folder: the
# working tree's files are copied to build/repro/src and only the plug-in
# DLL is built there, through the win32 preset (so its tree is
# build/repro/src/build/win32), with the commit's time given as
# SOURCE_DATE_EPOCH rather than found by CMake.  Both DLLs (and their debug
# files) must be equal, and their PE time stamp must be the commit's time.
# usage: reproducible_dll.sh    (after the win32 build; run by scripts/test.sh)
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
. scripts/build.sh
first=build/win32/plugin/PictureTransforms.dll
copy=build/repro/src
second=$copy/build/win32/plugin/PictureTransforms.dll
commit_time=$(git log -1 --format=%ct)

rm -rf build/repro
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  tar -c --null -T - --ignore-failed-read -f - | tar -x -C "$copy" -f -
SOURCE_DATE_EPOCH=$commit_time PT_ROOT=$PWD/$copy pt_build win32 PictureTransforms >/dev/null

# The PE file header's TimeDateStamp: 8 bytes into the header whose offset
# is at 0x3c.
pe_time() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  od -An -tu4 -j$((header + 8)) -N4 "$1" | tr -d ' '
}

fail=0
sha256sum "$first" "$second" "$first.debug" "$second.debug"
cmp "$first" "$second" || { echo "the two builds' DLLs differ"; fail=1; }
cmp "$first.debug" "$second.debug" || { echo "the two builds' debug files differ"; fail=1; }
for dll in "$first" "$second"; do
  stamp=$(pe_time "$dll")
  if [ "$stamp" != "$commit_time" ]; then
    echo "$dll: PE time stamp $stamp, the commit's time is $commit_time"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "reproducible: the same bytes from $first and $second, time stamp $commit_time"
exit $fail
