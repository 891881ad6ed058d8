#!/usr/bin/env bash
# Starts or stops a JACK server with its dummy driver (48 kHz, 512 frames, 24 in, 2 out), which
# paces audio callbacks in real time on machines without a sound card. The server runs under a
# name of its own, so that it never joins or disturbs a server of another program or user (the
# one under JACK's default name included); its clients reach it with JACK_DEFAULT_SERVER set to
# that name.
#   jack-server.sh start STATE_DIR   start a server named $JACK_DEFAULT_SERVER when that is set,
#                                    else a name made from STATE_DIR; when a server of that name
#                                    already runs, it is used and never stopped by this script
#   jack-server.sh stop STATE_DIR    stop the server that start started for STATE_DIR, nothing else
set -euo pipefail

action="${1:?start or stop}"
mkdir -p "${2:?state folder}"
state_dir="$(cd "$2" && pwd)"
pid_file="$state_dir/jackd.pid"
name_file="$state_dir/jackd.name"
export JACK_NO_START_SERVER=1

default_name() {
    if [ -n "${JACK_DEFAULT_SERVER:-}" ]; then
        echo "$JACK_DEFAULT_SERVER"
    else
        echo "dravin8-$(id -u)-$(printf '%s' "$state_dir" | cksum | cut -d' ' -f1)"
    fi
}

server_running() {
    # jack_wait -c exits 0 either way; it prints "running" or "not running".
    [ "$(timeout 5 jack_wait -s "$1" -c 2>/dev/null)" = "running" ]
}

# True when the pid names a jackd serving that name (not a reused process id).
is_our_server() {
    local pid="$1" name="$2"
    [ -r "/proc/$pid/cmdline" ] || return 1
    local cmdline
    cmdline="$(tr '\0' ' ' <"/proc/$pid/cmdline")"
    [[ "$cmdline" == *jackd* && "$cmdline" == *" -n $name "* ]]
}

# True while a jackd of that name lives, serving or still shutting down.
name_in_use() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        [ -r "$cmdline" ] || continue
        # A process may end between the listing and the read: its file is then gone, quietly.
        [[ "$( { tr '\0' ' ' <"$cmdline"; } 2>/dev/null)" == *jackd*" -n $1 "* ]] && return 0
    done
    return 1
}

clean_stale_files() {
    # What a killed server of this name left behind; files of other servers stay.
    if ! server_running "$1"; then
        rm -f "/dev/shm/jack_$1_"* "/dev/shm/jack_sem."*"_$1_"* 2>/dev/null || true
    fi
}

case "$action" in
    start)
        name="$(default_name)"
        if server_running "$name"; then
            if [ -f "$pid_file" ] && is_our_server "$(cat "$pid_file")" "$name"; then
                echo "JACK server $name already started here (pid $(cat "$pid_file"))"
            else
                rm -f "$pid_file" "$name_file"
                echo "JACK server $name already running; using it (it is not ours to stop)"
            fi
            exit 0
        fi
        # A server of this name that a run ended a moment ago may still be shutting down.
        for _ in $(seq 1 100); do
            name_in_use "$name" || break
            sleep 0.1
        done
        clean_stale_files "$name"
        setsid jackd -n "$name" --no-realtime -d dummy -r 48000 -p 512 -C 24 -P 2 \
            >"$state_dir/jackd.log" 2>&1 </dev/null &
        echo $! >"$pid_file"
        echo "$name" >"$name_file"
        if ! timeout 15 jack_wait -s "$name" -w -t 10 >/dev/null 2>&1; then
            echo "JACK server $name did not start:"
            cat "$state_dir/jackd.log"
            exit 1
        fi
        echo "JACK server $name started (pid $(cat "$pid_file"))"
        ;;
    stop)
        if [ -f "$pid_file" ] && [ -f "$name_file" ]; then
            pid="$(cat "$pid_file")"
            name="$(cat "$name_file")"
            stopped=false
            if is_our_server "$pid" "$name"; then
                kill -TERM "$pid" 2>/dev/null || true
                for _ in $(seq 1 50); do
                    kill -0 "$pid" 2>/dev/null || break
                    sleep 0.1
                done
                if kill -0 "$pid" 2>/dev/null; then
                    kill -KILL "$pid" 2>/dev/null || true
                fi
                stopped=true
            fi
            rm -f "$pid_file" "$name_file"
            clean_stale_files "$name"
            # A start that failed left its files but no server: nothing was stopped.
            if [ "$stopped" = true ]; then
                echo "JACK server $name stopped"
            fi
        fi
        ;;
    *)
        echo "usage: $0 start|stop STATE_DIR" >&2
        exit 2
        ;;
esac
