#!/usr/bin/env bash
# Installs what is missing, builds Dravin 8 and starts it. When Dravin 8 runs already, the file
# named on the command line goes to the running program, which comes to the front, and nothing
# else starts. On a machine without a sound card a JACK server with its dummy driver starts first,
# under a name of its own ($JACK_DEFAULT_SERVER when set, else one for this run), the program uses
# it, and exactly that server stops when the program ends. Without a display the program runs in
# a virtual display (Xvfb). DRAVIN8_SKIP_BUILD=1 starts the program as built (for its tests).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"

if [ "${DRAVIN8_SKIP_BUILD:-0}" != 1 ]; then
    bash "$root/scripts/install-deps.sh"
    bash "$root/scripts/build.sh" --target dravin8
fi

program="$build_dir/Dravin8"

# The running program takes the file; it needs no server or display of this run for that.
if DRAVIN8_HAND_OVER_ONLY=1 "$program" "$@"; then
    echo "Dravin 8 is running already: it has come to the front${1:+ and opens $*}."
    exit 0
fi

jack_state=""
stop_jack() {
    if [ -n "$jack_state" ]; then
        bash "$root/scripts/jack-server.sh" stop "$jack_state"
        rm -rf "$jack_state"
    fi
}
trap stop_jack EXIT

if ! ls /dev/snd/pcm* >/dev/null 2>&1; then
    export JACK_DEFAULT_SERVER="${JACK_DEFAULT_SERVER:-dravin8-run-$(id -u)-$$}"
    jack_state="$(mktemp -d "${TMPDIR:-/tmp}/dravin8-jack.XXXXXX")"
    bash "$root/scripts/jack-server.sh" start "$jack_state"
fi

if [ -n "${DISPLAY:-}" ]; then
    "$program" "$@"
else
    echo "No display: Dravin 8 runs in a virtual display (Xvfb). Press Ctrl-C to quit it."
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$program" "$@"
fi
