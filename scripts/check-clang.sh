#!/usr/bin/env bash
# Compiles the audio engine, the effects, the instruments and the storage code with clang, with
# the flags and warnings of the main build (its compile_commands.json), so that code only GCC
# takes cannot creep in, without a second build of JUCE. Code generation runs (at -O0, into
# /dev/null): clang checks the processor features an intrinsic needs only there. JUCE's headers
# are parsed once into a precompiled header that every file then loads.
#   check-clang.sh [BUILD_DIR (default: build)]
# CLANG_JOBS (default: 2) files are compiled at once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$root/build}"
commands="$build_dir/compile_commands.json"
jobs="${CLANG_JOBS:-2}"

for tool in clang++ jq; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check-clang: $tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done
if [ ! -f "$commands" ]; then
    echo "check-clang: no $commands (build first)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Every file of the core is compiled with the same flags (in batches or alone): the first
# command of the core's, with clang++ in place of the compiler, the object into /dev/null, no
# optimisation, and without the warning options only GCC knows.
template="$(jq -r '[.[] | select(.command | contains("/dravin8_core_code.dir/"))][0]
                   | "cd \(.directory | @sh) && " + .command' "$commands")"
if [ -z "$template" ] || [ "$template" = "null" ]; then
    echo "check-clang: no command of the core in $commands" >&2
    exit 1
fi
flags="$(sed -E -e 's#&& [^ ]+ #\&\& clang++ #' \
                -e 's# -o [^ ]+ # -o /dev/null #' \
                -e 's# -O[0-9s]( |$)# -O0\1#g' \
                -e 's# -Wshadow=compatible-local##g' \
                -e 's# -Wno-subobject-linkage##g' \
                -e 's# -c [^ ]+$##' <<<"$template")"

: >"$work/commands"
for dir in engine engine/tape effects instruments storage; do
    for source in "$root/$dir"/*.cpp; do
        echo "$flags -c $(printf '%q' "$source")" >>"$work/commands"
    done
done

count="$(wc -l <"$work/commands")"
if [ "$count" -lt 40 ]; then
    echo "check-clang: only $count engine sources" >&2
    exit 1
fi

# JUCE's headers, parsed once.
cat >"$work/juce.h" <<'EOF'
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_dsp/juce_dsp.h>
EOF
bash -c "${flags% -o /dev/null*} -x c++-header $(printf '%q' "$work/juce.h") -o $(printf '%q' "$work/juce.pch")"

sed -i "s#\$# -include-pch $(printf '%q' "$work/juce.pch")#" "$work/commands"

status=0
tr '\n' '\0' <"$work/commands" | xargs -0 -P "$jobs" -I{} bash -c '{}' || status=$?
if [ "$status" -ne 0 ]; then
    echo "check-clang: clang rejected or warned about the code above" >&2
    exit 1
fi
echo "check-clang: $count sources compile with clang"
