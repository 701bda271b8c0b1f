.PHONY: all
.DELETE_ON_ERROR:
all: #.png
#.png: #.dat
	povray +I#.dat +O#.png +W160 +H120 -D -V -GA +GF +FN
