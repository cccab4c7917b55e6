#!/bin/sh
# The Debian package as a player gets it: builds the .deb, checks its control fields and file
# list in Debian's layout for games, runs lintian on it (no error, and every warning mended or
# overridden with its reason in packaging/lintian-overrides), unpacks it into a temporary root
# (dpkg -x, nothing reaches the real system), checks the icons, the desktop entry, the AppStream
# metainfo (appstreamcli) and the manual page (rendered by man without a warning, listing every
# option --help lists), and runs the launcher from there twice, with a home of its own, headless
# and scripted. Between the runs it leaves what a player and an old version would leave behind,
# and checks that the second start mends the installed files and keeps the player's own.
#
#   scripts/package-test.sh [BUILD_DIR]   BUILD_DIR: an already configured build (scripts/test.sh
#                                         passes its own); by default build-package, made here
# Exits non-zero when a check fails. Needs lintian, appstream, man-db and desktop-file-utils
# (scripts/install-deps.sh --for-tests installs them).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
build=${1:-$root/build-package}

for tool in lintian appstreamcli man desktop-file-validate; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "FAIL: $tool is missing; scripts/install-deps.sh --for-tests installs it"
        exit 1
    }
done

if [ $# -eq 0 ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRISM_TESTS=OFF -DPRISM_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$jobs" >/dev/null

# Spaces in every path the launcher handles: it must quote them all.
work=$(mktemp -d "${TMPDIR:-/tmp}/prism package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# Ends the test with its verdict; with `stop-on-failure`, only when something has failed already.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "package test: $failures check(s) failed"
        exit 1
    fi
    [ "${1:-}" = stop-on-failure ] && return
    echo "package test: all checks passed"
    exit 0
}

# ---- The package ------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
}
arch=$(dpkg --print-architecture)
deb=$(find "$work/deb" -maxdepth 1 -name 'prism-racer_*.deb')
case $(basename -- "$deb") in
    "prism-racer_"*"_$arch.deb") ;;
    *) echo "FAIL: expected one prism-racer_VERSION_$arch.deb, found: $deb"; exit 1 ;;
esac
echo "package: $(basename -- "$deb") ($(du -k "$deb" | cut -f1) KiB)"

[ "$(dpkg-deb -f "$deb" Package)" = prism-racer ] || fail "the package is not called prism-racer"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture $(dpkg-deb -f "$deb" Architecture), not $arch"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the section games"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for library in libsdl2-2.0-0 libpng16-16 zlib1g libc6 libstdc++6; do
    # a name in the comma-separated list, with or without a version
    printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx -- "$library" ||
        fail "Depends lacks $library"
done

# Every file (not directory) with its mode and owner; nothing else may be in the package. The
# layout is Debian's for games: the launcher in /usr/games, the programs in /usr/lib/games, the
# data in /usr/share/games.
icon_sizes="16 22 24 32 48 64 128 256"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$work/contents"
{
    cat <<'EOF'
-rwxr-xr-x root/root ./usr/games/prism-racer
-rwxr-xr-x root/root ./usr/lib/games/prism-racer/PRZR
-rwxr-xr-x root/root ./usr/lib/games/prism-racer/bik1
-rw-r--r-- root/root ./usr/share/applications/prism-racer.desktop
-rw-r--r-- root/root ./usr/share/doc/prism-racer/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/prism-racer/copyright
-rw-r--r-- root/root ./usr/share/games/prism-racer/BIK.SAV
-rw-r--r-- root/root ./usr/share/games/prism-racer/COMP.SAV
-rw-r--r-- root/root ./usr/share/games/prism-racer/GAME1.GME
-rw-r--r-- root/root ./usr/share/games/prism-racer/HBIK1
-rw-r--r-- root/root ./usr/share/games/prism-racer/LTTR.SAV
-rw-r--r-- root/root ./usr/share/games/prism-racer/MIS1.SAV
-rw-r--r-- root/root ./usr/share/games/prism-racer/MIS2.SAV
-rw-r--r-- root/root ./usr/share/games/prism-racer/MSL2
-rw-r--r-- root/root ./usr/share/games/prism-racer/MSLX
-rw-r--r-- root/root ./usr/share/games/prism-racer/POWERPOD
-rw-r--r-- root/root ./usr/share/games/prism-racer/VBIK1
-rw-r--r-- root/root ./usr/share/lintian/overrides/prism-racer
-rw-r--r-- root/root ./usr/share/man/man6/prism-racer.6.gz
EOF
    for size in $icon_sizes; do
        echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${size}x$size/apps/prism-racer.png"
    done
    # one metainfo file, named after its component id
    dpkg-deb -c "$deb" | awk '$6 ~ /^[.]\/usr\/share\/metainfo\/[^\/]+[.]metainfo[.]xml$/ { print $1, $2, $6 }'
} >"$work/expected"
sort -k3 -o "$work/expected" "$work/expected"
diff -u "$work/expected" "$work/contents" >"$work/contents.diff" ||
    { cat "$work/contents.diff"; fail "the package's files differ from the expected list (above)"; }
grep -q '/usr/share/metainfo/' "$work/expected" || fail "the package has no metainfo"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print }' | grep . &&
    fail "directories that are not 755 (above)"

# Debian's own checks: errors and warnings fail (a tag overridden with its reason is listed as
# overridden); the informational tags are shown for whoever reads the log.
lintian --fail-on error,warning --display-info --tag-display-limit 0 --show-overrides "$deb" \
    >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian finds errors or warnings (above)"; }
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/lintian: /' || true

# ---- Unpacked into a root of its own -----------------------------------------------------------
pkgroot="$work/root dir"
dpkg -x "$deb" "$pkgroot"
usr=$pkgroot/usr
launcher=$usr/games/prism-racer
programs=$usr/lib/games/prism-racer
data=$usr/share/games/prism-racer

for size in $icon_sizes; do
    icon=$usr/share/icons/hicolor/${size}x$size/apps/prism-racer.png
    file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
        fail "the $size-pixel icon is not a $size x $size PNG with transparency: $(file -b "$icon")"
done
desktop=$usr/share/applications/prism-racer.desktop
grep -qx 'Exec=prism-racer' "$desktop" || fail "the desktop entry does not start prism-racer"
grep -qx 'Icon=prism-racer' "$desktop" || fail "the desktop entry does not name the icon"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
for program in PRZR bik1; do
    file -b "$programs/$program" | grep -q ', stripped' || fail "$program is not stripped"
done

# The metainfo, with the desktop entry and the icon it names.
appstreamcli validate-tree --no-net "$pkgroot" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli refuses the metainfo (above)"; }
metainfo=$(find "$usr/share/metainfo" -name '*.metainfo.xml' | head -n 1)
grep -q '<launchable type="desktop-id">prism-racer.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"
grep -q '<content_rating type="oars-1.1">' "$metainfo" || fail "the metainfo has no content rating"
# Its screenshots are the README's pictures.
shown=$(sed -n 's|.*<image[^>]*>[^<]*/docs/images/\([^<]*\)</image>.*|\1|p' "$metainfo")
[ "$(printf '%s\n' "$shown" | grep -c .)" -ge 4 ] || fail "the metainfo shows fewer than four pictures of docs/images"
for picture in $shown; do
    [ -f "$root/docs/images/$picture" ] || fail "the metainfo shows $picture, which docs/images lacks"
    grep -q "(docs/images/$picture)" "$root/README.md" || fail "the metainfo shows $picture, which the README does not"
done

# The manual page: man renders it without a warning, and it lists every option --help lists.
manpage=$usr/share/man/man6/prism-racer.6.gz
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manpage" >"$work/man.txt" 2>"$work/man.err" ||
    fail "man cannot render the manual page"
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "man warns about the manual page (above)"; }
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS"; do
    grep -qx "$section" "$work/man.txt" || fail "the manual page has no $section section"
done
"$programs/PRZR" --help >"$work/help.txt" || fail "PRZR --help fails"
options=$(grep -o '^  --[a-z-]*' "$work/help.txt")
[ -n "$options" ] || fail "PRZR --help lists no options"
for option in $options; do
    grep -Eq -- "^ +$option( |\$)" "$work/man.txt" || fail "the manual page does not list $option"
done
# The changelog's and the metainfo's newest release is the package's version.
version=$(dpkg-deb -f "$deb" Version)
[ "$(zcat "$usr/share/doc/prism-racer/changelog.gz" | sed -n '1s/^prism-racer (\([^)]*\)).*/\1/p')" = "$version" ] ||
    fail "the changelog's newest entry is not the package's version $version"
[ "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)" = "$version" ] ||
    fail "the metainfo's newest release is not the package's version $version"

# A fingerprint of the unpacked root: no run may write there.
fingerprint() { (cd "$pkgroot" && find . -print0 | sort -z | xargs -0 ls -ld --time-style=+%s.%N | md5sum); }
root_before=$(fingerprint)

home=$work/home
data_home="$work/data home"
play=$data_home/prism-racer
mkdir -p "$home"
launch() {
    # $1: the script; the rest: more host options
    script=$1
    shift
    env HOME="$home" XDG_DATA_HOME="$data_home" \
        "$launcher" --headless --clock "1986-05-17 09:30:00" --script "$script" "$@"
}

# ---- First run: a new player signs in and starts the game; the hand-off needs bik1 in the folder
cat >"$work/first run.script" <<'EOF'
wait-text "Input Player's name" 10s
type anna
key Enter
wait-text "Monitor type" 2s
wait 300ms
expect-text 24 29 "RGB"
key F5
wait-text "You are now a" 90s
EOF
launch "$work/first run.script" >"$work/first.log" 2>&1 && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/first.log"; fail "the first run failed (status $status)"; }

[ -d "$play" ] || fail "no play folder at $play"
for source in "$data"/*; do
    cmp -s "$source" "$play/$(basename -- "$source")" || fail "the play folder lacks a true copy of $(basename -- "$source")"
done
for program in PRZR bik1; do
    [ -L "$play/$program" ] && [ "$(readlink -f "$play/$program")" = "$(readlink -f "$programs/$program")" ] ||
        fail "$program in the play folder is not a link to the installed program"
done
[ "$(od -An -tx1 "$play/RGB" 2>/dev/null | tr -d ' ')" = 1a ] || fail "the new play folder has no marker RGB"
grep -q ANNA "$play/USER.DAT" 2>/dev/null || fail "USER.DAT in the play folder does not hold the new player"
[ -e "$play/CHAIN.DAT" ] || fail "the loader wrote no CHAIN.DAT for the game"
[ "$(fingerprint)" = "$root_before" ] || fail "the run wrote into the installed files"
# The rest builds on the first run's folder.
finish stop-on-failure

# ---- What a player and an older version leave behind --------------------------------------------
cp "$play/USER.DAT" "$work/USER.DAT.first"
rm "$play/RGB"                                 # the player chose the composite monitor
printf 'table\r\n\032' >"$play/BLACK3.SCR"      # a top-ten table
printf 'half\r\n\032' >"$play/gray2.bkg"        # one being rewritten, in lower case
printf 'old' >"$play/GAME1.GME"                # an older level table
printf 'outside\n' >"$work/outside"
ln -sf "$work/outside" "$play/MSLX"            # a link out of the folder: never written through
ln -sfn /nonexistent/bik1 "$play/bik1"         # a link left by a removed version
for name in BLACK3.SCR gray2.bkg; do cp "$play/$name" "$work/$name.kept"; done

# ---- Second run: a return from the game (CHAIN.DAT is there); quitting saves nothing ----------
cat >"$work/second run.script" <<'EOF'
wait-text "Input Player's name" 10s
type anna
key Enter
wait-text "Monitor type" 2s
wait 300ms
expect-text 24 29 "Composite"
key F6
wait 2s
EOF
launch "$work/second run.script" >"$work/second.log" 2>&1 && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/second.log"; fail "the second run failed (status $status)"; }

cmp -s "$play/USER.DAT" "$work/USER.DAT.first" || fail "USER.DAT changed between the runs"
[ ! -e "$play/RGB" ] || fail "the second start brought back the marker RGB the player had removed"
for name in BLACK3.SCR gray2.bkg; do
    cmp -s "$play/$name" "$work/$name.kept" || fail "the player's $name was touched"
done
cmp -s "$play/GAME1.GME" "$data/GAME1.GME" || fail "GAME1.GME was not refreshed"
[ -f "$play/MSLX" ] && [ ! -L "$play/MSLX" ] && cmp -s "$play/MSLX" "$data/MSLX" ||
    fail "MSLX was not replaced by a true copy"
[ "$(cat "$work/outside")" = outside ] || fail "the launcher wrote through a link out of the play folder"
[ "$(readlink -f "$play/bik1")" = "$(readlink -f "$programs/bik1")" ] || fail "the bik1 link was not refreshed"
leftovers=$(find "$play" -name '*.new')
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"
[ "$(fingerprint)" = "$root_before" ] || fail "the second run wrote into the installed files"

# ---- Starts at once: a double click twice on a new play folder ----------------------------------
printf 'wait-text "Concept by:" 5s\n' >"$work/title.script"
pids=
for start in 1 2 3; do
    env HOME="$home" XDG_DATA_HOME="$work/at once" "$launcher" --headless --script "$work/title.script" \
        >"$work/at once $start.log" 2>&1 &
    pids="$pids $!"
done
start=0
for pid in $pids; do
    start=$((start + 1))
    wait "$pid" || { cat "$work/at once $start.log"; fail "start $start of three at once failed"; }
done
[ "$(od -An -tx1 "$work/at once/prism-racer/RGB" 2>/dev/null | tr -d ' ')" = 1a ] ||
    fail "three starts at once left no marker RGB"

# ---- Replays: every run in the window is kept, the last 20, and --replay last watches the latest -
replays=$data_home/prism-racer-replays
mkdir -p "$replays"
for n in $(seq 10 34); do printf 'an older run\n' >"$replays/20000101-0000$n-1.replay"; done
# A run in the window (SDL's dummy driver), switched off once it records, as closing the window does.
env HOME="$home" XDG_DATA_HOME="$data_home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$launcher" --clock "1986-05-17 09:30:00" >"$work/window.log" 2>&1 &
pid=$!
newest() { find "$replays" -name '*.replay' ! -name '2000*' | head -n 1; }
i=0
until [ -n "$(newest)" ] && grep -q '^programs' "$(newest)"; do
    i=$((i + 1))
    [ $i -gt 200 ] && break
    sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || { cat "$work/window.log"; fail "the run in the window ended with status $status"; }
[ "$(find "$replays" -name '*.replay' | wc -l)" -eq 20 ] || fail "not 20 replays kept: $(ls "$replays")"
[ ! -e "$replays/20000101-000015-1.replay" ] && [ -e "$replays/20000101-000016-1.replay" ] ||
    fail "the oldest replays were not the ones to go"
grep -q '^end [0-9]* off$' "$(newest)" 2>/dev/null || fail "the run's replay has no end: $(newest)"
out=$(env HOME="$home" XDG_DATA_HOME="$data_home" "$launcher" --headless --replay last --replay-out "$work/replayed" 2>&1) &&
    status=0 || status=$?
[ "$status" -eq 0 ] || fail "--replay last ended with status $status: $out"
for file in "$work/replayed"/*; do
    cmp -s "$file" "$play/$(basename -- "$file")" || fail "the replay left $(basename -- "$file") otherwise than the run"
done
[ "$(find "$replays" -name '*.replay' | wc -l)" -eq 20 ] || fail "watching a replay changed the kept replays"
out=$(env HOME="$home" XDG_DATA_HOME="$work/no replays" "$launcher" --headless --replay last 2>&1) && status=0 || status=$?
[ "$status" -eq 2 ] && printf '%s\n' "$out" | grep -q 'no replay is kept yet' ||
    fail "--replay last without a kept replay: status $status, $out"

# ---- Refusals -----------------------------------------------------------------------------------
# A play folder that cannot be made: a clear message, a failure status, and PRZR never started.
printf 'x' >"$work/a file"
out=$(env HOME="$home" XDG_DATA_HOME="$work/a file" "$launcher" --headless 2>&1) && status=0 || status=$?
[ "$status" -eq 2 ] || fail "a play folder that cannot be made gave status $status, not 2"
printf '%s\n' "$out" | grep -q '^prism-racer: cannot make the play folder' ||
    fail "no clear message for a play folder that cannot be made: $out"
# --help alone lists the options and prepares no play folder.
env HOME="$home" XDG_DATA_HOME="$work/help home" "$launcher" --help >"$work/launcher help.txt" 2>&1 ||
    fail "prism-racer --help fails"
cmp -s "$work/launcher help.txt" "$work/help.txt" || fail "prism-racer --help differs from PRZR --help"
[ ! -e "$work/help home" ] || fail "prism-racer --help made a play folder"
# A relative XDG_DATA_HOME is ignored, as the base directory rules say: the folder goes under HOME.
rm -rf "$home/.local"
# Files named to the host options relative to where the launcher was started stay there.
(cd "$work" && env HOME="$home" XDG_DATA_HOME="relative" "$launcher" --headless --script title.script \
    --final-screen "title screen.txt") >"$work/relative.log" 2>&1 ||
    { cat "$work/relative.log"; fail "the run with a relative XDG_DATA_HOME and relative files failed"; }
[ -L "$home/.local/share/prism-racer/PRZR" ] || fail "a relative XDG_DATA_HOME was not ignored"
[ ! -e "$work/relative" ] || fail "a relative XDG_DATA_HOME made a folder in the current one"
grep -q "Concept by:" "$work/title screen.txt" 2>/dev/null || fail "--final-screen with a relative name did not land where named"
finish
