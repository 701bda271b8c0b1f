render #.dat #.tga
