#!/usr/bin/env bash
# Builds the Debian package with a test CA and a loopback policy address and checks it:
# lintian reports no error (scripts/package.sh fails otherwise), the package holds exactly
# the expected files with the expected owners and modes, its control fields, desktop entry
# and icons are right, the programs are stripped and keep RUNPATH $ORIGIN, and the
# launcher unpacked from it finds libLogger.so and the CA file beside itself: started
# under Xvfb beside an installed tool, it completes a TLS exchange with a local policy
# server that only the packaged CA vouches for, and logs.
# Build folder: ./build-package-check (or $ZENTRIVO_PACKAGE_CHECK_BUILD_DIR); policy port:
# $ZENTRIVO_TEST_PACKAGE_POLICY_PORT (default 24616). Extra arguments go to the configure.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${ZENTRIVO_PACKAGE_CHECK_BUILD_DIR:-$root/build-package-check}
port=${ZENTRIVO_TEST_PACKAGE_POLICY_PORT:-24616}
python=/usr/bin/python3
work=$(mktemp -d)
server_pid="" launcher_pid=""
cleanup() {
  # The launcher, its Xvfb and xvfb-run form a session of their own: all of it ends.
  [ -n "$launcher_pid" ] && kill -- "-$launcher_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "package check FAILED: $*" >&2; exit 1; }

"$root/tools/policy_server/make_test_certs.sh" "$work/certs" >/dev/null 2>&1 \
  || fail "cannot make the test certificates"

deb=$(ZENTRIVO_PACKAGE_BUILD_DIR=$build "$root/scripts/package.sh" \
        -DZENTRIVO_CA_FILES="$work/certs/ca.crt" \
        -DZENTRIVO_POLICY_URL="https://localhost:$port/channel/policy" "$@" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh printed no package path"
echo "package: $deb"

# ---- contents: exactly these entries, owned by root, with these modes
version=$(sed -n 's/^project(ZentrivoLauncher VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
expected="drwxr-xr-x ./opt/
drwxr-xr-x ./opt/zentrivo-launcher/
-rw-r--r-- ./opt/zentrivo-launcher/ca.crt
-rw-r--r-- ./opt/zentrivo-launcher/libLogger.so
-rwxr-xr-x ./opt/zentrivo-launcher/zentrivo-launcher
drwxr-xr-x ./usr/
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/applications/
-rw-r--r-- ./usr/share/applications/zentrivo-launcher.desktop
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/zentrivo-launcher/
-rw-r--r-- ./usr/share/doc/zentrivo-launcher/changelog.gz
-rw-r--r-- ./usr/share/doc/zentrivo-launcher/copyright
drwxr-xr-x ./usr/share/icons/
drwxr-xr-x ./usr/share/icons/hicolor/
drwxr-xr-x ./usr/share/icons/hicolor/128x128/
drwxr-xr-x ./usr/share/icons/hicolor/128x128/apps/
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/zentrivo-launcher.png
drwxr-xr-x ./usr/share/icons/hicolor/256x256/
drwxr-xr-x ./usr/share/icons/hicolor/256x256/apps/
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/zentrivo-launcher.png
drwxr-xr-x ./usr/share/icons/hicolor/48x48/
drwxr-xr-x ./usr/share/icons/hicolor/48x48/apps/
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/zentrivo-launcher.png
drwxr-xr-x ./usr/share/lintian/
drwxr-xr-x ./usr/share/lintian/overrides/
-rw-r--r-- ./usr/share/lintian/overrides/zentrivo-launcher"
actual=$(dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sort -k2)
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$actual" = "$(sort -k2 <<<"$expected")" ] \
  || fail "file list differs:"$'\n'"$(diff <(sort -k2 <<<"$expected") <(echo "$actual"))"
[ "$owners" = "root/root" ] || fail "owners other than root/root: $owners"

# ---- control fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zentrivo-launcher ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), project $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
for needed in libwxgtk3.2 libssl3 libcurl4 libjsoncpp; do
  grep -q "$needed" <<<"$(field Depends)" || fail "Depends lacks $needed: $(field Depends)"
done

# ---- unpacked files
tree=$work/root
dpkg-deb -x "$deb" "$tree"
folder=$tree/opt/zentrivo-launcher
desktop=$tree/usr/share/applications/zentrivo-launcher.desktop
grep -qx "Name=Zentrivo Launcher" "$desktop" || fail "desktop Name"
grep -qx "Exec=/opt/zentrivo-launcher/zentrivo-launcher" "$desktop" || fail "desktop Exec"
grep -qx "Icon=zentrivo-launcher" "$desktop" || fail "desktop Icon"
for size in 48 128 256; do
  png=$tree/usr/share/icons/hicolor/${size}x${size}/apps/zentrivo-launcher.png
  got=$("$python" -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); print(i.format, *i.size)' "$png")
  [ "$got" = "PNG $size $size" ] || fail "icon ${size}x${size} is $got"
done
zcat "$tree/usr/share/doc/zentrivo-launcher/changelog.gz" | head -n 1 | grep -q "($version)" \
  || fail "changelog does not start with version $version"
for binary in "$folder/zentrivo-launcher" "$folder/libLogger.so"; do
  readelf -S "$binary" | grep -q '\.symtab' && fail "$binary is not stripped"
done
readelf -d "$folder/zentrivo-launcher" | grep -q 'RUNPATH.*\[\$ORIGIN\]' || fail "RUNPATH lost"
cmp -s "$folder/ca.crt" "$work/certs/ca.crt" || fail "packaged CA file differs"

# ---- the unpacked launcher against a local policy server
sandbox=$work/sandbox
mkdir -p "$sandbox"/{state,config,xdg,Downloads,ProgramFilesX86,registry,runtime}
chmod 700 "$sandbox/runtime"
echo 'PRETTY_NAME="Package Check Linux"' >"$sandbox/os-release"
# An installed tool without a version resource: the launcher asks the policy server for
# the current version at start, and logs that the installed one has none.
mkdir -p "$sandbox/ProgramFilesX86/Orvanta/Orvanta Zentrivo"
echo "not a program" >"$sandbox/ProgramFilesX86/Orvanta/Orvanta Zentrivo/OrvantaZentrivo.exe"
record=$sandbox/requests.jsonl
"$python" "$root/tools/policy_server/policy_server.py" --port "$port" \
  --cert "$work/certs/localhost.crt" --key "$work/certs/localhost.key" \
  --cmake-cache "$build/CMakeCache.txt" --version 2.0.0 \
  --url "https://localhost:1/Installer.zip" --hash "AAAA" --record "$record" \
  >"$sandbox/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 50); do grep -q "^PORT" "$sandbox/server.out" && break; sleep 0.1; done
grep -q "^PORT" "$sandbox/server.out" || fail "policy server did not start: $(cat "$sandbox/server.out")"

log=$sandbox/launcher.log
setsid env -i PATH=/usr/bin:/bin HOME="$sandbox" LANG=C.UTF-8 \
  ZENTRIVO_LOG_FILE="$log" XDG_STATE_HOME="$sandbox/state" XDG_CONFIG_HOME="$sandbox/config" \
  XDG_CONFIG_DIRS="$sandbox/xdg" XDG_DOWNLOAD_DIR="$sandbox/Downloads" \
  XDG_RUNTIME_DIR="$sandbox/runtime" ZENTRIVO_PROGRAM_FILES_X86="$sandbox/ProgramFilesX86" \
  ZENTRIVO_REGISTRY_ROOT="$sandbox/registry" ZENTRIVO_OS_RELEASE="$sandbox/os-release" \
  xvfb-run -a -s "-screen 0 1280x1024x24" "$folder/zentrivo-launcher" \
  >"$sandbox/launcher.out" 2>&1 &
launcher_pid=$!
for _ in $(seq 300); do [ -s "$record" ] && [ -s "$log" ] && grep -q "Resp:" "$sandbox/launcher.out" && break; sleep 0.1; done
[ -s "$log" ] || fail "the unpacked launcher wrote no log: libLogger.so not found beside it?"
[ -s "$record" ] || fail "the policy server got no request: $(tail -n 5 "$log")"
grep -q "Resp:" "$sandbox/launcher.out" \
  || fail "the launcher accepted no reply: $(tail -n 5 "$log")"
echo "package check passed: $(wc -l <"$log") log lines, $(wc -l <"$record") policy request(s)"
