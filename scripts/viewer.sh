#!/usr/bin/env bash
# The main job: installs what is missing, builds the viewer (optimised), starts
# the local content server with the demo content on loopback, runs the viewer
# pointed at it with the given arguments (e.g. `--frames 600` or `--data-dir
# /tmp/v360`) and stops the server when the viewer ends. Without arguments it
# uses a data folder beside the build that holds the demo story, as a previous
# download would, and opens it. Given `--lookup-url URL` (another content
# server's client look-up), no local server is started.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_TESTS=OFF -DVIEWER_BENCH=OFF >/dev/null
cmake --build "$build" --target viewer360 make_demo_story

if [ "$#" -eq 0 ]; then
  demo="$build/demo-data"
  if [ ! -f "$demo/Zarn360Data/Users/demo-story/Story.xml" ]; then
    "$build/tools/demo_story/make_demo_story" "$demo" >/dev/null
  fi
  set -- --data-dir "$demo" --story demo-story
fi

for arg in "$@"; do
  if [ "$arg" = "--lookup-url" ]; then
    exec "$build/src/app/viewer360" "$@"
  fi
done

# The local content server: demo content and its certificate live beside the
# build; its request log goes to content-server.log there.
state="${VIEWER_CONTENT_DIR:-$root/build/local-content}"
mkdir -p "$state"
ready="$state/ready.json"
rm -f "$ready"
python3 -u "$root/tests/support/content_server/content_server.py" --standalone \
  --work-dir "$state/certificate" --content "$state/content" --demo \
  --log-requests "$state/content-server.log" >"$ready" &
server=$!
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
trap stop_server EXIT
for _ in $(seq 1 300); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || { echo "viewer.sh: the local content server did not start" >&2; exit 1; }
  sleep 0.1
done
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http_port"])' "$ready")"
echo "viewer.sh: local content server on http://127.0.0.1:$port/ (client demo, user demo, password demo360)"
"$build/src/app/viewer360" --lookup-url "http://127.0.0.1:$port/lookup/" --probe-url "http://127.0.0.1:$port/probe" "$@"
