#!/usr/bin/env bash
# The main job: installs what is missing, builds the viewer (optimised) and runs
# it with the given arguments, e.g. `--frames 600` or `--data-dir /tmp/v360`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIEWER_TESTS=OFF -DVIEWER_BENCH=OFF >/dev/null
cmake --build "$build" --target viewer360
exec "$build/src/app/viewer360" "$@"
