#!/bin/sh
# Runs a Windows program of the x86_64 build under wine64: the test programs' emulator
# (CMAKE_CROSSCOMPILING_EMULATOR). The Wine prefix is $ZENTRIVO_WINEPREFIX, else the one in
# the Windows dependency cache; Wine creates it at the first run (about two minutes).
# The plain `wine` command would pick the 32-bit loader, which these machines cannot run.
#   wine-run.sh --server <wineserver options>   runs the prefix's wineserver instead, e.g.
#   `--server -p` keeps it (and Wine's own services) running between programs, which
#   saves each test program seconds of start-up, and `--server -k` ends it.
#   wine-run.sh --own-folders   gives the prefix's user folders places of their own (see below).
#   wine-run.sh --copy-prefix <folder>   copies the prefix to the folder, afresh.
set -eu
cache=${ZENTRIVO_WINDOWS_DEPS_CACHE:-$HOME/.cache/zentrivo-windows-deps}
WINEPREFIX=${ZENTRIVO_WINEPREFIX:-$cache/wineprefix}
# No debug chatter, and no prompts to install Mono or Gecko.
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ "${1:-}" = --copy-prefix ]; then
  # A fresh copy of the prefix, e.g. for a second test run beside the first.
  rm -rf "$2" && cp -a "$WINEPREFIX" "$2"
  exit 0
fi
if [ "${1:-}" = --own-folders ]; then
  # Wine links the user's Desktop, Documents, Downloads... to the Unix home folder. A
  # program's Downloads (the installer folder goes there) stays inside the prefix instead,
  # apart from the home and from every other prefix.
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done
  exit 0
fi
if [ "${1:-}" = --server ]; then
  shift
  mkdir -p "$WINEPREFIX"  # a new prefix is filled in by the first program
  exec /usr/lib/wine/wineserver "$@"
fi
exec /usr/lib/wine/wine64 "$@"
