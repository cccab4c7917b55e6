#!/bin/sh
# The format check itself, on a small tree: a file off the style fails it with its name and the
# command that formats it, and once formatted the tree passes.
#   tests/check_format_test.sh CHECK_SCRIPT CLANG_FORMAT_FILE
check=${1:?the path of check_format.sh}
style=${2:?the .clang-format of the tree}
command -v clang-format >/dev/null 2>&1 || exit 77
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/tests"
cp "$style" "$tree/.clang-format"
printf 'int f() { return 1; }\n' > "$tree/src/low/good.cpp"
printf 'int  g( ) {return 2;}\n' > "$tree/src/low/bad.cpp"
printf '#pragma once\nint   h();\n' > "$tree/tests/bad.h"

actual=$("$check" "$tree")
status=$?
expected="Not formatted as .clang-format says:
  src/low/bad.cpp
  tests/bad.h
Format them with:
  (cd $tree && clang-format -i src/low/bad.cpp tests/bad.h)"
if [ "$status" -ne 1 ] || [ "$actual" != "$expected" ]; then
  echo "the check of an unformatted tree gave status $status and:"
  echo "$actual"
  echo "instead of status 1 and:"
  echo "$expected"
  exit 1
fi

# The command it names mends the tree.
(cd "$tree" && clang-format -i src/low/bad.cpp tests/bad.h)
actual=$("$check" "$tree")
status=$?
if [ "$status" -ne 0 ]; then
  echo "the check of the formatted tree gave status $status and:"
  echo "$actual"
  exit 1
fi
