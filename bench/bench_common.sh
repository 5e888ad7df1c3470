# Sourced by the bench scripts.

# bench_workdir NAME: sets work to a fresh folder under $BENCH_DIR (default /tmp). At exit
# the background jobs listed in bench_jobs are stopped and the folder is removed.
bench_jobs=()
bench_workdir() {
  work=$(mktemp -d "${BENCH_DIR:-/tmp}/zentrivo-$1.XXXXXX")
  trap bench_cleanup EXIT
}
bench_cleanup() {
  local pid
  for pid in "${bench_jobs[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# bench_build TARGET...: configures $build from $root and builds the targets named.
bench_build() {
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" --parallel 2 --target "$@" >/dev/null
}

# Installs GNU time (peak resident set of a whole run) when missing.
install_gnu_time() {
  [ -x /usr/bin/time ] || DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null
}

# Installs the tools of the benches only (not needed by the tests) when missing.
install_bench_tools() {
  local need=()
  command -v nginx >/dev/null || need+=(nginx-light)
  command -v bsdtar >/dev/null || need+=(libarchive-tools)
  [ -x /usr/bin/time ] || need+=(time)
  if [ ${#need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
  fi
}

# start_nginx WORK: starts nginx in the foreground of a background job on a free loopback
# port, serving WORK/www and keeping its files in WORK; sets nginx_port and nginx_pid.
start_nginx() {
  local work=$1
  nginx_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/tmp-body;
  proxy_temp_path $work/tmp-proxy;
  fastcgi_temp_path $work/tmp-fastcgi;
  uwsgi_temp_path $work/tmp-uwsgi;
  scgi_temp_path $work/tmp-scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
  nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  bench_jobs+=("$nginx_pid")
}

# start_policy_server PORT URL HASH: the demo's policy server on loopback (certificates in
# $work/certs), announcing version 1.0.0 at URL with HASH; waits until it listens.
start_policy_server() {
  /usr/bin/python3 "$root/tools/policy_server/policy_server.py" --cert "$work/certs/localhost.crt" \
    --key "$work/certs/localhost.key" --port "$1" --port-file "$work/policy-port" \
    --version 1.0.0 --url "$2" --hash "$3" --cmake-cache "$build/CMakeCache.txt" \
    > "$work/policy-server.out" 2>&1 &
  bench_jobs+=($!)
  for _ in $(seq 100); do [ -s "$work/policy-port" ] && break; sleep 0.1; done
  [ -s "$work/policy-port" ] || { echo "the policy server did not start on port $1" >&2; exit 1; }
}

# launcher_locations: every location of a launcher run in the work folder, a one-launcher
# lock of its own included (a launcher elsewhere of the same user does not count); nothing
# is installed there.
launcher_locations() {
  export ZENTRIVO_LOG_FILE=$work/launcher.log
  export ZENTRIVO_PROGRAM_FILES_X86=$work/ProgramFilesX86 ZENTRIVO_REGISTRY_ROOT=$work/registry
  export XDG_DOWNLOAD_DIR=$work/Downloads XDG_CONFIG_DIRS=$work/xdg XDG_CONFIG_HOME=$work/config
  export XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
  mkdir -m 700 -p "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
}
