#!/usr/bin/env bash
# Runs the editor tests in a Debug build, where JUCE's leak detector reports at exit every
# object of the program's classes still alive: the editor must leave nothing behind, whatever
# windows and overlays were open when it went. Fails on any reported leak or failed test.
# DEBUG_BUILD_DIR (default: build-debug) holds the Debug build. It is built for this check alone,
# as cheaply as it can be: without optimisation or debug information, and only the editor tests
# with what they link (no benchmarks, no test plug-ins).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
debug_dir="${DEBUG_BUILD_DIR:-$root/build-debug}"

source "$root/scripts/ccache-launcher.sh"

cmake -S "$root" -B "$debug_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DDRAVIN8_BUILD_BENCHMARKS=OFF -DDRAVIN8_BUILD_TEST_PLUGINS=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$debug_dir" --target dravin8_tests_editor

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

status=0
"$debug_dir/tests/dravin8_tests_editor" "$@" >"$log" 2>&1 || status=$?
cat "$log"

if grep -q "Leaked objects detected" "$log"; then
    echo "check-editor-leaks: the editor tests leaked objects" >&2
    exit 1
fi
exit "$status"
