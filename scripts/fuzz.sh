#!/usr/bin/env bash
# Builds the rotation's libFuzzer target (tests/fuzz/rotate_fuzz.cpp: the
# plain loop, and the fast one at every lane width against it) with clang,
# AddressSanitizer and UBSan, and runs it.
#
#   bash scripts/fuzz.sh              # a short run of 5 seconds (the test command's)
#   bash scripts/fuzz.sh 3600         # a long run: one hour
#   bash scripts/fuzz.sh 3600 -jobs=8 -workers=8   # further arguments go to libFuzzer
#
# The inputs it finds are kept in build/fuzz/corpus and reused by later runs;
# a crashing input is written to build/fuzz/crash-* and can be replayed with
#   build/fuzz/rotate_fuzz build/fuzz/crash-<hash>
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-5}
[ $# -gt 0 ] && shift
out="$PT_ROOT/build/fuzz"
mkdir -p "$out/corpus"

clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -Wall -Wextra -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$PT_ROOT/platform" -I"$PT_ROOT/dib" -I"$PT_ROOT/transform" \
  "$PT_ROOT/tests/fuzz/rotate_fuzz.cpp" "$PT_ROOT/transform/angle_sincos.cpp" \
  "$PT_ROOT/transform/rotate.cpp" \
  "$PT_ROOT/transform/rotate_fast.cpp" "$PT_ROOT/transform/rotate_sse2.cpp" \
  "$PT_ROOT/transform/rotate_avx2.cpp" "$PT_ROOT/transform/cpu_level.cpp" \
  "$PT_ROOT/transform/trans_error.cpp" "$PT_ROOT/dib/dibutil_block.cpp" \
  "$PT_ROOT/platform/global_memory.cpp" \
  -o "$out/rotate_fuzz"

log="$out/last_run.log"
if "$out/rotate_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$out/" "$@" "$out/corpus" >"$log" 2>&1; then
  grep -E "^(#[0-9]+ *DONE|Done )" "$log" | tail -n 1 || tail -n 2 "$log"
else
  tail -n 60 "$log"
  echo "fuzz: the rotation target failed; see $log" >&2
  exit 1
fi
