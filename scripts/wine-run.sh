#!/bin/sh
# Runs a Windows program of the x86_64 build under wine64: the test programs' emulator
# (CMAKE_CROSSCOMPILING_EMULATOR). The Wine prefix is $ZENTRIVO_WINEPREFIX, else the one in
# the Windows dependency cache; Wine creates it at the first run (about two minutes).
# The plain `wine` command would pick the 32-bit loader, which these machines cannot run.
set -eu
cache=${ZENTRIVO_WINDOWS_DEPS_CACHE:-$HOME/.cache/zentrivo-windows-deps}
WINEPREFIX=${ZENTRIVO_WINEPREFIX:-$cache/wineprefix}
# No debug chatter, and no prompts to install Mono or Gecko.
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
exec /usr/lib/wine/wine64 "$@"
