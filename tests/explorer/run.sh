#!/usr/bin/env bash
# The rotation explorer's tests, run by scripts/test.sh after the native,
# wasm and win32 trees are built (and with its Wine server running):
#  1. the WebAssembly module against the native build's rotation corpus,
#     and its sine and cosine against the Win32 build's, under Node;
#  2. the page in Debian's Chromium (playwright-core from npm, installed
#     here by npm ci), against pictures from the native build and from the
#     DLL under Wine.
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$PT_ROOT"
module=build/wasm/tools/explorer/pt_explorer.wasm
work=out/explorer-test
rm -rf "$work"; mkdir -p "$work"

echo "-- the WebAssembly module over the rotation corpus, under Node"
node tests/explorer/corpus.mjs "$module" build/native/rotate_corpus.bin

echo "-- the module's sine and cosine against the DLL's, under Node"
node tests/explorer/sincos.mjs "$module" build/win32/angle_corpus.bin

echo "-- the page in Chromium, from file://, network off"
(cd tests/explorer && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
convert docs/sample.png -type truecolor BMP3:"$work/sample.bmp"
convert docs/sample.png -depth 8 PPM:"$work/sample.ppm"
convert "$work/sample.bmp" -flop "$work/user.png"   # a picture of the user's own
echo "not a picture" >"$work/not-a-picture.png"
convert docs/sample.png -quality 90 "$work/sample.jpg"            # decoded differently by Windows
convert docs/sample.png -resize '41x29!' -type truecolor "$work/small.png"  # odd sides
convert -size 4096x4096 gradient:navy-orange -depth 8 "$work/large.png"      # fit too large to show
convert -size 1000x2 gradient:navy-orange -depth 8 -type truecolor "$work/thin.png"  # no rectangle
convert "$work/thin.png" -type truecolor BMP3:"$work/thin.bmp"
/usr/bin/python3 tests/explorer/make_photos.py docs/sample.png "$work/photos"   # orientation tags
# name, then vor_Rotate's eight arguments (Bgc 0xRRGGBB)
expected=(
  "fit30 30 73.5 66.5 13 26 146 132 0xFFFFFF"
  "fields 200 72.5 60.5 12 20 144 120 0x3366CC"
  "huge 1e308 61.5 41.5 1 1 122 82 0xFFFFFF"
  "middle90 90 60.5 40.5 0 0 120 80 0xFFFFFF"
  "middle-270 -270 60.5 40.5 0 0 120 80 0xFFFFFF"
  "fit180 180 62.5 42.5 2 2 124 84 0xFFFFFF"
  "fit-331 -331 73.5 66.5 13 26 146 132 0xFFFFFF"
)
pthost() {
  wine build/win32/host/pthost.exe "$@" </dev/null 2>&1 | tr -d '\r'
}
for line in "${expected[@]}"; do
  read -r name args <<<"$line"
  # shellcheck disable=SC2086
  build/native/tests/explorer_rotate "$work/sample.ppm" $args "$work/native-$name.ppm"
  convert "$work/native-$name.ppm" -type truecolor BMP3:"$work/native-$name.bmp"
done
for line in "${expected[@]}"; do
  read -r name args <<<"$line"
  # shellcheck disable=SC2086
  pthost run build/win32/plugin/PictureTransforms.dll "$work/sample.bmp" vor_Rotate $args \
    "$work/dll-$name.bmp" >"$work/pthost.log" || { cat "$work/pthost.log"; exit 1; }
done
# vor_RotateFit, the one call of the page's "fit", at the angles its rows use.
for angle in 30 -331 1e308; do
  pthost run build/win32/plugin/PictureTransforms.dll "$work/sample.bmp" vor_RotateFit "$angle" 0xFFFFFF \
    "$work/dll-rotatefit$angle.bmp" >"$work/pthost.log" || { cat "$work/pthost.log"; exit 1; }
done
# The calls the page's lines are for each resampling kind: arguments of no
# method's own through vor_Rotate (bilinear) or vor_RotateWith, "fit"
# through vor_RotateFitWith (bilinear's vor_RotateFit is above), and
# vor_Straighten, the one call of "straighten", with pthost's words beside
# each, since where it has no rectangle it gives Nil and no file.
for kind in 0 1 2; do
  method=(vor_RotateWith "$kind")
  [ "$kind" = 1 ] && method=(vor_Rotate)
  pthost run build/win32/plugin/PictureTransforms.dll "$work/sample.bmp" "${method[0]}" \
    200 70.5 60.5 12 20 144 120 0x3366CC "${method[@]:1}" "$work/dll-typed-$kind.bmp" >"$work/pthost.log" ||
    { cat "$work/pthost.log"; exit 1; }
  [ "$kind" = 1 ] && continue
  pthost run build/win32/plugin/PictureTransforms.dll "$work/sample.bmp" vor_RotateFitWith \
    30 0xFFFFFF "$kind" "$work/dll-fit30-$kind.bmp" >"$work/pthost.log" || { cat "$work/pthost.log"; exit 1; }
done
for kind in 0 1 2; do
  for picture in sample:10 sample:1e308 thin:10; do
    name=${picture%:*} angle=${picture#*:}
    pthost run build/win32/plugin/PictureTransforms.dll "$work/$name.bmp" vor_Straighten "$angle" "$kind" \
      "$work/dll-straighten-$name$angle-$kind.bmp" >"$work/dll-straighten-$name$angle-$kind.txt"
  done
done
# What the DLL registers (the page's buttons), and what the substitute host
# gives for a new picture wider than its rectangles carry.
pthost info build/win32/plugin/PictureTransforms.dll >"$work/pthost-info.txt"
# The photographs as pthost reads them: their tags not applied.
for name in photo-tag6-MM.jpg photo-tag5-II.jpg photo-tag6.png; do
  pthost copy "$work/photos/$name" "$work/photos/pthost-$name.bmp" >"$work/pthost.log" ||
    { cat "$work/pthost.log"; exit 1; }
done
pthost run build/win32/plugin/PictureTransforms.dll "$work/sample.bmp" vor_Rotate \
  0 1 1 0 0 40000 1 0xFFFFFF "$work/wide.bmp" >"$work/pthost-wide.txt"
node tests/explorer/page.mjs "$PT_ROOT" "$work"
