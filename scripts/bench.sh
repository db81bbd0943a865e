#!/usr/bin/env bash
# Measures the transforms and writes docs/performance.md and its chart
# docs/performance.png:
#   bash scripts/bench.sh [runs]        (runs of the benchmark, default 5)
#
# 1. Builds the native tree build/release (Release) and runs ortho_bench
#    --plain at 1920x1080 and 4096x4096 `runs` times; each run is itself the
#    median of 5 randomly interleaved repetitions.  Ratios are taken within
#    each run and the table shows the median over the runs.
# 2. Runs our side once more by each path (reference loop, portable,
#    SSSE3) for the before/after table; the rotation by the plain loop and
#    at each lane width, `runs` times each, and once with the allocator
#    keeping freed memory (see "What limits each figure").
# 3. Peak memory of one 4096x4096 transform with /usr/bin/time -v.
# 4. Builds the Win32 tree build/win32 (the one the tests use and the DLL
#    ships from) and runs build/win32/bench/method_bench.exe under Wine at
#    both sizes: whole method calls through the plug-in DLL, split into the
#    picture round trip through GDI and the transform.
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
runs=${1:-5}
min_time=${PT_BENCH_MIN_TIME:-0.2}
method_calls=${PT_BENCH_METHOD_CALLS:-7}

bash scripts/setup.sh
. scripts/build.sh

echo "== Release build"
pt_build release
bench=build/release/bench/ortho_bench
peak=build/release/bench/ortho_peak
out=build/bench
mkdir -p "$out" docs
sizes=("1920 1080" "4096 4096")

# run_plain <label> <W> <H> [flags...]: appends "label WxH op ours opencv floor".
run_plain() {
  local label=$1 w=$2 h=$3; shift 3
  "$bench" --plain "$w" "$h" --benchmark_min_time="$min_time" "$@" |
    awk -v label="$label" -v size="${w}x${h}" '{print label, size, $0}'
}

# PT_BENCH_REPORT_ONLY=1 rewrites the report from the last measurements
# in build/bench without measuring again.
if [ "${PT_BENCH_REPORT_ONLY:-0}" != 1 ]; then
echo "== benchmark: $runs runs"
: > "$out/runs.txt"
for r in $(seq 1 "$runs"); do
  for s in "${sizes[@]}"; do
    echo "   run $r, $s"
    run_plain "run$r" $s >> "$out/runs.txt"
  done
done

echo "== benchmark by path"
: > "$out/paths.txt"
ortho_only='^(floor|flipH|flipV|rot90|rot180|rot270)/'
for s in "${sizes[@]}"; do
  echo "   reference loop, $s"
  run_plain reference $s --reference --benchmark_filter="$ortho_only" >> "$out/paths.txt"
  for level in plain:portable ssse3:ssse3; do
    # A level this processor lacks is refused and prints nothing.
    echo "   ${level#*:}, $s"
    run_plain "${level#*:}" $s --level "${level%%:*}" --benchmark_filter="$ortho_only" \
      >> "$out/paths.txt" || echo "   (${level#*:} not available here)"
  done
done

echo "== rotation by path: $runs runs"
: > "$out/rotate_paths.txt"
rotate_only='^(floor|rot30|rot30px)/'
for r in $(seq 1 "$runs"); do
  for s in "${sizes[@]}"; do
    echo "   run $r, reference loop, $s"
    run_plain reference $s --reference --benchmark_filter="$rotate_only" >> "$out/rotate_paths.txt"
    for level in plain:plain sse2:sse2 avx2:avx2; do
      echo "   run $r, ${level#*:}, $s"
      run_plain "${level#*:}" $s --level "${level%%:*}" --benchmark_filter="$rotate_only" \
        >> "$out/rotate_paths.txt" || echo "   (${level#*:} not available here)"
    done
    # glibc hands back the top of the heap once more than the trim threshold
    # is free, and the rotation's call frees two blocks (its source copy and
    # its destination); fixing the thresholds at the values one-block calls
    # settle on shows what that costs.
    echo "   run $r, memory kept, $s"
    MALLOC_MMAP_THRESHOLD_=33554432 MALLOC_TRIM_THRESHOLD_=134217728 \
      run_plain kept $s --benchmark_filter="$rotate_only" >> "$out/rotate_paths.txt"
  done
done

echo "== peak memory of one 4096x4096 transform"
: > "$out/peak.txt"
for mode in none flipH flipV rot90 rot180 rot270; do
  report=$( { /usr/bin/time -v "$peak" "$mode" 4096 4096 >"$out/peak_$mode.out"; } 2>&1 )
  kib=$(printf '%s\n' "$report" | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
  echo "$mode $kib $(cat "$out/peak_$mode.out")" >> "$out/peak.txt"
done

echo "== method calls through the DLL under Wine"
# method_bench prints "name seconds gdi transform to_dib to_picture draw
# surface copy readback rest" (median seconds per call over $method_calls calls);
# its lines go to $out/methods.txt with the size in front.
pt_build win32
: > "$out/methods.txt"
method_bench=build/win32/bench/method_bench.exe
. scripts/wine_env.sh
trap pt_wine_stop EXIT
pt_wine_start
for s in "${sizes[@]}"; do
  echo "   $s"
  wine "$method_bench" $s "$method_calls" | tr -d '\r' |
    awk -v size="${s/ /x}" '{print size, $0}' >> "$out/methods.txt"
done

fi  # PT_BENCH_REPORT_ONLY

echo "== writing docs/performance.md and docs/performance.png"
runs=$(awk '{print $1}' "$out/runs.txt" | sort -u | wc -l)
cpu=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
cores=$(nproc)
hypervisor=$(lscpu 2>/dev/null | awk -F: '/Hypervisor vendor/ {gsub(/^ +/, "", $2); print " (virtual machine, " $2 ")"}')
mem=$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
caches=$(lscpu 2>/dev/null | awk -F: '/L1d|L2|L3/ {gsub(/^ +/, "", $2); printf "%s%s %s", sep, $1, $2; sep="; "}')
flags=$(grep -m1 -o -w -E 'ssse3|avx2' /proc/cpuinfo | sort -u | tr '\n' ' ')
compiler=$(g++ --version | head -1)
opencv=$(pkg-config --modversion opencv4 2>/dev/null || echo "?")
gbench=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || echo "?")
commit=$(git rev-parse --short HEAD 2>/dev/null || echo "?")
best_level=$("$bench" --plain 1 1 --benchmark_filter=none --level avx2 >/dev/null 2>&1 && echo avx2 ||
             { "$bench" --plain 1 1 --benchmark_filter=none --level ssse3 >/dev/null 2>&1 && echo ssse3 || echo sse2; })

# Medians over the runs: size op ours opencv floor (ns per pixel) and the
# medians of the per-run ratios ours/floor and ours/opencv.
summarise() {
  awk '
    function median(list,   n, v, i, j, t) {
      n = split(list, v, " ")
      for (i = 2; i <= n; ++i) { t = v[i] + 0; for (j = i - 1; j >= 1 && v[j] + 0 > t; --j) v[j + 1] = v[j]; v[j + 1] = t }
      if (n == 0) return "nan"
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function add(key, value) { if (value != "nan") list[key] = list[key] " " value }
    {
      split($2, wh, "x"); px = wh[1] * wh[2]; key = $1 SUBSEP $2 SUBSEP $3
      if (!(key in seen)) { seen[key] = 1; order[++count] = key }
      ours = $4; cv = $5; fl = $6
      add(key SUBSEP "ours", ours == "nan" ? "nan" : ours / px * 1e9)
      add(key SUBSEP "cv", cv == "nan" ? "nan" : cv / px * 1e9)
      add(key SUBSEP "floor", fl / px * 1e9)
      add(key SUBSEP "rf", ours == "nan" ? "nan" : ours / fl)
      add(key SUBSEP "rc", (ours == "nan" || cv == "nan") ? "nan" : ours / cv)
    }
    END {
      for (k = 1; k <= count; ++k) {
        key = order[k]; split(key, part, SUBSEP)
        printf "%s %s %s", part[1], part[2], part[3]
        split("ours cv floor rf rc", field, " ")
        for (f = 1; f <= 5; ++f) printf " %s", median(list[key SUBSEP field[f]])
        printf "\n"
      }
    }' "$@"
}

# The main runs share one label so that the medians go over all of them.
sed 's/^run[0-9]* /all /' "$out/runs.txt" | summarise > "$out/summary.txt"
summarise "$out/paths.txt" > "$out/paths_summary.txt"
summarise "$out/rotate_paths.txt" > "$out/rotate_paths_summary.txt"

# Data for the chart: one row per operation, columns per size.
awk '$1 == "all" { v[$2, $3] = $4 " " $5 " " $6; if (!($3 in s)) { s[$3] = 1; ops[++n] = $3 } }
     END { for (i = 1; i <= n; ++i) { o = ops[i]; line = o
             split(v["1920x1080", o], a, " "); split(v["4096x4096", o], b, " ")
             for (j = 1; j <= 3; ++j) line = line " " (a[j] == "nan" ? "-" : a[j])
             for (j = 1; j <= 3; ++j) line = line " " (b[j] == "nan" ? "-" : b[j])
             print line } }' "$out/summary.txt" > "$out/chart.dat"

gnuplot <<EOF
set terminal pngcairo size 1100,560 font "DejaVu Sans,10"
set output "docs/performance.png"
set datafile missing "-"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set ylabel "ns per pixel (median of $runs runs, log scale)"
# A log scale keeps the lossless transforms readable beside the rotation.
set logscale y
set yrange [0.05:*]
set grid ytics
set key top left
set multiplot layout 1,2 title "PictureTransforms ($cpu, single thread): ours, OpenCV and the copy limit"
set title "1920 x 1080"
plot "$out/chart.dat" using 2:xtic(1) title "ours", "" using 3 title "OpenCV", "" using 4 title "floor (DibCreate + memcpy)"
set title "4096 x 4096"
plot "$out/chart.dat" using 5:xtic(1) title "ours", "" using 6 title "OpenCV", "" using 7 title "floor (DibCreate + memcpy)"
unset multiplot
EOF

{
  echo "# Performance"
  echo
  echo "Made by \`bash scripts/bench.sh $runs\` at commit $commit on $(date -u +%Y-%m-%d)."
  echo "Chart: [performance.png](performance.png)."
  echo
  echo "## Machine"
  echo
  echo "- CPU: $cpu${hypervisor}, $cores cores; ${caches}"
  echo "- instruction sets used: ${flags:-none beyond SSE2}(level chosen at run time)"
  echo "- memory: $mem"
  echo "- $compiler; OpenCV $opencv (\`cv::setNumThreads(1)\`); Google Benchmark $gbench"
  echo
  echo "## What is timed"
  echo
  echo "Every timed call makes its own destination and frees it, as a method does:"
  echo "ours through \`FlipDib\` / \`QuarterTurnDib\` (a new zero-filled block from"
  echo "\`DibCreate\`), OpenCV into a new \`cv::Mat\`, and the floor as \`DibCreate\` plus"
  echo "\`memcpy\` of the same bytes into the new block.  Natively \`DibCreate\` runs on the"
  echo "movable-memory substitute (malloc and a zero fill).  Pictures are random"
  echo "pixels.  Each figure is the median over $runs runs of the benchmark, each run"
  echo "the median of 5 repetitions interleaved at random; the ratios are taken"
  echo "within each run first.  This machine's memory bandwidth swings widely"
  echo "between runs, so the absolute times mean less than the ratios."
  echo
  echo "## Results (ns per pixel)"
  echo
  echo "| size | operation | ours | OpenCV | floor | ours / floor | ours / OpenCV | goal | met |"
  echo "|---|---|---:|---:|---:|---:|---:|---|---|"
  awk '$1 == "all" {
         op = $3; rf = $7; rc = $8
         if (op == "flipV") { goal = "within 1.1x of the floor"; met = (rf <= 1.1) }
         else if (op == "flipH" || op == "rot180") { goal = "<= 0.7x OpenCV or within 1.2x of the floor"; met = (rc <= 0.7 || rf <= 1.2) }
         else if (op == "rot90" || op == "rot270") { goal = "<= 0.5x OpenCV (stretch 0.35x) or within 1.5x of the floor"; met = (rc <= 0.5 || rf <= 1.5); if (rc <= 0.35) goal = goal ", stretch met" }
         else if (op == "rot30" || op == "rot30px") { goal = "<= 1.0x OpenCV (stretch 0.6x)"; met = (rc <= 1.0); if (rc <= 0.6) goal = goal ", stretch met" }
         else { goal = "(none)"; met = -1 }
         if ($4 == "nan") { ours = "not built"; rf = "-"; rc = "-" } else { ours = sprintf("%.3f", $4); rf = sprintf("%.2f", rf); rc = sprintf("%.2f", rc) }
         printf "| %s | %s | %s | %.3f | %.3f | %s | %s | %s | %s |\n", $2, op, ours, $5, $6, rf, rc, goal, met < 0 ? "-" : (met ? "yes" : "**no**")
       }' "$out/summary.txt"
  echo
  missed=$(awk 'NR == FNR { if ($1 == "all") cv[$2, $3] = $5; next }
       $1 == "all" && $4 != "nan" {
         op = $3; rf = $7; rc = $8; miss = 0
         if (op == "flipV") miss = rf > 1.1
         else if (op == "flipH" || op == "rot180") miss = !(rc <= 0.7 || rf <= 1.2)
         else if (op == "rot90" || op == "rot270") miss = !(rc <= 0.5 || rf <= 1.5)
         if (!miss) next
         printf "- %s at %s: %.2fx the floor, %.2fx OpenCV (%.3f against %.3f ns per pixel).", op, $2, rf, rc, $4, $5
         if (op == "flipV") printf " Limit: one copy per row against one copy of the whole block."
         else if (op == "flipH" || op == "rot180") printf " Limit: the 3-byte pixel reversal of each row."
         else printf " Limit: the scattered destination rows (below). OpenCV turns this picture clockwise in %.3f and counter-clockwise in %.3f ns per pixel; ours takes about the same time both ways.", cv[$2, "rot90"], cv[$2, "rot270"]
         printf "\n" }' "$out/summary.txt" "$out/summary.txt")
  if [ -n "$missed" ]; then
    echo "Goals of the lossless transforms missed in this run:"
    echo
    echo "$missed"
  else
    echo "Every goal of the lossless transforms is met in this run."
  fi
  echo
  awk '$1 == "all" && ($3 == "rot30" || $3 == "rot30px") && $4 != "nan" {
         verdict = $8 <= 1.0 ? ($8 <= 0.6 ? "met, stretch met" : "met") : "**missed**"
         printf "- %s at %s: %.2fx OpenCV'"'"'s warpAffine (%.3f against %.3f ns per pixel): %s.", $3, $2, $8, $4, $5, verdict
         if ($8 > 1.0 && $3 == "rot30") printf " Limit: the making and releasing of blocks around the pixel work (below)."
         if ($8 > 1.0 && $3 == "rot30px") printf " Limit: the exact double arithmetic of every pixel and the scattered source rows (below)."
         printf "\n" }' "$out/summary.txt" > "$out/rot30.txt"
  if [ -s "$out/rot30.txt" ]; then
    echo "The rotation by 30 degrees has a goal of its own: at most 1.0x OpenCV's"
    echo "single-threaded \`warpAffine\` (stretch 0.6x), with exactly the bytes of the"
    echo "plain per-pixel loop.  rot30 is the whole \`RotateDib\` call, rot30px the"
    echo "pixel work alone (below):"
    echo
    cat "$out/rot30.txt"
  fi
  echo
  echo "## What limits each figure"
  echo
  echo "- At 4096 x 4096 a new block is 48 MiB: larger than every cache, and"
  echo "  allocated fresh (mmap) by each call, so the floor itself is mostly page"
  echo "  faults and the zero fill of the new block.  Every transform pays the same"
  echo "  and then writes each byte once; no transform can get far under the floor."
  echo "  OpenCV's flipV can be cheaper than our floor because \`cv::Mat\` is not"
  echo "  zero-filled, while a DIB block must be (\`GMEM_ZEROINIT\`)."
  echo "- At 1920 x 1080 the block (6 MiB) is reused by the allocator and the source"
  echo "  and destination fit the third-level cache, so the floor is a plain cache-"
  echo "  to-cache copy; here the transforms are bound by their own instructions and"
  echo "  access pattern rather than by the allocation."
  echo "- flipV is row copies of the pixel bytes (padding skipped): the floor plus"
  echo "  one call per row."
  echo "- flipH and the half turn reverse the 3-byte pixels of each row with byte"
  echo "  shuffles (16 pixels per SSSE3 step, 32 per AVX2 step)."
  echo "- The quarter turns are bound by the scattered destination rows: every"
  echo "  column of source pixels goes to a different destination row.  Tiles of"
  echo "  512 x 64 pixels keep each side of a tile in the second-level cache and"
  echo "  give each destination row a 1536-byte run.  The register transposes"
  echo "  (4 x 4 with SSSE3, 8 x 8 with AVX2) take half the time of the one-pixel"
  echo "  path or less (table below); what AVX2 adds over SSSE3 is smaller and"
  echo "  varies between runs, since the memory traffic is then the limit."
  echo "- rot30 is the whole call: \`RotateDib\` (30 degrees clockwise about the"
  echo "  middle, same size, white background) into a new zero-filled block, and"
  echo "  the release of its source copy (\`RotateDib\` releases its source; making"
  echo "  that copy is not timed), beside \`warpAffine\` (\`INTER_LINEAR\`, constant"
  echo "  border) into a new \`cv::Mat\`."
  echo "  rot30px is the pixel work alone on both sides: \`RotatePixels\` and"
  echo "  \`warpAffine\` into a destination made once.  The rotation gives exactly"
  echo "  the bytes of the plain per-pixel loop: every position, weight and blend"
  echo "  in IEEE doubles in the plain loop's order (no fused multiply-add, no"
  echo "  stepping of positions), truncated; OpenCV snaps positions to 1/32 pixel"
  echo "  and blends in fixed point.  Each row runs its span of interior pixels"
  echo "  in four AVX2 double lanes (two SSE2 lanes on processors without AVX2)"
  echo "  and classifies the rest exactly, four pixels at a time."
  echo "- What limits rot30px: at 1920 x 1080 the lanes' arithmetic (about 80"
  echo "  vector operations per four pixels, behind a chain of about 60 cycles"
  echo "  from position to written bytes); at 4096 x 4096 also the source rows:"
  echo "  the destination is written in memory order, so each destination row"
  echo "  crosses about 2000 source rows 12 KiB apart, more pages than the"
  echo "  second-level TLB holds, and source lines come late even with prefetch"
  echo "  hints 48 pixels ahead.  OpenCV works in tiles of the destination, which"
  echo "  keep the source rows it touches at a time few."
  for s in 1920x1080 4096x4096; do
    awk -v s="$s" '$1 == "all" && $2 == s && ($3 == "rot30" || $3 == "rot30px") { v[$3] = $4; c[$3] = $5 }
         END { if (!("rot30" in v) || v["rot30"] == "nan") exit
               printf "- What limits rot30 at %s: the call costs %.3f ns per pixel more than its pixel work (%.3f against %.3f); OpenCV'"'"'s call costs %.3f more than its own.\n", s, v["rot30"] - v["rot30px"], v["rot30"], v["rot30px"], c["rot30"] - c["rot30px"] }' \
      "$out/summary.txt" | fold -s -w 78 | sed '1!s/^/  /; s/ *$//'
  done
  echo "- Why our call costs more around its pixel work: natively \`DibCreate\` is"
  echo "  malloc and a zero fill, and each timed call frees two blocks (the source"
  echo "  copy and the destination).  At 1920 x 1080 glibc then hands the top of"
  echo "  its heap back to the system and faults it in again on the next call,"
  echo "  while OpenCV's one new \`cv::Mat\` a call is recycled; at 4096 x 4096"
  echo "  every block is a fresh mapping on both sides.  The \"kept\" rows below"
  echo "  run the same calls with the allocator's thresholds fixed so that freed"
  echo "  memory stays."
  echo
  echo "## Before and after the fast paths (ns per pixel, one run each)"
  echo
  echo "\"reference\" is the plain loop (the source walked once in memory order,"
  echo "every destination offset worked out per pixel), as the transforms were"
  echo "before the fast paths; \"portable\" and \"ssse3\" are the fast paths held"
  echo "to those instruction sets (\"portable\" is what an SSE2-only processor"
  echo "gets); \"best\" is the table above (level $best_level here)."
  echo
  echo "| size | operation | path | ours | floor | ours / floor | ours / OpenCV |"
  echo "|---|---|---|---:|---:|---:|---:|"
  {
    awk '$3 !~ /^rot30/' "$out/paths_summary.txt"
    awk '$1 == "all" && $3 !~ /^rot30/ {$1 = "best"; print}' "$out/summary.txt"
  } | sort -k2,2 -k3,3 -s |
    awk '{ printf "| %s | %s | %s | %.3f | %.3f | %.2f | %.2f |\n", $2, $3, $1, $4, $6, $7, $8 }'
  echo
  echo "## Before and after the fast rotation (ns per pixel, median of $runs runs)"
  echo
  echo "\"reference\" is the plain per-pixel loop the rotation had before (every"
  echo "case tested for every pixel); \"plain\", \"sse2\" and \"avx2\" are the fast loop"
  echo "with its spans run one pixel at a time, in two SSE2 lanes and in four AVX2"
  echo "lanes (an SSE2-only processor gets \"sse2\"); \"kept\" is the best level with"
  echo "the allocator keeping freed memory (\`MALLOC_MMAP_THRESHOLD_=33554432"
  echo "MALLOC_TRIM_THRESHOLD_=134217728\`).  All give the same bytes."
  echo
  echo "| size | operation | path | ours | OpenCV | ours / OpenCV |"
  echo "|---|---|---|---:|---:|---:|"
  awk '$3 == "rot30" || $3 == "rot30px" { if ($4 == "nan") next
         rank["reference"] = 0; rank["plain"] = 1; rank["sse2"] = 2; rank["avx2"] = 3; rank["kept"] = 4
         printf "%s %s %d | %s | %s | %s | %.3f | %.3f | %.2f |\n", $2, $3, rank[$1], $2, $3, $1, $4, $5, $8 }' \
    "$out/rotate_paths_summary.txt" | sort -k1,1 -k2,2 -k3,3n | sed 's/^[^|]*|/|/'
  echo
  echo "## Peak memory of one transform"
  echo
  echo "\`/usr/bin/time -v build/release/bench/ortho_peak MODE 4096 4096\`: the program"
  echo "makes a 4096 x 4096 source block, writes every byte, runs one transform and"
  echo "exits; \`none\` only makes the source.  A block is $(awk '$1 == "none" {print $6}' "$out/peak.txt") bytes."
  echo
  echo "| mode | maximum resident set (KiB) | above \`none\` (KiB) | destination block (KiB) | blocks the transform allocated |"
  echo "|---|---:|---:|---:|---:|"
  awk '$1 == "none" {base = $2} {rows[NR] = $0}
       END { for (i = 1; i <= NR; ++i) { split(rows[i], f, " ")
               printf "| %s | %d | %d | %.0f | %s |\n", f[1], f[2], f[2] - base, f[8] / 1024, f[10] } }' "$out/peak.txt"
  echo
  # Met when every transform made one block and its excess over `none` is
  # that block within 1 MiB (page and allocator slack).
  if awk '$1 == "none" {base = $2; next} {excess = $2 - base; dest = $8 / 1024
          if ($10 != 1 || excess > dest + 1024) bad = 1} END {exit bad}' "$out/peak.txt"; then
    echo "Goal met: peak = source + destination (+ the program itself); each"
    echo "transform's excess over \`none\` is its destination block, and it allocates"
    echo "nothing else."
  else
    echo "Goal **missed**: a transform's excess over \`none\` is more than its"
    echo "destination block, or it allocated more than one block (table above)."
  fi
  echo
  echo "## Whole method calls under Wine"
  echo
  if [ -s "$out/methods.txt" ]; then
    echo "\`build/win32/bench/method_bench.exe W H $method_calls\` under Wine $(wine --version 2>/dev/null | sed 's/^wine-//'),"
    echo "headless (a 32-bit screen): the substitute host loads the real"
    echo "\`PictureTransforms.dll\` (build/win32, mingw-w64 i686, -O2, SSE2 doubles),"
    echo "holds one picture of random pixels and calls each method by name with its"
    echo "argument words, as the host does; \`vor_Rotate\` turns by 30 degrees about"
    echo "the middle (rCx = W/2, rCy = H/2) into a picture of the same size.  Each"
    echo "figure is the median of $method_calls calls."
    echo
    echo "The split is timed directly, not inferred: the same sources (bridge,"
    echo "transforms) linked into the benchmark, built by the same compiler with the"
    echo "same flags and pointed at the same substitute host, run the method's steps"
    echo "one by one.  The round trip is \`PictureToDib\` (the host draws the picture"
    echo "into a memory device context, GDI reads it back as a new 24-bit block)"
    echo "plus \`DibToPicture\` (the host builds its picture from the new block and"
    echo "frees the block); the transform is \`FlipDib\` / \`QuarterTurnDib\` with the"
    echo "release of the working block, or \`RotateDib\`, which releases it itself."
    echo "\"rest\" is what the whole call took beyond the two, the median of that"
    echo "difference between the two routes run back to back: the call itself and"
    echo "the noise between two measurements (this machine is shared and its speed"
    echo "drifts; the rotation, the longest call, is the most exposed).  The"
    echo "columns are medians each by itself, so they need not add up exactly."
    echo "Before timing, the benchmark checks that the DLL and the linked steps give"
    echo "the same picture."
    echo
    echo "What is measured is Wine's GDI (its software DIB engine) and the"
    echo "substitute host's drawing and building, not REALbasic's: the host's own"
    echo "part of the round trip will differ there, and so may Windows' GDI."
    echo
    echo "| size | method | whole call (ms) | round trip (ms) | transform (ms) | rest (ms) | round trip / whole | transform (ns per pixel) |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|"
    awk '{ split($1, wh, "x"); px = wh[1] * wh[2]
           printf "| %s | %s | %.1f | %.1f | %.1f | %.1f | %.0f%% | %.2f |\n", $1, $2, $3 * 1e3, $4 * 1e3, $5 * 1e3, $12 * 1e3, 100 * $4 / $3, $5 / px * 1e9 }' "$out/methods.txt"
    echo
    echo "The round trip by its parts (ms per call).  To DIB: the host draws the"
    echo "picture (\`drawPicturePrimitive\`, here \`StretchDIBits\` of its pixels);"
    echo "the black surface of the screen's format is made from a zero-filled 24-bit"
    echo "block (\`CreateDIBitmap\`); the drawing is copied (\`CreateCompatibleBitmap\`,"
    echo "\`BitBlt\`) and read back into the new block (\`GetDIBits\`); the rest is the"
    echo "device contexts, the blocks' allocation and release, and the bitmaps'"
    echo "deletion.  To picture: the substitute host reads the block into its own"
    echo "picture and frees it (no GDI call)."
    echo
    echo "| size | method | to DIB | host draws | surface | copy | read-back | rest of to DIB | to picture |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|"
    awk '{ printf "| %s | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", $1, $2, $6 * 1e3, $8 * 1e3, $9 * 1e3, $10 * 1e3, $11 * 1e3, ($6 - $8 - $9 - $10 - $11) * 1e3, $7 * 1e3 }' "$out/methods.txt"
    echo
    echo "What this shows:"
    echo
    awk '
      function share(a, b) { return sprintf("%.0f%%", 100 * a / b) }
      {
        size = $1; if (!(size in seen)) { seen[size] = 1; order[++count] = size }
        shares[size] = shares[size] (size in last ? ", " : "") share($4, $3) " of a " $2 " call"; last[size] = 1
        if ($2 != "vor_Rotate") { lossless[size] += $4 / $3; nl[size]++ } else rotation[size] = $5 / $3
        # The round trip'"'"'s parts, summed over the methods (they do the same).
        part[size, "the host'"'"'s drawing"] += $8; part[size, "the surface (CreateDIBitmap)"] += $9
        part[size, "the copy (CreateCompatibleBitmap, BitBlt)"] += $10; part[size, "the read-back (GetDIBits)"] += $11
        part[size, "the rest of to DIB"] += $6 - $8 - $9 - $10 - $11; part[size, "to picture (the substitute host)"] += $7
        trip[size] += $4
      }
      END {
        for (i = 1; i <= count; ++i) {
          size = order[i]; best = ""; most = -1
          for (key in part) { split(key, k, SUBSEP); if (k[1] == size && part[key] > most) { most = part[key]; best = k[2] } }
          printf "- %s: the round trip takes %s; its largest part is %s, %s of the round trip.", size, shares[size], best, share(most, trip[size])
          if (nl[size] && lossless[size] / nl[size] > 0.5) printf " For the mirror and the quarter turn the round trip, not the transform, sets the time of a call, so the fast lossless paths change a whole call by little here."
          if (rotation[size] > 0.5) printf " For the rotation the transform is the larger part (%s of the call).", share(rotation[size], 1)
          printf "\n"
        }
      }' "$out/methods.txt"
    echo "- The transform under Wine is i686 code (-O2) and the native table above is"
    echo "  x86-64 (-O3), so their ns per pixel differ; the rotation's transform is"
    echo "  the fast loop there too (AVX2 lanes where the processor has them, with"
    echo "  half the vector registers of x86-64)."
  else
    echo "Not measured: build/win32/bench/method_bench.exe gave no figures."
  fi
} > docs/performance.md

echo "== wrote docs/performance.md and docs/performance.png"
cat "$out/summary.txt"
