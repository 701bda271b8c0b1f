/* ball.pov: the ball of ball.dat as a POV-Ray 3.7 scene, for the sweep of
   sweep.key: #radius# is the ball's radius and #height# the height of its
   centre above the floor. Korvel runs with --comments=povray, so text
   inside these comments is copied as it is. The scene uses none of
   POV-Ray's directives, since each would begin with a REPLACE MARK. */

global_settings { assumed_gamma 1.0 }

camera {
  location <0, 2.2, -8>
  look_at <0, 1.4, 0>
  angle 40
}

light_source { <-5, 9, -6> color rgb <1, 1, 1> }
light_source { <6, 4, -4> color rgb 0.35 shadowless }

sky_sphere {
  pigment {
    gradient y
    color_map {
      [0.0 color rgb <0.85, 0.90, 1.00>]
      [1.0 color rgb <0.30, 0.50, 0.90>]
    }
  }
}

plane {
  y, 0
  pigment { checker color rgb <0.90, 0.90, 0.85> color rgb <0.25, 0.35, 0.55> }
  finish { diffuse 0.8 reflection 0.1 }
}

/* A post of height 2 beside the ball gives the scale. */
cylinder {
  <1.9, 0, 0.5>, <1.9, 2, 0.5>, 0.12
  pigment { color rgb <0.20, 0.60, 0.30> }
}

sphere {
  <0, #height#, 0>, #radius#
  pigment { color rgb <0.90, 0.15, 0.10> }
  finish { phong 0.8 phong_size 60 reflection 0.05 }
}
