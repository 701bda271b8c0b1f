#!/bin/sh
# Plots every curve word of korvel-keys, and the loops after the last key,
# as docs/curves.png: the values come from the program's own curve code
# (the helper docs/curve_samples.cc, built in build/), the plot from
# gnuplot (apt-get install gnuplot).
set -e
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target curve_samples
samples=$(mktemp)
trap 'rm -f "$samples"' EXIT
build/curve_samples >"$samples"
gnuplot <<PLOT
set terminal pngcairo size 1200,760 font "sans,9"
set output "docs/curves.png"
set datafile missing "-"
set multiplot layout 3,5 title "korvel-keys: keys 1:0, 31:1, 61:1, 91:0.3 with each curve word"
set key off
set xtics 30
set ytics 0.5
set grid
unset mxtics
array titles[13] = ["linear", "step", "ease-in", "ease-out", "ease", \
  "spline", "smooth", "natural", "bounce", "back", "smooth, then repeat", \
  "smooth, then pingpong", "smooth, then offset"]
do for [i=1:13] {
  set title titles[i]
  if (i <= 10) { set xrange [1:91]; set xtics 30 } else { set xrange [1:271]; set xtics 90 }
  if (i == 13) { set yrange [-0.4:2] } else { set yrange [-0.4:1.4] }
  plot "$samples" index (i - 1) using 1:2 with lines lw 2 lc rgb "#1f5fa8", \
       "" index (i - 1) using 1:3 with points pt 7 ps 0.8 lc rgb "#c03020"
}
unset multiplot
PLOT
echo "Wrote docs/curves.png"
