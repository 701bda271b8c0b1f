.PHONY: all
.DELETE_ON_ERROR:
FRAMES += #.png
all: #.png
#.png: #.pov
	povray +I#.pov +O#.png +W160 +H120 -D -V -GA +GF +FN 2>#.log
