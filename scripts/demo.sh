#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the substitute host, and
# runs the demo: the real DLL, loaded by the substitute host under Wine,
# runs every method the plug-in registers on the sample picture
# docs/sample.png (or on the picture given as the first argument: PNG, JPEG,
# GIF, TIFF, BMP, ...).
# Each result is written as a .png under out/demo, and out/demo/overview.png
# shows the original and every result side by side with its method's name,
# each tile shrunk to fit 240 x 240 pixels.
#   bash scripts/demo.sh [picture]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/wine_env.sh
. scripts/build.sh

input="$PT_ROOT/docs/sample.png"
if [ $# -ge 1 ]; then input=$(realpath "$1"); fi

pt_build win32
out="$PT_ROOT/out/demo"
rm -rf "$out"; mkdir -p "$out"
trap pt_wine_stop EXIT
pt_wine_start

echo "== the plug-in's methods, through the substitute host under Wine"
status=0
wine build/win32/host/pthost.exe demo build/win32/plugin/PictureTransforms.dll "$out" \
  "$input" | tr -d '\r' || status=$?
[ -f "$out/overview.txt" ] || exit "$((status ? status : 1))"

echo "== overview picture"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
args=()
while IFS=$'\t' read -r file label _; do
  label=${label%$'\r'}
  args+=(-label "$label" "$out/$file")
done < <(tr -d '\r' < "$out/overview.txt")
# ImageMagick's own limits (its policy.xml) bound the overview, not the
# methods: the results stay written when it cannot be made.
if montage -font "$font" -pointsize 13 "${args[@]}" -tile 5x -geometry '240x240>+10+10' \
  -background '#d8d8d8' -title "PictureTransforms: every method on one picture" \
  "$out/overview.png"; then
  echo "written: $out/overview.png (and one .png per method beside it)"
else
  echo "demo: ImageMagick could not make the overview; the results are in $out" >&2
  status=1
fi
exit $status
