# Sourced by the scripts that configure a build tree of their own beside the main one: ccache
# hits across trees and worktrees (paths relative to the root, JUCE's __DATE__ ignored), and
# "${launcher[@]}" gives cmake the compiler launcher when ccache is installed.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-time_macros}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=true

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
