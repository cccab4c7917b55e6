#!/bin/sh
# The layer check itself, on a small tree with one fault of each kind: it must name each one and
# fail, and pass once they are gone.
#   tests/check_layers_test.sh CHECK_SCRIPT
check=${1:?the path of check_layers.sh}
tree=$(mktemp -d) || exit 2
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/src/low" "$tree/src/high" "$tree/src/stray"
cat > "$tree/docs/DESIGN.md" <<'TABLE'
A design note with a table.

```layers
# the low part stands alone
src/low/       low/
src/high/      low/ high/
src/gone/      low/
```
TABLE
printf '#include <vector>\n#include "low/a.h"\n' > "$tree/src/low/a.cpp"
printf '#pragma once\n' > "$tree/src/low/a.h"
printf '#include "low/a.h"\n#include "high/b.h"\n#include <SDL.h>\n' > "$tree/src/high/b.cpp"
printf '#include "high/b.h"\n' > "$tree/src/low/up.cpp"
printf '#pragma once\n' > "$tree/src/high/b.h"
printf '#include "low/a.h"\n' > "$tree/src/stray/c.cpp"

expected='src/stray/c.cpp: in no layer of docs/DESIGN.md
src/high/b.cpp:3: src/high/ may not include SDL.h
src/low/up.cpp:1: src/low/ may not include high/b.h
docs/DESIGN.md: the layer src/gone/ matches no file'
actual=$("$check" "$tree")
status=$?
if [ "$status" -ne 1 ] || [ "$actual" != "$expected" ]; then
  echo "the check of a faulty tree gave status $status and:"
  echo "$actual"
  echo "instead of status 1 and:"
  echo "$expected"
  exit 1
fi

# Mended, the same tree passes.
rm -r "$tree/src/stray" "$tree/src/low/up.cpp"
sed -i '/SDL/d' "$tree/src/high/b.cpp"
sed -i '/src\/gone\//d' "$tree/docs/DESIGN.md"
if ! actual=$("$check" "$tree"); then
  echo "the check of a sound tree failed:"
  echo "$actual"
  exit 1
fi
exit 0
