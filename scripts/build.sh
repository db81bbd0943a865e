# Sourced by the scripts: configures and builds one build tree.
# pt_build <dir> [cmake options...]
pt_build() {
  local dir=$1; shift
  cmake -S "$PT_ROOT" -B "$PT_ROOT/build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$PT_ROOT/build/$dir" -j "$(nproc)"
}
