#!/usr/bin/env bash
# Runs one Win32 program under Wine on a real X screen of the given depth:
# Xvfb through xvfb-run (a free display, stopped afterwards), and a Wine
# server and desktop of their own in a prefix of their own, started on that
# screen.  Wine takes the screen's depth from its desktop process, so the
# test command's shared server, started with no display, reports 32 bits
# whatever DISPLAY a program has.  The server is stopped before the screen
# goes away.  Exit status: the program's.
# usage: on_x_screen.sh BITS PREFIX PROGRAM [ARG...]
set -euo pipefail
bits=$1 prefix=$2
shift 2
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The script in single quotes expands in the inner shell, with its own "$@".
# shellcheck disable=SC2016
exec xvfb-run -a -s "-screen 0 640x480x$bits -nolisten tcp" bash -c '
  wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
  wineserver -p
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
  status=0
  wine "$@" </dev/null || status=$?
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  exit $status' on_x_screen "$@"
