# stones.arr: 10 frames of stones.dat, read with --text. stone and label
  are texts, in double quotes; turn is a number. The texture changes every
  two frames while the ball turns; frame 10 is frame 1 again. #

stone/label/turn, 10
"T_Stone1"   "Stone 1"     0
"T_Stone1"   "Stone 1"    30
"T_Stone8"   "Stone 8"     0
"T_Stone8"   "Stone 8"    30
"T_Stone13"  "Stone 13"    0
"T_Stone13"  "Stone 13"   30
"T_Grnt0"    "Granite 0"   0
"T_Grnt0"    "Granite 0"  30
"T_Stone21"  "Stone 21"    0
"T_Stone1"   "Stone 1"     0
