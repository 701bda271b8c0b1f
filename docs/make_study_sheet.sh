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
exec bash "$(dirname "$0")/make_sweep_sheet.sh" study study.tsv \
  docs/study-sheet.png 4
