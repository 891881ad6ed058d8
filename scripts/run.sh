#!/usr/bin/env bash
# Installs what is missing, builds Dravin 8 from the current sources and starts it. When Dravin 8
# runs already, the file named on the command line goes to the running program, which comes to
# the front, and nothing else starts. On a machine without a sound card a JACK server with its
# dummy driver starts first, under a name of its own ($JACK_DEFAULT_SERVER when set, else one for
# this run), the program uses it, and exactly that server stops when the program ends. Without a
# display the program runs in a virtual display (Xvfb). DRAVIN8_SKIP_BUILD=1 starts the program
# as built (for its tests).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

program="$build_dir/Dravin8"

# Always the current sources, a running program or not (a build with nothing to do is quick): a
# program built before the hand-over-only mode would start whole when asked below. The linker
# writes a new file, so a running program keeps the executable it started from.
if [ "${DRAVIN8_SKIP_BUILD:-0}" != 1 ]; then
    bash "$root/scripts/install-deps.sh"
    bash "$root/scripts/build.sh" --target dravin8
fi

# A running program takes the file; it needs no server or display of this run for that. Only
# "nobody is listening" starts a program here: one that took the file without confirming it in
# time (stopped or busy) still runs and has it, and a second program would open it again.
no_instance_running=3
hand_over_not_confirmed=4
hand_over_status=0
DRAVIN8_HAND_OVER_ONLY=1 "$program" "$@" || hand_over_status=$?
case "$hand_over_status" in
    0)
        echo "Dravin 8 is running already: it has come to the front${1:+ and opens $*}."
        exit 0
        ;;
    "$hand_over_not_confirmed")
        echo "Dravin 8 is running already but did not confirm the hand-over in time (it may be stopped or" \
            "busy): no second program started."
        exit 0
        ;;
    "$no_instance_running") ;;
    *)
        echo "Could not ask whether Dravin 8 runs already ($program ended with status $hand_over_status):" \
            "no program started." >&2
        exit "$hand_over_status"
        ;;
esac

jack_state=""
xvfb_pid=""
stop_servers() {
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        rm -f "$display_file"
    fi
    if [ -n "$jack_state" ]; then
        bash "$root/scripts/jack-server.sh" stop "$jack_state"
        rm -rf "$jack_state"
    fi
}
trap stop_servers EXIT

if ! ls /dev/snd/pcm* >/dev/null 2>&1; then
    export JACK_DEFAULT_SERVER="${JACK_DEFAULT_SERVER:-dravin8-run-$(id -u)-$$}"
    jack_state="$(mktemp -d "${TMPDIR:-/tmp}/dravin8-jack.XXXXXX")"
    bash "$root/scripts/jack-server.sh" start "$jack_state"
fi

if [ -z "${DISPLAY:-}" ]; then
    echo "No display: Dravin 8 runs in a virtual display (Xvfb). Press Ctrl-C to quit it."
    # -displayfd: the server takes a free display number and writes it once it accepts clients.
    display_file="$(mktemp "${TMPDIR:-/tmp}/dravin8-display.XXXXXX")"
    # In a session of its own, so that Ctrl-C reaches the program and not the display it draws on.
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
        3>"$display_file" >/dev/null 2>&1 </dev/null &
    xvfb_pid=$!
    for ((tenths = 0; tenths < 1200; ++tenths)); do
        if [ -s "$display_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    export DISPLAY=":$(tr -dc '0-9' <"$display_file")"
fi

# The program runs as a child this script waits for: Ctrl-C, a TERM or a hangup of the script
# reaches it as the same signal, on which it quits as its close button does with nobody to ask
# (unsaved changes go to the recovery copy), and the servers stop only once it has.
program_pid=""
pass_on() {
    if [ -n "$program_pid" ]; then
        kill -"$1" "$program_pid" 2>/dev/null || true
    else
        exit "$2"
    fi
}
trap 'pass_on INT 130' INT
trap 'pass_on TERM 143' TERM
trap 'pass_on HUP 129' HUP
"$program" "$@" &
program_pid=$!

while kill -0 "$program_pid" 2>/dev/null; do
    # A signal ends the wait early; the loop waits again for the program's end.
    wait "$program_pid" || true
done
# Bash keeps the status of the child it has collected, even one that ended before the loop.
wait "$program_pid" && status=0 || status=$?
exit "$status"
