#!/bin/sh
# clang-tidy (Debian's, 14) over the project's own sources (src/ and tools/, with the headers
# under them), the checks of .clang-tidy, in parallel. Exits non-zero on any finding.
#   scripts/lint.sh [BUILD_DIR]   a build with compile_commands.json (default: build/, which
#                                 the release preset configures when it is missing)
#   JOBS=N scripts/lint.sh        parallel clang-tidy processes
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${JOBS:-$(nproc)}
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  echo "lint: run-clang-tidy is missing (scripts/install-deps.sh --for-tests installs clang-tidy)" >&2
  exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
  (cd "$root" && cmake --preset release >/dev/null)
fi
# The compile commands as clang reads them: without GCC's own vectoriser option, and with GCC's
# own warning options ignored.
commands=$(mktemp -d)
trap 'rm -rf "$commands"' EXIT
sed 's/ -fvect-cost-model=[a-z]*//g' "$build/compile_commands.json" > "$commands/compile_commands.json"
run-clang-tidy -p "$commands" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
  "^$root/src/" "^$root/tools/"
