povray +I#.dat +O#.png +W160 +H120 -D -V -GA +GF +FN 2>#.log
