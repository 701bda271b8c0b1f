# orbit.arr: 12 frames of orbit.dat. spin turns the outer moon by 10
  degrees a frame (the inner ones up to three times as fast); lift raises
  the camera from 1 to 6, easing in and out. The last frame is held. #

spin/lift, 12
  0  1.0000
 10  1.1224
 20  1.4775
 30  2.0305
 40  2.7275
 50  3.5000
 60  4.2725
 70  4.9695
 80  5.5225
 90  5.8776
100  6.0000
100  6.0000
