#!/bin/sh
# Builds everything and runs every test without a screen (the format, layering and clang-tidy
# checks among them), tries the Debian package, runs every test again with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the window host's tests (where the threads are) with ThreadSanitizer, fuzzes
# the file readers for a short while, and builds the browser edition and tries it in a real
# browser (headless Chromium). The native builds are presets of CMakePresets.json, with warnings
# as errors. Exits non-zero when anything fails.
#   JOBS=N scripts/test.sh          limits the parallel build and test jobs
#   FUZZ_SECONDS=N scripts/test.sh  fuzzes each reader for N seconds (default 12)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$root/scripts/install-deps.sh" --for-tests

# No test may open a window on the desktop of whoever runs this; the window test starts its own
# X server.
unset DISPLAY WAYLAND_DISPLAY || true
status=0

# Configures the preset CONFIGURE, then builds and tests the preset PRESET with the further
# arguments given to ctest: a failed build stops the run, failed tests mark it failed.
build_and_test() {
  configure=$1 preset=$2
  shift 2
  cmake --preset "$configure"
  cmake --build --preset "$preset" -j"$jobs"
  ctest --preset "$preset" "$@" || status=1
}

cd "$root"
echo "== Build and tests"
build_and_test release tests -j"$jobs"

echo "== Package"
# The .deb from the build above, unpacked into a temporary root and run from there.
JOBS="$jobs" "$root/scripts/package-test.sh" "$root/build" || status=1

echo "== Sanitizer build and tests"
# The test preset sets LeakSanitizer's suppressions (tests/lsan.supp) and stops at the first fault.
build_and_test asan asan -j"$jobs"

echo "== Thread sanitizer build and the window host's tests"
# The one object two threads share is the audio queue (the program thread and the sound card's
# callback): the window host's tests exercise it, two threads at once included.
build_and_test tsan tsan

echo "== Fuzzing"
# Every reader of outside data under libFuzzer for a bounded time (FUZZ_SECONDS each, built with
# clang and the sanitizers into build-fuzz), with a fixed seed so that the result does not rest on
# luck; longer searches with fresh seeds are scripts/fuzz.sh's own default.
SEED="${FUZZ_SEED:-1}" JOBS="$jobs" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-12}" || status=1

echo "== Browser edition"
# The site built with emscripten into build-web/site, then played in headless Chromium.
JOBS="$jobs" "$root/scripts/web-test.sh" || status=1

if [ "$status" -ne 0 ]; then
  echo "Some tests failed." >&2
fi
exit "$status"
