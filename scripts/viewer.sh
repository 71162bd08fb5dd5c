#!/usr/bin/env bash
# The main job: installs what is missing, builds the viewer (optimised) and the
# demo content, starts the local content server (server/) with it on loopback,
# runs the viewer pointed at it with the given arguments (e.g. `--frames 600`
# or `--data-dir /tmp/v360`) and stops the server when the viewer ends.
# Without a data folder, story or look-up of its own (`--data-dir`, `--story`,
# `--lookup-url`) it uses a data folder beside the build that holds the demo
# tour as a previous download from this server leaves it, and opens the tour.
# Given `--lookup-url URL` (another content server's client look-up), no local
# server is started.
#
# The server keeps its state in build/local-content (VIEWER_CONTENT_DIR
# overrides): its certificate, its request log and the ports it listens on,
# which the next run takes again when they are free, so the stories a run
# downloaded keep working addresses in the next.
# VIEWER_PREBUILT=DIR uses the viewer and demo content already built in DIR
# and installs and builds nothing, VIEWER_DEMO_DATA=DIR puts the tour's data
# folder there (the tests use both).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -n "${VIEWER_PREBUILT:-}" ]; then
  build="$VIEWER_PREBUILT"
else
  bash "$root/scripts/setup.sh"
  build="$root/build/release"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_TESTS=OFF -DVIEWER_BENCH=OFF >/dev/null
  cmake --build "$build" --target viewer360 demo_content
fi
viewer="$build/src/app/viewer360"
content="$build/demo-content"

own_data=0
for arg in "$@"; do
  case "$arg" in
    --lookup-url) exec "$viewer" "$@" ;;
    --data-dir|--story) own_data=1 ;;
  esac
done
demo=""
if [ "$own_data" -eq 0 ]; then
  demo="${VIEWER_DEMO_DATA:-$build/demo-data}"
  set -- --data-dir "$demo" --story demo-story "$@"
fi

state="${VIEWER_CONTENT_DIR:-$root/build/local-content}"
mkdir -p "$state"
ready="$state/ready.json"
rm -f "$ready"
python3 -u "$root/server/content_server.py" --standalone --work-dir "$state/certificate" --content "$content" \
  --port-file "$state/ports.json" --log-requests "$state/content-server.log" >"$ready" &
server=$!
stop_server() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
trap stop_server EXIT
for _ in $(seq 1 300); do
  [ -s "$ready" ] && break
  kill -0 "$server" 2>/dev/null || { echo "viewer.sh: the local content server did not start" >&2; exit 1; }
  sleep 0.1
done
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http_port"])' "$ready")"
base="http://127.0.0.1:$port/c/demo/"
echo "viewer.sh: local content server on http://127.0.0.1:$port/ (client demo, user demo, password demo360)"

# The tour as its download from this server leaves it; installed again only
# when the server's document no longer matches (a first run, a new port).
if [ -n "$demo" ]; then
  installed="$demo/Zarn360Data/Users/demo-story/Story.xml"
  served="$state/demo-story.xml"
  curl -sf -o "$served" "${base}api/storyXML/demo-story"
  if [ ! -f "$installed" ] || ! cmp -s "$installed" "$served"; then
    "$build/tools/demo_content/make_demo_content" install "$content" demo-story "$demo" "$base"
    echo "viewer.sh: the demo tour is in $demo"
  fi
fi
"$viewer" --lookup-url "http://127.0.0.1:$port/lookup/" --probe-url "http://127.0.0.1:$port/probe" "$@"
