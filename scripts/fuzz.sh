#!/bin/sh
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each for a bounded time on its seed corpus. Exits non-zero when a target finds a
# crash, a hang, a leak or a broken check; the input that did it is kept in the findings folder.
#   scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target (default 10), all targets by default
#   JOBS=N     parallel build jobs
#   SEED=N     libFuzzer's seed, for a repeatable search (default: a fresh one each run)
#   BUILD=DIR  the build folder (default build-fuzz); the corpora grown by earlier runs are kept
#              in DIR/fuzz-corpus, the findings in DIR/fuzz-findings
# Reproduce a finding: BUILD/fuzz/TARGET FILE
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
seconds=${1:-10}
[ $# -gt 0 ] && shift
build=${BUILD:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh --for-tests installs it)" >&2
  exit 1
fi

# The fuzz preset (clang, the sanitizers, no window host, no tests), in the folder asked for.
(cd "$root" && cmake --preset fuzz -B "$build" >/dev/null)
cmake --build "$build" -j"$jobs" --target prism_fuzzers

if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd "$root/fuzz" && ls -- *_fuzz.cpp | sed 's/\.cpp$//')
fi

# The readers work on scratch folders: a memory file system makes each run much cheaper.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
findings="$build/fuzz-findings"
mkdir -p "$findings"
status=0
for target in $targets; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  log="$build/fuzz-$target.log"
  # New inputs go to the build folder's corpus; the seeds in fuzz/corpus are only read.
  if "$build/fuzz/$target" ${SEED:+-seed="$SEED"} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $target ran $runs inputs in ${seconds}s, nothing found"
  else
    status=1
    echo "fuzz: $target FAILED; its log ends:" >&2
    tail -n 40 "$log" >&2
  fi
done
exit "$status"
