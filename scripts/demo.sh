#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the substitute host, and
# runs the demo: the real DLL, loaded by the substitute host under Wine,
# runs all ten methods on a built-in sample picture (or on the .bmp given
# as the first argument).  Each result is written as a .bmp under out/demo,
# and out/demo/overview.png shows the original and every result side by
# side with its method's name.
#   bash scripts/demo.sh [picture.bmp]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/wine_env.sh
. scripts/build.sh

input=""
if [ $# -ge 1 ]; then input=$(realpath "$1"); fi

pt_build win32
out="$PT_ROOT/out/demo"
rm -rf "$out"; mkdir -p "$out"
trap pt_wine_stop EXIT
pt_wine_start

echo "== the plug-in's methods, through the substitute host under Wine"
status=0
wine build/win32/host/pthost.exe demo build/win32/plugin/PictureTransforms.dll "$out" \
  ${input:+"$input"} | tr -d '\r' || status=$?

echo "== overview picture"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
args=()
while IFS=$'\t' read -r file label; do
  label=${label%$'\r'}
  args+=(-label "$label" "$out/$file")
done < <(tr -d '\r' < "$out/overview.txt")
montage -font "$font" -pointsize 13 "${args[@]}" -tile 5x -geometry '+10+10' \
  -background '#d8d8d8' -title "PictureTransforms: every method on one picture" \
  "$out/overview.png"
echo "written: $out/overview.png (and one .bmp per method beside it)"
exit $status
