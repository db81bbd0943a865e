# Sourced by the scripts: configures and builds one build tree through its
# preset in CMakePresets.json (native, sanitize, win32, release), which is
# the one place where each tree's options are spelled.  Each tree also asks
# CMake's file API for its code model, which tools/check_layout.py reads.
# pt_build <preset> [extra cmake options...]
pt_build() {
  local preset=$1; shift
  mkdir -p "$PT_ROOT/build/$preset/.cmake/api/v1/query"
  touch "$PT_ROOT/build/$preset/.cmake/api/v1/query/codemodel-v2"
  (cd "$PT_ROOT" && cmake --preset "$preset" "$@" >/dev/null)
  cmake --build "$PT_ROOT/build/$preset" -j "$(nproc)"
}
