#!/usr/bin/env bash
# Installs what is missing, checks the formatting of every C++ file and
# every shell script (scripts/check_style.sh), builds everything, and runs
# every test:
#   native (g++), native under AddressSanitizer + UBSan, a short run of the
#   rotation's libFuzzer target (scripts/fuzz.sh), the Win32 build under
#   Wine against the real kernel32, GDI and USER (with the methods on real
#   16- and 8-bit X screens under Xvfb), the committed generated files
#   against what they are made from now (those of scripts/generate.sh), and
#   that check itself against every kind of stale file, a second build of
#   the DLL and pthost.exe in another folder, the release zip as a user
#   gets it, and the rotation explorer (its WebAssembly module under Node,
#   its page in headless Chromium).
set -euo pipefail
PT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$PT_ROOT"
bash scripts/setup.sh
. scripts/wine_env.sh
. scripts/build.sh
# The rotation corpus comparison fails, rather than skips, without the
# native build's corpus.
export PT_REQUIRE_CORPUS=1

echo "== style: clang-format and shellcheck"
bash scripts/check_style.sh

echo "== native build and tests"
pt_build native
ctest --test-dir build/native -j "$(nproc)" --output-on-failure

# The benchmarks are not tests: a tiny run only keeps them building and
# running (they exist when Google Benchmark and OpenCV are installed).
if [ -x build/native/bench/ortho_bench ]; then
  echo "== benchmark smoke run"
  build/native/bench/ortho_bench --size 64 48 --benchmark_min_time=0.001 \
    --benchmark_repetitions=1 --benchmark_out=build/native/bench_smoke.json \
    --benchmark_out_format=json
  python3 tools/bench_report.py check build/native/bench_smoke.json
  build/native/bench/ortho_bench --size 64 48 --release-first --benchmark_filter='^rot30/' \
    --benchmark_min_time=0.001 --benchmark_repetitions=1 >/dev/null
  build/native/bench/ortho_peak rot90 67 37
  build/native/bench/ortho_peak rot30 67 37
fi

echo "== native build under AddressSanitizer and UBSan"
pt_build sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize -j "$(nproc)" --output-on-failure

echo "== rotation fuzz target (clang libFuzzer, ASan + UBSan), short run"
bash scripts/fuzz.sh 5

echo "== Win32 build, tests under Wine"
pt_build win32
echo "== WebAssembly build (the rotation explorer's module)"
pt_build wasm
echo "== layout: the build's targets against docs/architecture.md"
python3 tools/layout/check_layout.py docs/architecture.md native:build/native win32:build/win32 \
  wasm:build/wasm fuzz:build/fuzz
trap pt_wine_stop EXIT
pt_wine_start
ctest --test-dir build/win32 -j "$(nproc)" --timeout 120 --output-on-failure
python3 tools/bench_report.py check build/win32/bench/method_bench_smoke.json
echo "== generated files: the explorer's data and the guide's pictures against their sources"
bash tests/scripts/generated_files.sh
echo "== the generated-file check itself: each kind of stale file in a scratch copy"
bash tests/scripts/generated_files_test.sh
pt_wine_start  # the guide's pictures are made by a script that stops the server when done
echo "== the shipped DLL and pthost.exe built again in another folder: the same bytes"
bash tests/scripts/reproducible_dll.sh
echo "== the release zip, as a user gets it"
bash scripts/release.sh
bash tests/scripts/release_test.sh

echo "== the rotation explorer: the pixel core as WebAssembly under Node, the page in Chromium"
bash tests/explorer/run.sh
echo "== all tests passed"
