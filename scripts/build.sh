# shellcheck shell=bash
# Sourced by the scripts: configures and builds one build tree through its
# preset in CMakePresets.json (native, sanitize, win32, wasm, release,
# fuzz), which is the one place where each tree's options are spelled; the
# tree is $PT_ROOT/build/<preset>.  Each tree also asks CMake's file API for
# its code model, which tools/layout/check_layout.py reads.
#   pt_build PRESET [TARGET...]     (every target of the tree when none is named)
pt_build() {
  local preset=$1; shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  mkdir -p "$PT_ROOT/build/$preset/.cmake/api/v1/query"
  touch "$PT_ROOT/build/$preset/.cmake/api/v1/query/codemodel-v2"
  (cd "$PT_ROOT" && cmake --preset "$preset" >/dev/null)
  cmake --build "$PT_ROOT/build/$preset" -j "$(nproc)" "${targets[@]}"
}
