#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: headless ones directly,
# window tests in real X servers (Xvfb), device tests against a JACK server with its dummy driver.
# TEST_JOBS sets how many tests run side by side (default: every core).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
jobs="${TEST_JOBS:-$(nproc)}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

export DRAVIN8_REQUIRE_DISPLAY=1
export JACK_NO_START_SERVER=1

# One X server per test job. Window tests take the keyboard focus and move the pointer, and
# processes drawing on one display would take them from each other: CTest hands each running
# test a display of its own (the resource "displays", read by tests/support/TestDisplay.h).
display_dir="$(mktemp -d "${TMPDIR:-/tmp}/dravin8-displays.XXXXXX")"
xvfb_pids=()

stop_displays() {
    for pid in "${xvfb_pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${xvfb_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$display_dir"
}
trap stop_displays EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for ((i = 0; i < jobs; ++i)); do
    # -displayfd: the server takes a free display number and writes it once it accepts clients.
    # -noreset: without it Xvfb resets whenever its last client leaves, and a test that
    # connects during that reset is cut off (SIGPIPE).
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        3>"$display_dir/display-$i" >"$display_dir/xvfb-$i.log" 2>&1 </dev/null &
    xvfb_pids+=("$!")
done

displays=()
for ((i = 0; i < jobs; ++i)); do
    # A loaded machine takes seconds to start a server; two minutes is far beyond that.
    for ((tenths = 0; tenths < 1200; ++tenths)); do
        [ -s "$display_dir/display-$i" ] && break
        if ! kill -0 "${xvfb_pids[$i]}" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    number="$(tr -dc '0-9' <"$display_dir/display-$i")"
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$display_dir/xvfb-$i.log" >&2
        exit 1
    fi
    displays+=("{\"id\": \"$number\", \"slots\": 1}")
done

resource_spec="$display_dir/resources.json"
(
    IFS=,
    echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"displays\": [${displays[*]}]}]}"
) >"$resource_spec"

# The tests that CTest gives no display (the scripted checks) share the one of xvfb-run.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" \
    --resource-spec-file "$resource_spec" "$@"
