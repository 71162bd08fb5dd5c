#!/usr/bin/env bash
# Two runs of the main job in a row (scripts/viewer.sh on a prebuilt viewer):
# the first installs the demo tour with its content server's address in the
# tour's document and opens it; the second finds its server on the same
# address, leaves the tour as it is, and while it runs the archive address
# that the first run's document names downloads.
# Usage: viewer_sh_two_runs_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VIEWER_PREBUILT="$build" VIEWER_CONTENT_DIR="$work/state" VIEWER_DEMO_DATA="$work/demo"
export VIEWER_LOG_LEVEL=debug ALSOFT_DRIVERS=null DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=
fail() { echo "FAIL: $*" >&2; exit 1; }
address_of() { grep -o 'local content server on http://127.0.0.1:[0-9]*/' "$1" | grep -o 'http://[^ ]*' || true; }

bash "$root/scripts/viewer.sh" --frames 30 --config-dir "$work/config" >"$work/first.log" 2>&1 || fail "the first run ended with $?"
first="$(address_of "$work/first.log")"
[ -n "$first" ] || fail "the first run names no server address"
grep -q "the demo tour is in" "$work/first.log" || fail "the first run did not install the tour"
grep -q "opening story demo-story" "$work/first.log" || fail "the first run did not open the tour"
document="$work/demo/Zarn360Data/Users/demo-story/Story.xml"
archive="$(grep -o '<zip_1080>[^<]*</zip_1080>' "$document" | sed -e 's/<[^>]*>//g')"
case "$archive" in "$first"*) ;; *) fail "the tour's archive address $archive is not on $first" ;; esac

bash "$root/scripts/viewer.sh" --frames 600 --config-dir "$work/config" >"$work/second.log" 2>&1 &
second_run=$!
fetched=""
for _ in $(seq 1 300); do
  if [ -n "$(address_of "$work/second.log")" ]; then
    curl -sf -o "$work/archive.zip" "$archive" && fetched=yes
    break
  fi
  sleep 0.1
done
wait "$second_run" || fail "the second run ended with $?"
second="$(address_of "$work/second.log")"
[ "$second" = "$first" ] || fail "the second run's server is on $second, the first's was on $first"
[ -n "$fetched" ] || fail "the archive the first run's document names did not download during the second"
cmp -s "$work/archive.zip" "$build/demo-content/stories/demo-story/demo-story_1080.zip" || fail "the archive differs"
grep -q "the demo tour is in" "$work/second.log" && fail "the second run installed the tour again"
grep -q "opening story demo-story" "$work/second.log" || fail "the second run did not open the tour"
echo "two runs, one address: $first"
