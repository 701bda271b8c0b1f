#!/bin/sh
# Renders the examples (the README's first command) and turns the orbiting
# moons' 12 frames into docs/orbit.gif, an animated GIF that loops, each
# frame shown for 0.15 s and the last one for a second. Needs POV-Ray, its
# include files and ImageMagick (apt-get install povray povray-includes
# imagemagick).
set -e
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release --target example
convert -loop 0 -delay 15 build/example/orbit0?.png build/example/orbit1[01].png \
  -delay 100 build/example/orbit12.png -layers Optimize docs/orbit.gif
echo "Wrote docs/orbit.gif"
