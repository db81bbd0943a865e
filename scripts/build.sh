# Sourced by the scripts: configures and builds one build tree through its
# preset in CMakePresets.json (native, sanitize, win32, release), which is
# the one place where each tree's options are spelled.
# pt_build <preset> [extra cmake options...]
pt_build() {
  local preset=$1; shift
  (cd "$PT_ROOT" && cmake --preset "$preset" "$@" >/dev/null)
  cmake --build "$PT_ROOT/build/$preset" -j "$(nproc)"
}
