#!/usr/bin/env bash
# The demo: sets up and builds, packs the demo content (examples/demo) twice — version 1.0.0 as
# shipped with the application, 1.0.1 as published on an update server — signs the update, serves
# it with nginx on a free loopback port, and boots the game headless against it. The first boot
# finds the update, downloads, verifies and applies it behind the startup cover, then runs the
# updated scripts; a second boot finds nothing new. Everything lands in build/demo/.
# Extra arguments go to both qzgame runs (see build/release/apps/qzgame --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
bin="$root/build/release/apps"
work="$root/build/demo"
rm -rf "$work/src1" "$work/src2" "$work/v1" "$work/v2" "$work/server" "$work/save" "$work/nginx"
mkdir -p "$work"

# A signing key of this checkout's own, made once; the public half goes into the content.
if [ ! -f "$work/keys/private.pem" ]; then "$bin/qzpack" keygen "$work/keys" >/dev/null; fi

# A free loopback port for the update server.
port=""
for candidate in $(seq 18080 18180); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; break; fi
done
[ -n "$port" ] || { echo "demo: no free loopback port in 18080-18180" >&2; exit 1; }
url="http://127.0.0.1:$port"

# Version 1.0.0: the demo content with this machine's update server and key.
cp -r examples/demo "$work/src1"
public_key="$(awk '{printf "%s\\n", $0}' "$work/keys/public.pem")"
printf '{\n  "HotUpdateUrl": "%s",\n  "HotUpdatePublicKey": "%s",\n  "AllowUnsignedHotUpdate": false\n}\n' \
  "$url" "$public_key" > "$work/src1/PreConfig/PreConfig.json"
# Version 1.0.1: the same with a changed script, published as an update.
cp -r "$work/src1" "$work/src2"
sed -i 's/"version": "1.0.0"/"version": "1.0.1"/' "$work/src2/qzpack.json"
sed -i 's/Greeting.edition = "as shipped (1.0.0)"/Greeting.edition = "updated (1.0.1)"/' "$work/src2/Lua/Demo/Greeting.lua"

"$bin/qzpack" build --quiet "$work/src1" "$work/v1"
"$bin/qzpack" build --quiet "$work/src2" "$work/v2"
"$bin/qzpack" update "$work/v1" "$work/v2" "$work/server" --platform LinuxPlayer --key "$work/keys/private.pem"

# nginx in the foreground of its own process, stopped when this script ends.
mkdir -p "$work/nginx/tmp"
cat > "$work/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$port;
    root $work/server;
  }
}
EOF
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
  sleep 0.05
done
echo "demo: update server on $url serving $work/server"

echo "demo: first boot (finds and applies the update)"
"$bin/qzgame" --data "$work/v1" --save "$work/save" --hot-update-url "$url" --after-boot 1.5 --seconds 60 "$@"
echo "demo: second boot (nothing new)"
"$bin/qzgame" --data "$work/v1" --save "$work/save" --hot-update-url "$url" --after-boot 1.5 --seconds 60 "$@"
