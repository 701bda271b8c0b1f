#!/bin/sh
# Renders the examples (the README's first command) and turns the orbiting
# moons' 12 frames into docs/orbit.gif, an animated GIF that loops, each
# frame shown for 0.15 s: the tracks of orbit.key loop, so frame 1 follows
# frame 12 without a seam. Needs POV-Ray, its
# include files and ImageMagick (apt-get install povray povray-includes
# imagemagick).
set -e
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release --target example
convert -loop 0 -delay 15 build/example/orbit[01]?.png -layers Optimize \
  docs/orbit.gif
echo "Wrote docs/orbit.gif"
