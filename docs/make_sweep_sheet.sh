#!/bin/sh
# Renders the sweep example (examples/sweep.key: every radius of the ball
# with every height) in its POV-Ray form, examples/ball.pov, and lays out
# its nine frames three a row, each with its values under it, from the
# run's manifest, as docs/sweep-sheet.png. The commands it runs, in a
# fresh folder holding sweep.key and ball.pov:
#
#   korvel-keys sweep.key
#   korvel --data=ball.pov --array=sweep.arr --count=all --comments=povray \
#     --manifest=ball.tsv
#   povray +Iball1.pov +Oball1.png +W160 +H120 -D -V -GA +GF +FN 2>ball1.log
#   ... (one per row of ball.tsv)
#   docs/make_labelled_sheet.sh ball.tsv docs/sweep-sheet.png 3
#
# With arguments KEY MANIFEST SHEET COLUMNS it does the same for another
# key file of examples/ (docs/make_study_sheet.sh).
#
# Needs POV-Ray, ImageMagick and the DejaVu fonts (apt-get install povray
# imagemagick fonts-dejavu-core).
set -eu
# The key file's name in examples/ without .key, the manifest, the sheet
# (from the top of the source tree) and its frames a row.
key=${1:-sweep}
manifest=${2:-ball.tsv}
sheet=${3:-docs/sweep-sheet.png}
columns=${4:-3}
cd "$(dirname "$0")/.."
top=$PWD
cmake --preset release >/dev/null
cmake --build --preset release --target korvel korvel-keys >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "examples/$key.key" examples/ball.pov "$work"
cd "$work"
"$top/build/korvel-keys" "$key.key"
"$top/build/korvel" --data=ball.pov --array="$key.arr" --count=all \
  --comments=povray --manifest="$manifest" >korvel.log
tail -n +2 "$manifest" | cut -f2 | while IFS= read -r scene; do
  frame=${scene%.pov}
  povray +I"$scene" +O"$frame.png" +W160 +H120 -D -V -GA +GF +FN 2>"$frame.log"
done
bash "$top/docs/make_labelled_sheet.sh" "$manifest" "$top/$sheet" "$columns"
