#!/usr/bin/env bash
# Step 2 of scripts/generate.sh, which remakes every generated file in order
# (run that one): makes every picture of the user's guide (docs/guide/*.png)
# but the explorer's screenshot again, from the real plug-in DLL: the
# substitute host pthost loads it under Wine and runs each call on the
# guide's sample picture; ImageMagick then enlarges where wanted and draws
# what is not the plug-in's own: labels, the grey frame round each new
# picture and the magenta mark on the centre of each turn.
# One before/after picture for each Picture method the plug-in registers,
# from pthost demo on the sample (its calls, its pictures, its turn
# centres).  The rotations' arguments for the other pictures are read from
# docs/guide.md itself (its picture tables, and its recipes run for the rows
# of its recipe examples), by guide_calls; so are the calls that tilt and
# straighten the guide's photograph, docs/photo.png, and turn it by each
# resampling kind (its tables "photograph" and "resampling detail").  The same calls give the same
# bytes, so the test command makes them again into DIR and compares.  Each
# picture is made in out/guide first and copied into DIR (docs/guide) only
# when its bytes differ, so an unchanged picture is left alone.
#   bash scripts/guide.sh [DIR]
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
destination=$(realpath -m -- "${1:-$PT_ROOT/docs/guide}")
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/wine_env.sh
. scripts/build.sh

pt_build win32
dll=build/win32/plugin/PictureTransforms.dll
pthost=build/win32/host/pthost.exe
work="$PT_ROOT/out/guide"
pictures="$work/pictures"
rm -rf "$work"; mkdir -p "$work" "$pictures" "$destination"
trap pt_wine_stop EXIT
pt_wine_start

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
png_options=(-strip -define 'png:exclude-chunks=date,time')
montage_options=(-font "$font" -pointsize 12 -geometry '+10+8' -background '#ececec')

# The sample picture, the one the demo shows too.
sample="$PT_ROOT/docs/sample.png"
sample_w=120 sample_h=80

# run NAME METHOD [ARGS...]: the method on the sample, into $work/NAME.bmp.
run() {
  local name=$1; shift
  local log
  log=$(wine "$pthost" run "$dll" "$sample" "$@" "$work/$name.bmp" | tr -d '\r')
  if ! grep -q "^written to" <<<"$log"; then
    echo "guide: $* gave no picture:" >&2
    echo "$log" >&2
    exit 1
  fi
}

# tile IN.bmp OUT.png SCALE [CX CY]: enlarged SCALE times, the point (CX,
# CY) of the picture (screen coordinates, pixel centres at whole numbers)
# marked, and a one-pixel grey frame round it.
tile() {
  local in=$1 out=$2 scale=$3
  local draw=()
  if [ $# -ge 5 ]; then
    local x y
    x=$(awk -v c="$4" -v s="$scale" 'BEGIN { printf "%.2f", s * c + s / 2 - 0.5 }')
    y=$(awk -v c="$5" -v s="$scale" 'BEGIN { printf "%.2f", s * c + s / 2 - 0.5 }')
    draw=(-fill none -stroke '#ff00ff' -strokewidth 1.5
          -draw "circle $x,$y $(awk -v x="$x" 'BEGIN { print x + 5 }'),$y"
          -draw "line $(awk -v x="$x" 'BEGIN { print x - 11 }'),$y $(awk -v x="$x" 'BEGIN { print x - 7 }'),$y"
          -draw "line $(awk -v x="$x" 'BEGIN { print x + 7 }'),$y $(awk -v x="$x" 'BEGIN { print x + 11 }'),$y"
          -draw "line $x,$(awk -v y="$y" 'BEGIN { print y - 11 }') $x,$(awk -v y="$y" 'BEGIN { print y - 7 }')"
          -draw "line $x,$(awk -v y="$y" 'BEGIN { print y + 7 }') $x,$(awk -v y="$y" 'BEGIN { print y + 11 }')")
  fi
  convert "$in" -scale "$((scale * 100))%" "${draw[@]}" -bordercolor '#9a9a9a' -border 1 \
    "${png_options[@]}" "$out"
}

# The centre of a rotation in the new picture (rCx - 1, dpH - rCy), from
# the arguments Angle rCx rCy spL spT dpW dpH Bgc; nothing at angle 0, where
# the centre makes no difference.
centre_in_result() {
  awk -v a="$1" -v rcx="$2" -v rcy="$3" -v dph="$7" \
    'BEGIN { if (a != 0) printf "%s %s", rcx - 1, dph - rcy }'
}
# The point of the sample that lies under that centre:
# (rCx - 1 + spL + w - dpW, dpH - rCy - spT).
centre_in_source() {
  awk -v a="$1" -v rcx="$2" -v rcy="$3" -v spl="$4" -v spt="$5" -v dpw="$6" -v dph="$7" \
      -v w="$sample_w" \
    'BEGIN { if (a != 0) printf "%s %s", rcx - 1 + spl + w - dpw, dph - rcy - spt }'
}

# The speed table is not a picture: it is made from docs/performance.md
# into docs/guide.md itself, so only when the pictures go to docs/guide
# (the test guide_speed_table compares it).
if [ $# -eq 0 ]; then
  echo "== the speed table, from docs/performance.md"
  python3 tools/bench_report.py guide
fi

echo "== the sample picture"
tile "$sample" "$pictures/sample.png" 2

echo "== every method, before and after"
calls=$(wine build/win32/tools/guide/guide_calls.exe "$PT_ROOT/docs/guide.md" | tr -d '\r')
# Every Picture method the plug-in registers, called by the demo on the
# sample with the demo's own arguments (its overview.txt: file, label, the
# call as printed, the turn's centre or nothing).
wine "$pthost" demo "$dll" "$work/demo" "$sample" </dev/null >"$work/demo.txt" 2>&1 || {
  echo "guide: pthost demo failed:" >&2
  tr -d '\r' <"$work/demo.txt" >&2
  exit 1
}
while IFS=$'\t' read -r file method call centre; do
  [ "$file" != 00-original.png ] || continue
  read -r -a mark <<<"$centre"
  # The call as REALbasic writes it: on the picture, the colour as &c; a
  # line break after the fourth of many arguments.
  label="pic.${call%%(*}"
  if [[ $call == *"("* ]]; then
    IFS=',' read -r -a args <<<"${call#*(}"
    args[-1]=${args[-1]%)}
    label+="("
    for i in "${!args[@]}"; do
      value=${args[$i]# }
      if [[ $value == 0x* ]]; then value="&c${value#0x}"; fi
      if [ "$i" -gt 0 ]; then label+=","; if [ "$i" -eq 4 ]; then label+="\n"; else label+=" "; fi; fi
      label+=$value
    done
    label+=")"
  fi
  tile "$sample" "$work/$method-before.png" 2
  tile "$work/demo/$file" "$work/$method-after.png" 2 "${mark[@]}"
  montage "${montage_options[@]}" -label "before" "$work/$method-before.png" \
    -label "after: $label" "$work/$method-after.png" -tile 2x1 "${png_options[@]}" \
    "$pictures/$method.png"
done < <(tr -d '\r' <"$work/demo/overview.txt")

# Pictures of small results are drawn twice their size.
group_scale() {
  case $1 in
    recipe-fit | rotate-*) echo 1 ;;
    *) echo 2 ;;
  esac
}

echo "== rotation parameters and recipes"
groups=()
declare -A tiles
index=0
while IFS=$'\t' read -r group label size arguments; do
  [ -n "$group" ] || continue
  if [ "$size" != sample ] && [ "$size" != "${sample_w}x${sample_h}" ]; then
    echo "guide: $group ($label) is for a $size picture, not the sample" >&2
    exit 1
  fi
  read -r -a args <<<"$arguments"
  if [ -z "${tiles[$group]+set}" ]; then
    groups+=("$group")
    tiles[$group]=""
    if [[ $group == recipe-* ]]; then
      # A recipe's picture starts with the sample, the centre of its first
      # turn marked where it lies in the sample.
      read -r -a mark <<<"$(centre_in_source "${args[@]}")"
      tile "$sample" "$work/$group-before.png" "$(group_scale "$group")" "${mark[@]}"
      tiles[$group]+="-label"$'\n'"before"$'\n'"$work/$group-before.png"$'\n'
    fi
  fi
  index=$((index + 1))
  name="tile$index"
  run "$name" vor_Rotate "${args[@]}"
  read -r -a mark <<<"$(centre_in_result "${args[@]}")"
  tile "$work/$name.bmp" "$work/$name.png" "$(group_scale "$group")" "${mark[@]}"
  if [[ $group == recipe-* ]]; then label="$label: ${args[5]} × ${args[6]}"; fi
  tiles[$group]+="-label"$'\n'"$label"$'\n'"$work/$name.png"$'\n'
done <<<"$calls"

for group in "${groups[@]}"; do
  mapfile -t montage_args < <(printf '%s' "${tiles[$group]}")
  count=$(( ${#montage_args[@]} / 3 ))
  montage "${montage_options[@]}" "${montage_args[@]}" -tile "$(( count < 5 ? count : 5 ))x" \
    "${png_options[@]}" "$pictures/$group.png"
done

echo "== the photograph, tilted and straightened, and each kind's detail"
# The photograph's tables (guide_calls --photograph): each picture made by
# its call on the picture of the row it names, the first row's picture the
# photograph itself.  The photograph's steps are shown whole, two a row;
# the kinds' pictures by the same detail of each, enlarged 8 times.
photo="$PT_ROOT/docs/photo.png"
detail=32x24+140+60
declare -A photo_files
photo_tiles=() detail_tiles=()
while IFS=$'\t' read -r group picture receiver method arguments call name; do
  if [ "$receiver" = - ]; then
    photo_files[$picture]=$photo
    label="$picture: the photograph"
  else
    read -r -a args <<<"$arguments"
    log=$(wine "$pthost" run "$dll" "${photo_files[$receiver]}" "$method" "${args[@]}" \
      "$work/$picture.bmp" | tr -d '\r')
    if ! grep -q "^written to" <<<"$log"; then
      echo "guide: $call gave no picture:" >&2
      echo "$log" >&2
      exit 1
    fi
    photo_files[$picture]=$work/$picture.bmp
    label="$picture = $call"
  fi
  if [ "$group" = photograph ]; then
    tile "${photo_files[$picture]}" "$work/$picture.png" 1
    photo_tiles+=(-label "$label" "$work/$picture.png")
  else
    convert "${photo_files[$picture]}" -crop "$detail" +repage "$work/$picture-detail.bmp"
    tile "$work/$picture-detail.bmp" "$work/$picture.png" 8
    detail_tiles+=(-label "Resampling ${arguments##* }: $name" "$work/$picture.png")
  fi
done < <(wine build/win32/tools/guide/guide_calls.exe --photograph "$PT_ROOT/docs/guide.md" |
  tr -d '\r')
montage "${montage_options[@]}" "${photo_tiles[@]}" -tile 2x "${png_options[@]}" \
  "$pictures/photograph.png"
montage "${montage_options[@]}" "${detail_tiles[@]}" -tile 3x1 "${png_options[@]}" \
  "$pictures/resampling-detail.png"

echo "== into $destination"
written=0
for made in "$pictures"/*.png; do
  if ! cmp -s "$made" "$destination/${made##*/}"; then
    cp "$made" "$destination/"
    echo "written: ${made##*/}"
    written=$((written + 1))
  fi
done
echo "$written of $(find "$pictures" -name '*.png' | wc -l) pictures written; the others unchanged"
