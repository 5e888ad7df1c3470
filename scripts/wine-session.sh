#!/bin/sh
# Runs a command (e.g. ctest in the Windows build folder) with one Wine session around it:
# the prefix's server kept running and Wine's own services started once, detached from
# the command's output, instead of once per Windows program (seconds each). Start it
# inside the display the programs are to use:
#   xvfb-run -a scripts/wine-session.sh ctest --output-on-failure
# The prefix is wine-run.sh's. Exits with the command's status; Wine ends with it.
set -u
wine=$(dirname "$0")/wine-run.sh
"$wine" --server -k 2>/dev/null
"$wine" --server -p || exit 1
"$wine" wineboot </dev/null >/dev/null 2>&1
# Tests write into the user's Downloads: never into the home folder of the machine.
"$wine" --own-folders
# Xvfb has no window manager: Wine would wait for one, up to two seconds each time it
# hides a window, unless told that none manages its windows.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
status=0
"$@" || status=$?
"$wine" --server -k
exit "$status"
