#!/usr/bin/env bash
# Builds the rotation's libFuzzer target (tests/fuzz/rotate_fuzz.cpp: the
# plain loop of each resampling kind, and the fast one at every lane width
# against it) through the
# fuzz preset (clang, AddressSanitizer and UBSan; its tree is build/fuzz),
# and runs it.
#
#   bash scripts/fuzz.sh              # a short run of 5 seconds (the test command's)
#   bash scripts/fuzz.sh 3600         # a long run: one hour
#   bash scripts/fuzz.sh 3600 -jobs=8 -workers=8   # further arguments go to libFuzzer
#
# The inputs it finds are kept in build/fuzz/corpus and reused by later runs;
# a crashing input is written to build/fuzz/crash-* and can be replayed with
#   build/fuzz/rotate_fuzz build/fuzz/crash-<hash>
# and the whole corpus replayed, each input once, with
#   build/fuzz/rotate_fuzz -runs=0 build/fuzz/corpus
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/build.sh
. "$PT_ROOT/scripts/build.sh"
seconds=${1:-5}
[ $# -gt 0 ] && shift
out="$PT_ROOT/build/fuzz"

pt_build fuzz rotate_fuzz >/dev/null
mkdir -p "$out/corpus"

log="$out/last_run.log"
if "$out/rotate_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -artifact_prefix="$out/" "$@" "$out/corpus" >"$log" 2>&1; then
  grep -E "^(#[0-9]+ *DONE|Done )" "$log" | tail -n 1 || tail -n 2 "$log"
else
  tail -n 60 "$log"
  echo "fuzz: the rotation target failed; see $log" >&2
  exit 1
fi
