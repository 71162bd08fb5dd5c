#!/usr/bin/env bash
# What a user reads on the terminal when the viewer plays a story at the
# default log level: warnings and errors only, each once, nothing the sound
# libraries print themselves (this machine may have no sound device).
# Usage: viewer_quiet_terminal_test.sh VIEWER ARGS...
set -u
# A sanitizer build's leak report of the suppressions it used is not the viewer's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
output="$(env -u VIEWER_LOG_LEVEL -u ALSOFT_DRIVERS -u ALSOFT_LOGLEVEL "$@" 2>&1)"
status=$?
fail() { echo "FAIL: $1"; printf '%s\n' "$output"; exit 1; }
[ "$status" -eq 0 ] || fail "the viewer ended with $status"
stray="$(printf '%s\n' "$output" | grep -v -e '^$' -e '^warning: ' -e '^error: ' || true)"
[ -z "$stray" ] || fail "lines that are neither warnings nor errors: $stray"
repeated="$(printf '%s\n' "$output" | grep -v '^$' | sort | uniq -d)"
[ -z "$repeated" ] || fail "lines written more than once: $repeated"
echo "the terminal held $(printf '%s\n' "$output" | grep -c -v '^$') lines"
