#!/bin/sh
# The difficulty curve: the three pilots play every level at every challenge level and whole
# games from skill level 0, headless, and gnuplot draws what came of it.
#   scripts/balance.sh NAME [REVISION]
# measures the level table assets/game/game1.levels (as it stands, or as it was at the git
# REVISION) and writes docs/balance/NAME/: the plots (clear-rate.png, lives.png, time.png,
# score.png, games.png), the tables (summary.md, levels.dat, games.dat), the targets and whether
# they are met (targets.txt) and the command that made them (command.txt). Every attempt is
# listed in build/balance/NAME/attempts.csv.
#   ATTEMPTS=N  level attempts per pilot, challenge level and level (default 60)
#   GAMES=N     whole games per pilot and challenge level (default 30)
#   SEED=N      the seed of the series (default 20)
#   JOBS=N      parallel runs (default 2)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: scripts/balance.sh NAME [REVISION]}
revision=${2:-}
attempts=${ATTEMPTS:-60}
games=${GAMES:-30}
seed=${SEED:-20}
jobs=${JOBS:-2}
case "$name" in
  */* | .* | "") echo "balance: NAME must be a plain name" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" --for-balance
build="$root/build"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs" --target prism_pilots assetc

# The data files of the table measured, compiled by the build's own asset compiler.
work="$build/balance/$name"
rm -rf "$work"
mkdir -p "$work/play"
levels="$root/assets/game/game1.levels"
if [ -n "$revision" ]; then
  levels="$work/game1.levels"
  git -C "$root" show "$revision:assets/game/game1.levels" > "$levels"
fi
"$build/assetc" "$work/play" "$root"/assets/game/*.art "$root"/assets/loader/*.art "$levels"

out="$root/docs/balance/$name"
mkdir -p "$out"
command="prism_pilots --attempts $attempts --games $games --seed $seed --jobs $jobs --game-file GAME1.GME --sprites PLAY --out $name"
echo "$command" | tee "$out/command.txt"
[ -n "$revision" ] && echo "levels from revision $revision" >> "$out/command.txt"
nice -n 10 "$build/tests/pilots/prism_pilots" --attempts "$attempts" --games "$games" --seed "$seed" --jobs "$jobs" \
  --game-file "$work/play/GAME1.GME" --sprites "$work/play" --out "$work" | tee "$out/targets.txt"
cp "$work/levels.dat" "$work/games.dat" "$work/summary.md" "$out/"
gnuplot -e "data='$out/levels.dat'; games='$out/games.dat'; out='$out'; title='$name'" "$root/scripts/balance.gp"
echo "balance: $out"
