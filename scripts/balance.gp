# The plots of the difficulty curve, from the tables of prism_pilots (scripts/balance.sh).
# Called with: data (levels.dat), games (games.dat), out (a folder), title.
# Both tables hold one block per pilot and challenge level: expert 1-3, skilled 1-3,
# beginner 1-3, so block index = 3 x pilot + challenge - 1.
set terminal pngcairo size 1200,420 font ",10"
set grid
set key bottom left
set xrange [0.5:25.5]
set xtics 1,1,25
# The ranks, five levels each.
set arrow from 5.5, graph 0 to 5.5, graph 1 nohead dt 3 lc rgb "gray50"
set arrow from 10.5, graph 0 to 10.5, graph 1 nohead dt 3 lc rgb "gray50"
set arrow from 15.5, graph 0 to 15.5, graph 1 nohead dt 3 lc rgb "gray50"
set arrow from 20.5, graph 0 to 20.5, graph 1 nohead dt 3 lc rgb "gray50"
pilots = "expert skilled beginner"
colours = "#1f77b4 #2ca02c #d62728"

# One panel per challenge level, a line per pilot; `col` is the column of levels.dat shown.
do for [chart in "clear-rate lives time score"] {
  col = chart eq "clear-rate" ? 3 : chart eq "lives" ? 7 : chart eq "time" ? 5 : 6
  label = chart eq "clear-rate" ? "share of attempts that clear the level" : \
          chart eq "lives" ? "lives lost per attempt" : \
          chart eq "time" ? "seconds to clear (clearing attempts)" : "score at the clear (clearing attempts)"
  if (chart eq "clear-rate") { set key bottom left } else { set key top left }
  set output out."/".chart.".png"
  set multiplot layout 1,3 title title.": ".label
  do for [c=1:3] {
    set title "challenge level ".c
    set xlabel "level"
    if (chart eq "clear-rate") { set yrange [0:1.05] } else { set autoscale y }
    plot for [p=1:3] data index (3*(p-1)+c-1) using 1:col with linespoints lw 2 pt 7 ps 0.6 \
         lc rgb word(colours, p) title word(pilots, p)
  }
  unset multiplot
}

set key bottom left
set output out."/games.png"
set xrange [0.5:26.5]
set multiplot layout 1,3 title title.": whole games from skill level 0, share of games that reach each level (26: the finale)"
do for [c=1:3] {
  set title "challenge level ".c
  set yrange [0:1.05]
  plot for [p=1:3] games index (3*(p-1)+c-1) using 1:2 with steps lw 2 lc rgb word(colours, p) title word(pilots, p)
}
unset multiplot
