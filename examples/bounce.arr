# bounce.arr: 24 frames of the ball in bounce.dat. height is the height of
  the ball's lowest point, squash its height over its width: below 1 it is
  flattened against the floor, above 1 stretched by its speed. angle turns
  the camera, easing from -30 to 20 degrees; the last frame is held. #

height/squash/angle, 24

# the drop #
2.000  1.00  -30.0
1.944  1.00  -29.7
1.778  1.02  -28.8
1.500  1.05  -27.5
1.111  1.10  -25.6
0.611  1.15  -23.4

# first impact: the ball squashes and springs back #
0.000  0.80  -20.9
0.000  0.60  -18.0
0.000  0.85  -15.0

# first bounce #
0.450  1.10  -11.7
0.750  1.04   -8.4
0.900  1.00   -5.0
0.750  1.04   -1.6
0.450  1.10    1.7

# second impact and a small bounce #
0.000  0.75    5.0
0.000  0.85    8.0
0.200  1.04   10.9
0.300  1.00   13.4
0.200  1.04   15.6

# at rest #
0.000  0.90   17.5
0.000  0.97   18.8
0.000  1.00   19.7
0.000  1.00   20.0
0.000  1.00   20.0
