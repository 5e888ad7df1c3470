#!/bin/sh
# Runs the screen-reader peer against the probe given as $1, on a session bus of its own
# (on which the peer has the accessibility bus started). Exit 77 (skipped) with a one-line reason
# when something it needs is missing.
set -eu
probe=$1
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ -n "${DISPLAY:-}" ] || skip "no X display (run inside xvfb-run)"
command -v dbus-run-session >/dev/null 2>&1 || skip "dbus-run-session missing (package dbus-daemon)"
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi-bus-launcher missing (package at-spi2-core)"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "pyatspi missing (package python3-pyatspi)"

# The toolkit loads its accessibility bridge unless told not to.
unset NO_AT_BRIDGE
exec dbus-run-session -- /usr/bin/python3 -u "$here/screen_reader_peer.py" "$probe"
