#!/usr/bin/env bash
# pthost.exe under Wine with colours and whole numbers written on its
# command line as a user writes them: vor_Rotate places a small picture far
# outside a new one, so that every pixel of the result is the background
# colour Bgc, read back by Pillow; dpW written with a leading 0 sets the
# result's width.  A Color pthost does not read is refused with exit
# status 2 and a first line naming the parameter and the forms it takes,
# and nothing is written.
#   pthost_colours.sh PTHOST.exe PLUGIN.dll WORKDIR
set -euo pipefail
pthost=$1 dll=$2 work=$3
rm -rf "$work"; mkdir -p "$work"
cd "$work"
convert -size 3x2 xc:red in.bmp

# Bgc as written, then the background it gives (RRGGBB) or "refused".
cases=(
  "&c3366CC 3366CC"
  "&cff8000 FF8000"
  "&h3366CC 3366CC"
  "&h80 000080"
  "0x3366CC 3366CC"
  "0x0000FF 0000FF"
  "010 refused"
  "000080 refused"
  "3355596 refused"
  "&c3366C refused"
)
failed=0
problem() { echo "pthost_colours: $*" >&2; failed=1; }
index=0
for line in "${cases[@]}"; do
  read -r colour expected <<<"$line"
  index=$((index + 1))
  out=out$index.bmp
  status=0
  wine "$pthost" run "$dll" in.bmp vor_Rotate 0 0 0 100000 100000 010 2 "$colour" "$out" \
    >log.txt 2>err.txt || status=$?
  tr -d '\r' <log.txt >out.txt
  if [ "$expected" = refused ]; then
    reason="pthost: Bgc: '$colour' is not a Color (write &cRRGGBB, &hRRGGBB or 0xRRGGBB)"
    [ "$status" -eq 2 ] || problem "$colour: exit status $status, not 2"
    [ "$(head -n 1 err.txt | tr -d '\r')" = "$reason" ] ||
      problem "$colour: said $(head -n 1 err.txt)"
    [ ! -e "$out" ] || problem "$colour: $out written"
    continue
  fi
  [ "$status" -eq 0 ] || { problem "$colour: exit status $status: $(cat err.txt)"; continue; }
  grep -qx 'vor_Rotate -> picture 10 x 2' out.txt || problem "$colour: $(cat out.txt)"
  found=$(/usr/bin/python3 -c '
import sys
from PIL import Image
print(" ".join(sorted("%02X%02X%02X" % p for p in set(Image.open(sys.argv[1]).convert("RGB").getdata()))))
' "$out")
  [ "$found" = "$expected" ] || problem "$colour: the background is $found, not $expected"
done
[ "$failed" -eq 0 ] || exit 1
echo "pthost colours: ${#cases[@]} ways of writing Bgc, dpW 010 is ten"
