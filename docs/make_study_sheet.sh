#!/bin/sh
# Renders the sampled study (examples/study.key: twelve balls whose radius
# and height are drawn as a Latin hypercube) in its POV-Ray form,
# examples/ball.pov, and lays out its twelve frames four a row, each with
# its values under it, from the run's manifest, as docs/study-sheet.png.
# The commands it runs, in a fresh folder holding study.key and ball.pov:
#
#   korvel-keys study.key
#   korvel --data=ball.pov --array=study.arr --count=all --comments=povray \
#     --manifest=study.tsv
#   povray +Iball01.pov +Oball01.png +W160 +H120 -D -V -GA +GF +FN 2>ball01.log
#   ... (one per row of study.tsv)
#   docs/make_labelled_sheet.sh study.tsv docs/study-sheet.png 4
#
# Needs POV-Ray, ImageMagick and the DejaVu fonts (apt-get install povray
# imagemagick fonts-dejavu-core).
set -eu
cd "$(dirname "$0")/.."
top=$PWD
cmake --preset release >/dev/null
cmake --build --preset release --target korvel korvel-keys >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/study.key examples/ball.pov "$work"
cd "$work"
"$top/build/korvel-keys" study.key
"$top/build/korvel" --data=ball.pov --array=study.arr --count=all \
  --comments=povray --manifest=study.tsv >korvel.log
tail -n +2 study.tsv | cut -f2 | while IFS= read -r scene; do
  frame=${scene%.pov}
  povray +I"$scene" +O"$frame.png" +W160 +H120 -D -V -GA +GF +FN 2>"$frame.log"
done
bash "$top/docs/make_labelled_sheet.sh" study.tsv "$top/docs/study-sheet.png" 4
