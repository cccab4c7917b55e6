#!/bin/sh
# Fails when a source outside src/host/sdl/ includes an SDL header.
root=${1:-.}
hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' "$root/src" "$root/tools" "$root/tests" "$root/bench" 2>/dev/null \
       | grep -v "^$root/src/host/sdl/")
if [ -n "$hits" ]; then
  echo "SDL is included outside src/host/sdl/:"
  echo "$hits"
  exit 1
fi
exit 0
