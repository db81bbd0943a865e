#!/usr/bin/env bash
# pthost.exe under Wine with picture files as a user has them:
#  - a photograph (ImageMagick's plasma, JPEG) turned by vor_Rotate90 is the
#    exact quarter turn of the photograph as pthost decodes it (copy);
#  - what pthost writes, .png and .bmp, holds the known pixels as Pillow
#    reads them.
#   pthost_pictures.sh PTHOST.exe PLUGIN.dll WORKDIR
set -euo pipefail
pthost=$1 dll=$2 work=$3
rm -rf "$work"; mkdir -p "$work"
cd "$work"

convert -seed 7 -size 1200x900 plasma:fractal -quality 90 photo.jpg
wine "$pthost" copy photo.jpg same.png >/dev/null
wine "$pthost" run "$dll" photo.jpg vor_Rotate90 turned.png | tr -d '\r' | grep -q '^written to'

/usr/bin/python3 - <<'PY'
from PIL import Image
same = Image.open("same.png").convert("RGB")
turned = Image.open("turned.png").convert("RGB")
assert same.size == (1200, 900), same.size
# Clockwise: the picture's left column becomes the top row.
expected = same.transpose(Image.Transpose.ROTATE_270)
assert turned.size == expected.size, turned.size
assert turned.tobytes() == expected.tobytes(), "vor_Rotate90 is not the quarter turn"
# Known pixels, every channel different, an odd width for padded rows.
known = Image.new("RGB", (5, 3))
known.putdata([(16 * i + 1, 255 - 9 * i, 40 + 13 * i) for i in range(15)])
known.save("known.tif")
PY

for format in png bmp; do
  wine "$pthost" copy known.tif "known.$format" >/dev/null
done
/usr/bin/python3 - <<'PY'
from PIL import Image
known = Image.open("known.tif").convert("RGB").tobytes()
for name, mode in (("known.png", "RGB"), ("known.bmp", "RGB")):
    image = Image.open(name)
    assert image.mode == mode, (name, image.mode)
    assert image.tobytes() == known, name + " does not hold the known pixels"
print("pthost pictures: quarter turn of a 1200 x 900 photograph, PNG and BMP written")
PY
