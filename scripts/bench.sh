#!/usr/bin/env bash
# Measures the transforms; tools/bench_report.py then writes
# docs/performance.md and its chart docs/performance.png from the figures,
# and the speed table of the guide (docs/guide.md) from docs/performance.md:
#   bash scripts/bench.sh [runs]        (runs of the benchmark, default 5)
#
# The figures are those of the commit checked out: commit the tree first
# (the report says whether it was clean).
#
# This script only builds and runs, writing every figure to build/bench:
#   main-R.json         ortho_bench (build/release) at both sizes, run R
#   pillow-R.json       bench/pillow_bench.py (Debian's /usr/bin/python3 with
#                       Pillow) on ortho_bench's pictures of both sizes, right
#                       after main-R.json: Pillow's rotation beside each kind
#   before-R.json       with PT_BENCH_BEFORE=COMMIT: ortho_bench built from
#                       COMMIT (in build/bench-before; through its release
#                       preset, or configured by hand as Release where
#                       COMMIT predates the presets), run in turn with this one
#   path-LABEL-R.json   our side by other paths: the reference loops, the
#                       fast paths held to a level, and the rotation's call
#                       with each result released first ("release-first")
#   peak-MODE.txt       ortho_peak at 4096x4096 under /usr/bin/time, for
#                       each of its modes (ortho_peak --modes)
#   methods-WxH.json    method_bench (build/win32) under Wine
#   methods-before-WxH.json  with PT_BENCH_BEFORE: the same method_bench
#                       calling COMMIT's DLL (built through its win32
#                       preset, where it has one), after each size's run
#   runinfo.txt         the commit (full hash), whether the tree was clean,
#                       the command, Wine's version, the before commit and
#                       how it was built
# Settings: PT_BENCH_MIN_TIME (seconds per benchmark and repetition, 0.2),
# PT_BENCH_PATH_RUNS (runs of each other path, default `runs`),
# PT_BENCH_METHOD_CALLS (method_bench's calls, 7); PT_BENCH_REPORT_ONLY=1
# rewrites the report and the guide's table from build/bench without
# measuring again.
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
runs=${1:-5}
path_runs=${PT_BENCH_PATH_RUNS:-$runs}
min_time=${PT_BENCH_MIN_TIME:-0.2}
method_calls=${PT_BENCH_METHOD_CALLS:-7}
before=${PT_BENCH_BEFORE:-}
out=build/bench

if [ "${PT_BENCH_REPORT_ONLY:-0}" != 1 ]; then
  bash scripts/setup.sh
  . scripts/build.sh
  # Only what is run: a test of either tree that does not build stops no
  # measurement.
  echo "== Release and Win32 builds of the benchmarks"
  pt_build release ortho_bench ortho_peak
  pt_build win32 method_bench
  bench=build/release/bench/ortho_bench
  peak=build/release/bench/ortho_peak
  rm -rf "$out"
  mkdir -p "$out"
  {
    echo "commit $(git rev-parse HEAD)"
    if [ -z "$(git status --porcelain)" ]; then echo "tree clean"; else echo "tree with changes"; fi
    if [ "$path_runs" = "$runs" ]; then
      echo "command bash scripts/bench.sh $runs"
    else
      echo "command PT_BENCH_PATH_RUNS=$path_runs bash scripts/bench.sh $runs"
    fi
  } > "$out/runinfo.txt"

  before_bench=''
  before_dll=''
  if [ -n "$before" ]; then
    echo "== ortho_bench at $before"
    src=build/bench-before/src
    rm -rf build/bench-before && mkdir -p "$src"
    git archive "$before" | tar -x -C "$src"
    # Through the commit's release preset; a commit from before the presets
    # is configured by hand as that preset does (Release, Ninja).  Either
    # way its tree is build/release in the commit's own sources.
    if grep -qs '"name": *"release"' "$src/CMakePresets.json"; then
      PT_ROOT=$PWD/$src pt_build release ortho_bench >/dev/null
      how="through its release preset"
    else
      cmake -S "$src" -B "$src/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
      cmake --build "$src/build/release" -j "$(nproc)" --target ortho_bench >/dev/null
      how="configured by hand as Release (it predates the presets)"
    fi
    before_bench=$src/build/release/bench/ortho_bench
    echo "before $(git rev-parse "$before")" >> "$out/runinfo.txt"
    echo "before_build $how" >> "$out/runinfo.txt"
    # That commit's plug-in DLL, through its win32 preset where it has one:
    # this commit's method_bench calls it in turn with this commit's DLL.
    if grep -qs '"name": *"win32"' "$src/CMakePresets.json"; then
      echo "== PictureTransforms.dll at $before"
      PT_ROOT=$PWD/$src pt_build win32 PictureTransforms >/dev/null
      before_dll=$(find "$src/build/win32" -name PictureTransforms.dll -print -quit)
    fi
  fi

  # gbench FILE PROGRAM [flags...]: one run, Google Benchmark's JSON to FILE.
  gbench() {
    local file=$1; shift
    "$@" --benchmark_min_time="$min_time" --benchmark_out="$out/$file" \
      --benchmark_out_format=json >/dev/null
  }

  # The pictures ortho_bench times, as files for Pillow's side.
  pictures=()
  for size in 1920x1080 4096x4096; do
    "$bench" --write-picture "${size%x*}" "${size#*x}" "$out/picture-$size.rgb"
    pictures+=("${size%x*}:${size#*x}:$out/picture-$size.rgb")
  done

  for r in $(seq 1 "$runs"); do
    echo "== run $r of $runs"
    gbench "main-$r.json" "$bench"
    /usr/bin/python3 bench/pillow_bench.py --out "$out/pillow-$r.json" --min-time "$min_time" \
      "${pictures[@]}"
    if [ -n "$before_bench" ]; then
      gbench "before-$r.json" "$before_bench"
    fi
  done

  # The lossless transforms are every operation but the rotation's and the
  # search's.
  lossless='-^(rot30|near30px|cubic30px|straighten30)'
  # The rotation's rows of every kind, and the search for vor_Straighten's
  # rectangle (its goal is set against the rotation's time at each level).
  rotation='^(floor|rot30|rot30px|near30px|cubic30px|straighten30[a-z]*)/'
  bilinear='^(floor|rot30|rot30px)/'
  for r in $(seq 1 "$path_runs"); do
    echo "== other paths, run $r of $path_runs"
    gbench "path-reference-$r.json" "$bench" --reference
    # A level this processor lacks is refused; its path is then left out.
    gbench "path-plain-$r.json" "$bench" --level plain
    gbench "path-sse2-$r.json" "$bench" --level sse2 --benchmark_filter="$rotation" ||
      echo "   (sse2 not available here)"
    gbench "path-ssse3-$r.json" "$bench" --level ssse3 --benchmark_filter="$lossless" ||
      echo "   (ssse3 not available here)"
    # The rotation's call with each result released before the next source
    # copy is made: what glibc's handing back of its heap top costs.
    gbench "path-release-first-$r.json" "$bench" --release-first --benchmark_filter="$bilinear"
  done
  rm -f "$out"/picture-*.rgb

  echo "== peak memory of one 4096x4096 transform"
  # "none" (the source alone) first, then each transform.
  mapfile -t modes < <("$peak" --modes)
  for mode in "${modes[@]}"; do
    if ! /usr/bin/time -f "maxrss_kib %M" -o "$out/peak-$mode.time" "$peak" "$mode" 4096 4096 \
        > "$out/peak-$mode.txt" 2> "$out/peak-$mode.err"; then
      cat "$out/peak-$mode.err" >&2
      exit 1
    fi
    cat "$out/peak-$mode.time" >> "$out/peak-$mode.txt"
    rm "$out/peak-$mode.time" "$out/peak-$mode.err"
  done

  echo "== method calls through the DLL under Wine"
  . scripts/wine_env.sh
  trap pt_wine_stop EXIT
  pt_wine_start
  echo "wine $(wine --version 2>/dev/null)" >> "$out/runinfo.txt"
  for size in "1920 1080" "4096 4096"; do
    echo "   $size"
    # shellcheck disable=SC2086
    wine build/win32/bench/method_bench.exe --json "$out/methods-${size/ /x}.json" $size \
      "$method_calls" >/dev/null
    if [ -n "$before_dll" ]; then
      echo "   $size, the DLL of $before"
      # shellcheck disable=SC2086
      wine build/win32/bench/method_bench.exe --json "$out/methods-before-${size/ /x}.json" \
        $size "$method_calls" "$before_dll" >/dev/null
    fi
  done
fi

python3 tools/bench_report.py write "$out"
python3 tools/bench_report.py guide
