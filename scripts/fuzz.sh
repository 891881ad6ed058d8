#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, the address and undefined-behaviour sanitizers and
# coverage instrumentation in build-fuzz/, writes their seeds from files the program makes
# itself, and runs each target for a while. Not part of the test command.
#
#   bash scripts/fuzz.sh [seconds per target (600)] [target ...]
#
# Targets: reel_folder state_blob archive_import user_files audio_import audio_readers (all by
# default). The inputs in fuzz/regressions/<target> (faults found before) join each corpus.
# FUZZ_JOBS (2) targets run at once, one process each. Corpora grow in build-fuzz/corpus/<target>;
# crashes, hangs (no result within FUZZ_TIMEOUT seconds, 10 by default), allocations over
# 1024 MB and leaks are written to build-fuzz/findings/<target>, each run's log to
# build-fuzz/logs/<target>.log; the last lines give each target's inputs per second, coverage and
# findings. A target stops at its first finding; with FUZZ_KEEP_GOING=1 it
# runs in a child process that is started again after each finding (libFuzzer's fork mode, one
# worker), so that one run collects several. The script fails when any target found something.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(reel_folder state_blob archive_import user_files audio_import audio_readers)
fi
jobs="${FUZZ_JOBS:-2}"
timeout_seconds="${FUZZ_TIMEOUT:-10}"

bash "$root/scripts/install-deps.sh"

# clang and its runtime libraries (libFuzzer, the sanitizers) from Debian.
missing=()
for package in clang libclang-rt-14-dev; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=true

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link"
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DDRAVIN8_BUILD_TESTS=OFF -DDRAVIN8_BUILD_BENCHMARKS=OFF -DDRAVIN8_BUILD_FUZZERS=ON \
    -DDRAVIN8_WARNINGS_AS_ERRORS=OFF >/dev/null

build_targets=(dravin8_fuzz_seeds)
for target in "${targets[@]}"; do
    build_targets+=("dravin8_fuzz_$target")
done
cmake --build "$build_dir" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${build_targets[@]}"

# Seeds: written afresh each run and added to the corpora, which keep what earlier runs found.
export DRAVIN8_FUZZ_FOLDER="$build_dir/work"
seeds="$build_dir/seeds"
rm -rf "$seeds"
ASAN_OPTIONS=detect_leaks=0 "$build_dir/fuzz/dravin8_fuzz_seeds" "$seeds"

corpus_of() {
    case "$1" in
        reel_folder) echo reel ;;
        state_blob) echo state ;;
        archive_import) echo archive ;;
        user_files) echo userfiles ;;
        audio_import) echo import ;;
        audio_readers) echo readers ;;
    esac
}

mkdir -p "$build_dir/logs"
run_target() {
    local target="$1"
    local corpus="$build_dir/corpus/$target"
    local findings="$build_dir/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp -n "$seeds/$(corpus_of "$target")"/* "$corpus/" 2>/dev/null || true
    cp -n "$root/fuzz/regressions/$target"/* "$corpus/" 2>/dev/null || true
    local options=()
    # The import's reel (5 minutes of 8 tracks, 440 MiB) is made once per process; a single
    # allocation over 1024 MB is a finding there and in the readers (a size taken from a file's
    # header).
    if [ "$target" = audio_import ] || [ "$target" = audio_readers ]; then
        options+=(-malloc_limit_mb=1024)
    fi
    if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
        options+=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
    fi
    # JUCE keeps singletons and the processor's threads alive to the end: leaks at exit are
    # not findings. Everything else (a crash, a sanitizer report, a hang) is.
    # In fork mode libFuzzer ends well after ignored findings: new files in findings/ tell.
    local before
    before="$(find "$findings" -type f | wc -l)"
    ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$build_dir/fuzz/dravin8_fuzz_$target" "$corpus" \
        -max_total_time="$seconds" -timeout="$timeout_seconds" -rss_limit_mb=4096 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "${options[@]}" \
        >"$build_dir/logs/$target.log" 2>&1 || return 1
    [ "$(find "$findings" -type f | wc -l)" -eq "$before" ]
}

status=0
pids=()
names=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        sleep 1
    done
    echo "Fuzzing $target for $seconds s"
    run_target "$target" &
    pids+=($!)
    names+=("$target")
done

for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
        result="clean"
    else
        result="FOUND A FAULT (see $build_dir/findings/${names[$i]})"
        status=1
    fi
    # From libFuzzer's last status line: inputs run and their rate over the whole run (in fork
    # mode over the time it gives, restarts after findings included; libFuzzer's own exec/s there
    # is its last job's), coverage (cov: edges, ft: features) and the corpus.
    summary="$(grep -E '^#[0-9]+' "$build_dir/logs/${names[$i]}.log" | tail -1 | awk -v seconds="$seconds" '
        { for (i = 1; i < NF; ++i) { key[$i] = $(i + 1) } sub(/:$/, "", $1); runs = substr($1, 2)
          rate = key["exec/s:"]; elapsed = key["time:"]; sub(/s$/, "", elapsed); job = ""
          if (rate == "") { rate = int(runs / (elapsed > 0 ? elapsed : seconds)); job = " (" key["exec/s"] " in its last job)" }
          printf "%s inputs, %s inputs/s%s, cov %s, ft %s, corpus %s", runs, rate, job, key["cov:"], key["ft:"], key["corp:"] }' || true)"
    found="$(find "$build_dir/findings/${names[$i]}" -type f | wc -l)"
    echo "${names[$i]}: $result: ${summary:-no status line}; $found file(s) in findings"
done

exit $status
