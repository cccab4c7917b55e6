#!/bin/sh
# Checks every #include of the tree against the layer table of docs/DESIGN.md (the block that
# opens with ```layers). Each row names a path and what the files under it may include:
# include paths as written (from src/), "*" for anything quoted, "SDL" for SDL's headers. The
# longest path that matches a file is its row. Fails when an include is not allowed, when a
# source file belongs to no row, or when a row matches no file (the table would no longer be
# the tree's).
#   tests/check_layers.sh [ROOT]
root=${1:-.}
export LC_ALL=C
cd "$root" || exit 2
[ -f docs/DESIGN.md ] || { echo "no docs/DESIGN.md under $root"; exit 2; }

files=$(find src tests fuzz bench tools -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
[ -n "$files" ] || { echo "no sources under $root"; exit 2; }

{
  echo "$files" | sed 's/^/FILE /'
  # shellcheck disable=SC2086 # one path a line, none with blanks
  grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' $files /dev/null
} | awk '
  # The table, from docs/DESIGN.md.
  FNR == NR {
    if ($0 == "```layers") { inTable = 1; next }
    if (inTable && $0 ~ /^```/) { inTable = 0; next }
    if (inTable && NF > 0 && $1 !~ /^#/) {
      rows++
      key[rows] = $1
      allowed[rows] = ""
      for (i = 2; i <= NF; i++) allowed[rows] = allowed[rows] " " $i
      used[rows] = 0
    }
    next
  }

  # The row of a file: the longest path that starts it.
  function rowOf(path,   r, best, bestLength) {
    best = 0; bestLength = -1
    for (r = 1; r <= rows; r++) {
      if (substr(path, 1, length(key[r])) == key[r] && length(key[r]) > bestLength) {
        best = r; bestLength = length(key[r])
      }
    }
    return best
  }

  function allows(r, target, sdl,   n, i, token) {
    n = split(allowed[r], token, " ")
    for (i = 1; i <= n; i++) {
      if (sdl) { if (token[i] == "SDL") return 1; continue }
      if (token[i] == "*" || (token[i] != "SDL" && substr(target, 1, length(token[i])) == token[i])) return 1
    }
    return 0
  }

  $1 == "FILE" {
    if (rows == 0) { print "docs/DESIGN.md has no layer table"; failed = 1; exit }
    r = rowOf($2)
    if (r == 0) { print $2 ": in no layer of docs/DESIGN.md"; failed = 1 }
    else used[r] = 1
    next
  }

  {
    # path:line:#include "target" or <target>
    split($0, part, ":")
    path = part[1]; line = part[2]
    text = substr($0, length(path) + length(line) + 3)
    if (match(text, /"[^"]*"/)) { target = substr(text, RSTART + 1, RLENGTH - 2); sdl = 0 }
    else if (match(text, /<[^>]*>/)) {
      target = substr(text, RSTART + 1, RLENGTH - 2)
      if (target !~ /^SDL/) next  # the standard library and the system
      sdl = 1
    } else next
    r = rowOf(path)
    if (r == 0) next  # reported above
    if (!allows(r, target, sdl)) {
      print path ":" line ": " key[r] " may not include " target
      failed = 1
    }
  }

  END {
    if (rows == 0 && !failed) { print "docs/DESIGN.md has no layer table"; failed = 1 }
    for (r = 1; r <= rows; r++) {
      if (!used[r]) { print "docs/DESIGN.md: the layer " key[r] " matches no file"; failed = 1 }
    }
    exit failed
  }
' docs/DESIGN.md -
