# shellcheck shell=bash
# Sourced by the scripts: one Wine prefix inside the build tree, quiet, and
# without the Mono/Gecko installers.
PT_ROOT=${PT_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX="$PT_ROOT/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

# Starts a persistent wine server (each test would otherwise pay ~3 s for its
# own) and makes sure the prefix exists.
pt_wine_start() {
  mkdir -p "$WINEPREFIX"
  wineserver -p 2>/dev/null || true  # already running is fine
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
}

# Stops the server and waits for it, so no Wine process outlives the script.
pt_wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
