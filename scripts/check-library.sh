#!/usr/bin/env bash
# Builds and runs tests/library/project: another CMake project that adds this tree with
# add_subdirectory and links dravin8_core alone, as the README says it can.
#   check-library.sh BUILD_DIR
# The project builds in BUILD_DIR and the tree it adds in BUILD_DIR-core. Both sit beside the main
# build folder, at its depth: the core's compile commands are then the main build's, path for
# path relative to the folder, and ccache serves its objects from the main build (JUCE and the
# core compiled once).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:?build folder}"

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=true

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root/tests/library/project" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DDRAVIN8_SOURCE_DIR="$root" -DDRAVIN8_BINARY_DIR="$build_dir-core" "${launcher[@]}" >/dev/null
cmake --build "$build_dir" --target library_user

# No network from a check.
DRAVIN8_UPDATE_URL= "$build_dir/library_user"
