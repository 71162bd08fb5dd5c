#!/usr/bin/env bash
# The test job: installs what is missing, builds everything (tests, benchmarks)
# with AddressSanitizer, UndefinedBehaviorSanitizer and warnings as errors, and
# runs the whole suite with CTest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVIEWER_SANITIZE=ON -DVIEWER_WERROR=ON -DVIEWER_TESTS=ON -DVIEWER_BENCH=ON >/dev/null
cmake --build "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export VIEWER_LOG_LEVEL="${VIEWER_LOG_LEVEL:-warning}"
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
