#!/bin/sh
# A long soak: random players through many whole games and hand-offs, in the sanitizer build.
#   scripts/soak.sh [RUNS]         RUNS runs (default 200) of MINUTES emulated minutes each
#   MINUTES=N SEED=N JOBS=N scripts/soak.sh
# Prints the seed it picked; a failing run prints the command that repeats it alone. Exits
# non-zero when a file was left malformed, a session ended in a way the system does not
# define, a run hung, or a sanitizer stopped it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-200}
minutes=${MINUTES:-5}
jobs=${JOBS:-2}
seed=${SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

# The sanitizer build: the asan preset, as scripts/test.sh builds it.
cd "$root"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs" --target prism_soak

echo "soak: seed $seed, $runs runs of $minutes emulated minutes"
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  "$root/build-asan/tests/soak/prism_soak" --seed "$seed" --runs "$runs" --minutes-per-run "$minutes"
