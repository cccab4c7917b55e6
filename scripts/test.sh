#!/bin/sh
# Builds everything and runs every test without a screen, tries the Debian package, runs every
# test again with AddressSanitizer and UndefinedBehaviorSanitizer, fuzzes the file readers for a
# short while, and builds the browser edition and tries it in a real browser (headless Chromium).
# Exits non-zero when anything fails.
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

echo "== Build and tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISM_TESTS=ON -DPRISM_BENCH=ON
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" || status=1

echo "== Package"
# The .deb from the build above, unpacked into a temporary root and run from there.
JOBS="$jobs" "$root/scripts/package-test.sh" "$root/build" || status=1

echo "== Sanitizer build and tests"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPRISM_SANITIZE=ON -DPRISM_BENCH=OFF
cmake --build "$root/build-asan" -j"$jobs"
# SDL_Init(SDL_INIT_VIDEO) leaves about 1 KB inside libdbus that LeakSanitizer would report.
suppressions="$root/build-asan/lsan.supp"
echo "leak:libdbus-1.so" > "$suppressions"
LSAN_OPTIONS="suppressions=$suppressions" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" || status=1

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
