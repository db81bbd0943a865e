#!/usr/bin/env bash
# Makes docs/photo.png, the photograph the guide straightens, once: it is
# committed, and nothing else runs this.  The source is coffee.png of
# scikit-image's sample data as Debian ships it in python3-skimage
# (0.19.3-8 in Debian 12): a cup of coffee on a wooden table, 600 x 400,
# "No copyright restrictions. CC0 by the photographer (Rachel Michetti)",
# courtesy of Pikolo Espresso Bar, as the package's skimage/data/_fetchers.py
# says of it.  The package is fetched with apt-get download and unpacked
# into a scratch folder, not installed; ImageMagick scales the picture to
# half its size, 300 x 200, and writes it without its text chunks.
#   bash scripts/photo.sh [OUT]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m -- "${1:-$PT_ROOT/docs/photo.png}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && apt-get download -q python3-skimage)
dpkg-deb -x "$scratch"/python3-skimage_*.deb "$scratch/package"
source_png=$(find "$scratch/package" -path '*/skimage/data/coffee.png' -print -quit)
if [ -z "$source_png" ]; then
  echo "photo: python3-skimage holds no skimage/data/coffee.png" >&2
  exit 1
fi
convert "$source_png" -resize 300x200 -strip -define 'png:exclude-chunks=date,time' "PNG24:$out"
echo "written: $out ($(identify -format '%w x %h' "$out"))"
