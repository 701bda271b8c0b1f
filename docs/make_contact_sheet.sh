#!/bin/sh
# Renders the example's 24 frames (the README's first command) and lays them
# out in six columns and four rows as docs/contact-sheet.png. Needs POV-Ray
# and ImageMagick (apt-get install povray imagemagick).
set -e
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release --target example
montage build/example/bounce??.png -tile 6x4 -geometry +2+2 \
  -background white -strip docs/contact-sheet.png
echo "Wrote docs/contact-sheet.png"
