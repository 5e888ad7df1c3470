#!/usr/bin/env bash
# Measures the installer download, the hash check and the extraction against the
# standard tools and prints the figures side by side:
#   download of a 1 GiB file from nginx on loopback: FetchToFile against curl -o
#   hash of that file: ValidateHash against openssl dgst -sha256 and sha256sum
#   extraction of a ZIP of about 1 GiB of mixed files: ExtractZipFiles against unzip and
#   bsdtar (libarchive)
# with the peak memory (maximum resident set) of each, and the same for a 64 MiB file to
# show that memory does not grow with the size. Each timing is the best of $RUNS runs.
# Needs about 6 GiB of free disk in $BENCH_DIR (default: a folder under /tmp).
# TASKS=download,hash,extract (the default) picks what is measured, e.g. TASKS=extract.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENTRIVO_BUILD_DIR:-$root/build}
RUNS=${RUNS:-5}
TASKS=${TASKS:-download,hash,extract}
wanted() { [[ ",$TASKS," == *",$1,"* ]]; }

source "$root/bench/bench_common.sh"
install_bench_tools

bench_build bench_fetch bench_hash bench_unzip
bin=$build/bench

bench_workdir bench
chmod 755 "$work"  # nginx's workers run as another user
export ZENTRIVO_LOG_FILE=$work/bench.log

echo "preparing files in $work ..."
mkdir -p "$work/www" "$work/out"
if wanted download || wanted hash; then head -c 1G /dev/urandom > "$work/www/big.zip"; fi
head -c 64M /dev/urandom > "$work/www/small.zip"

if wanted download; then
  start_nginx "$work"
  port=$nginx_port
  served=
  for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/small.zip" && served=yes && break
    sleep 0.1
  done
  if [ -z "$served" ]; then
    echo "nginx does not serve the files:" >&2
    cat "$work/nginx-error.log" >&2
    exit 1
  fi
fi

# measure <label> <command...>: one run; keeps the best elapsed seconds and the largest
# peak resident set (KiB) per label. The rounds below alternate ours and the tool's so
# that a busy moment of the machine does not favour either.
declare -A seconds rss
measure() {
  local label=$1
  shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  sync
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null
  read -r elapsed kib < "$work/time.txt"
  local best=${seconds[$label]:-}
  if [ -z "$best" ] || awk "BEGIN{exit !($elapsed < $best)}"; then seconds[$label]=$elapsed; fi
  [ "$kib" -gt "${rss[$label]:-0}" ] && rss[$label]=$kib
  return 0
}

if wanted download; then
  url=http://127.0.0.1:$port
  for _ in $(seq "$RUNS"); do
    measure fetch-big "$bin/bench_fetch" "$url/big.zip" "$work/out/big.zip"
    cmp -s "$work/www/big.zip" "$work/out/big.zip" || { echo "the download differs" >&2; exit 1; }
    measure curl-big curl -sS -o "$work/out/big.zip" "$url/big.zip"
    measure fetch-small "$bin/bench_fetch" "$url/small.zip" "$work/out/small.zip"
    measure curl-small curl -sS -o "$work/out/small.zip" "$url/small.zip"
  done
fi

if wanted hash; then
  digest=$(openssl dgst -sha256 -r "$work/www/big.zip" | cut -d' ' -f1)
  small_digest=$(openssl dgst -sha256 -r "$work/www/small.zip" | cut -d' ' -f1)
  for _ in $(seq "$RUNS"); do
    measure hash-big "$bin/bench_hash" "$work/www/big.zip" "$digest"
    measure openssl-big openssl dgst -sha256 "$work/www/big.zip"
    measure sha256sum-big sha256sum "$work/www/big.zip"
    measure hash-small "$bin/bench_hash" "$work/www/small.zip" "$small_digest"
  done
fi

if wanted extract; then
  echo "making the mixed archive ..."
  src=$work/src
  mkdir -p "$src/bin" "$src/docs" "$src/data"
  cp "$work/www/small.zip" "$src/bin/payload.bin"                 # incompressible
  head -c 192M /dev/urandom > "$src/bin/setup.exe"
  head -c 384M /dev/urandom | base64 > "$src/data/tables.txt"        # text, compresses
  for i in $(seq 1 2000); do head -c 65536 /dev/urandom | od -An -tx1 > "$src/docs/page$i.txt"; done
  rm -f "$work/www/big.zip"
  (cd "$src" && zip -q -r -1 "$work/mixed.zip" .)
  rm -rf "$src"
  mixed_bytes=$(unzip -Zt "$work/mixed.zip" | awk '{print $3}')
  for _ in $(seq "$RUNS"); do
    measure unzip-ours "$bin/bench_unzip" "$work/mixed.zip" "$work/out"
    [ "$(du -sb "$work/out" | cut -f1)" -ge "$mixed_bytes" ] || { echo "extraction incomplete" >&2; exit 1; }
    measure unzip-tool unzip -q -o "$work/mixed.zip" -d "$work/out"
    measure bsdtar-tool bsdtar -xf "$work/mixed.zip" -C "$work/out"
  done
fi

mib() { awk "BEGIN{printf \"%.0f\", $1 / 1048576}"; }
rate() { awk "BEGIN{printf \"%.0f\", $1 / 1048576 / $2}"; }
ratio() { awk "BEGIN{printf \"%.2f\", $2 / $1}"; }
row() {  # row <task> <ours> <tool> <bytes> <target>
  printf "%-34s %8s s %7s MiB/s | %-16s %8s s %7s MiB/s | %5s x (target %s) | peak %6s / %6s KiB\n" \
    "$1" "${seconds[$2]}" "$(rate "$4" "${seconds[$2]}")" "$3" "${seconds[$3]}" \
    "$(rate "$4" "${seconds[$3]}")" "$(ratio "${seconds[$2]}" "${seconds[$3]}")" "$5" \
    "${rss[$2]}" "${rss[$3]}"
}
big=$((1 << 30))
echo
echo "task (ours)                         time      rate      | tool             time      rate      | ratio ours/tool      | peak memory ours / tool"
if wanted download; then row "download 1 GiB (FetchToFile)" fetch-big curl-big $big 0.9; fi
if wanted hash; then
  row "hash 1 GiB (ValidateHash)" hash-big openssl-big $big 0.9
  row "hash 1 GiB (ValidateHash)" hash-big sha256sum-big $big -
fi
if wanted extract; then
  row "extract $(mib "$mixed_bytes") MiB (ExtractZipFiles)" unzip-ours unzip-tool "$mixed_bytes" 0.8
  row "extract $(mib "$mixed_bytes") MiB (ExtractZipFiles)" unzip-ours bsdtar-tool "$mixed_bytes" 1.0
fi
echo
wanted download && echo "peak memory by file size (KiB): download 64 MiB ${rss[fetch-small]}, 1 GiB ${rss[fetch-big]}"
wanted hash && echo "peak memory by file size (KiB): hash 64 MiB ${rss[hash-small]}, 1 GiB ${rss[hash-big]}"
exit 0
