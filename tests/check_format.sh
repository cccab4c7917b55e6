#!/bin/sh
# Every C++ source of the tree (src, tests, fuzz, bench, tools, packaging) is formatted as
# .clang-format says; names the files that are not, and the command that formats them.
#   tests/check_format.sh SOURCE_DIR
# Exits 1 when a file is not formatted, 77 (skipped) when clang-format is missing.
root=${1:?the source folder}
cd "$root" || exit 2
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is missing: scripts/install-deps.sh --for-tests installs it"
  exit 77
fi
status=0
unformatted=""
for file in $(find src tests fuzz bench tools packaging \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null |
    LC_ALL=C sort); do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    unformatted="$unformatted $file"
  fi
done
if [ -n "$unformatted" ]; then
  echo "Not formatted as .clang-format says:"
  for file in $unformatted; do echo "  $file"; done
  echo "Format them with:"
  echo "  (cd $root && clang-format -i$unformatted)"
  status=1
fi
exit "$status"
