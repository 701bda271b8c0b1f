povray +I#.dat +O#.png +W320 +H240 -D
