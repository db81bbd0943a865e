#!/usr/bin/env bash
# Makes the release: dist/PictureTransforms-<version>-win32.zip and
# dist/SHA256SUMS (the zip's SHA-256, and those of the DLL and its symbols
# file by their path in the unpacked folder).  The zip holds one folder
# named like it, with what scripts/release_files.sh lists: the shipped DLL,
# its symbols file and pthost.exe from the Win32 tree, the user's guide as one HTML page (pandoc, GitHub-flavoured
# Markdown reader) with its pictures, the rotation explorer page
# (explorer/), README.txt, LICENSE.txt and CHANGELOG.txt.  The folder is
# staged in out/release, outside every preset's build tree.  The same
# commit gives the same zip, byte for byte: every entry has the commit's
# time, mode 644 (folders 755), and the zip lists them in name order
# (strip-nondeterminism then normalises what zip leaves).
#   bash scripts/release.sh
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/build.sh
. scripts/release_files.sh

pt_build win32 PictureTransforms pthost
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
[ -n "$version" ] || { echo "release: no project version in build/win32" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
name=PictureTransforms-$version-win32

stage=out/release
rm -rf "$stage"
mkdir -p "$stage/$name" dist
pandoc -f gfm -t html5 --standalone \
  --metadata pagetitle="PictureTransforms $version: a user's guide" \
  -o "$stage/guide.html" docs/guide.md

echo "== $name.zip"
list=$(pt_release_list)
while IFS=$'\t' read -r entry source; do
  target=$stage/$name/$entry
  mkdir -p "$(dirname "$target")"
  pt_release_copy "$entry" "$source" >"$target"
done <<<"$list"

find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
find "$stage/$name" -exec touch -h -d "@$epoch" {} +
rm -f "dist/$name.zip" dist/SHA256SUMS
(cd "$stage" && find "$name" | LC_ALL=C sort |
   TZ=UTC zip -X -q -@ "$PT_ROOT/dist/$name.zip")
strip-nondeterminism --type zip --timestamp "$epoch" "dist/$name.zip"
(cd dist && sha256sum "$name.zip" >SHA256SUMS)
(cd "$stage" && sha256sum "${pt_release_summed[@]/#/$name/}" >>"$PT_ROOT/dist/SHA256SUMS")
unzip -l "dist/$name.zip" | tail -1
cat dist/SHA256SUMS
