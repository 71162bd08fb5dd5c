#!/usr/bin/env bash
# The main job: installs what is missing, builds the viewer (optimised) and runs
# it with the given arguments, e.g. `--frames 600` or `--data-dir /tmp/v360`.
# Without arguments it plays the demo story (made once by tools/demo_story in
# the build folder's demo-data) until the lobby can choose a story.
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
  exec "$build/src/app/viewer360" --data-dir "$demo" --story demo-story
fi
exec "$build/src/app/viewer360" "$@"
