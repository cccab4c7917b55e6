#!/bin/sh
# The whole sweep: every key armed in every state a player can reach (and Escape and a letter)
# at every poll point of the state's span (both ends of a long span in full, the middle evenly),
# and a power cut at every poll point of every sequence that writes a file; each trial in a
# process of its own. docs/SWEEPS.md has the figures of a whole run.
#   scripts/sweep.sh                     the whole sweep in the normal build
#   SANITIZE=1 scripts/sweep.sh          ... in the sanitizer build
#   JOBS=N POINTS=P scripts/sweep.sh     trials at once (default 2); points per span and key
#   scripts/sweep.sh --only menu         further options go to prism_sweep (--only, --key, ...)
# Prints every failed trial with the command that repeats it alone; exits non-zero when one
# failed or a state was no longer reached.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
points=${POINTS:-120}

# The builds of scripts/test.sh: the release preset, or the asan preset with the suppressions
# its tests use.
cd "$root"
if [ "${SANITIZE:-0}" = 1 ]; then
  preset=asan build="$root/build-asan"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
  preset=release build="$root/build"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$jobs" --target prism_sweep

"$build/tests/sweep/prism_sweep" --jobs "$jobs" --points "$points" "$@"
