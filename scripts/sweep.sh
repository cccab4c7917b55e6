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

if [ "${SANITIZE:-0}" = 1 ]; then
  build="$root/build-asan"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPRISM_SANITIZE=ON -DPRISM_BENCH=OFF >/dev/null
  suppressions="$build/lsan.supp"
  echo "leak:libdbus-1.so" > "$suppressions"
  export LSAN_OPTIONS="suppressions=$suppressions" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
  build="$root/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$jobs" --target prism_sweep

"$build/tests/sweep/prism_sweep" --jobs "$jobs" --points "$points" "$@"
