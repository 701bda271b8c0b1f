povray +I#.dat +O#.png +W160 +H120 +A0.3 -D -V -GA +GF +FN 2>#.log
