#!/bin/sh
# The demo installer (packed as Setup.exe beside the demo tool, OrvantaZentrivo.payload): installs the tool into
# the Program Files folder of the demo. It refuses to run without that folder set, so it
# never writes outside the demo.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
target="${ZENTRIVO_PROGRAM_FILES_X86:?the demo sets ZENTRIVO_PROGRAM_FILES_X86}/Orvanta/Orvanta Zentrivo"
mkdir -p "$target"
cp "$here/OrvantaZentrivo.payload" "$target/OrvantaZentrivo.exe.new"
mv "$target/OrvantaZentrivo.exe.new" "$target/OrvantaZentrivo.exe"
echo "$(date '+%F %T') installed $(cat "$here/version.txt") into $target" \
  >> "${ZENTRIVO_DEMO_DIR:-$here}/installer.log"
