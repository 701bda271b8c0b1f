# ball.arr: three frames of a rising ball #
height/radius, 3
1.0   0.5
1.5   0.5    # half way #
2.25  0.75
