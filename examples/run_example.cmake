# Copies the three POV-Ray animations into a fresh scratch folder and runs
# Korvel there on each, after korvel-keys made the array files of the first
# two there from their key files: the bouncing ball (24 scene files and the
# script render.new), the orbiting moons, a scene with POV-Ray's directives
# (12 scene files and orbit.new), and the stone ball whose texture and
# label come from text columns (10 scene files and stones.new). When
# POV-Ray is installed, it then runs the lines of the scripts in parallel
# to render the frames. Called by the
# build's `example` target, so the work tree stays clean.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/bounce.dat" "${SOURCE}/render.bat" "${SOURCE}/orbit.dat"
     "${SOURCE}/orbit.bat" "${SOURCE}/orbit-frames.sh" "${SOURCE}/stones.dat"
     "${SOURCE}/stones.arr" "${SOURCE}/stones.bat" DESTINATION "${WORK}")
foreach(name IN ITEMS bounce orbit)
  execute_process(
    COMMAND "${KORVEL_KEYS}" -o "${WORK}/${name}.arr" "${SOURCE}/${name}.key"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "korvel-keys ${name}.key ended with status ${status}")
  endif()
endforeach()
foreach(args IN ITEMS "/Dbounce;/Abounce;/C24;/NA;/IVORT;/Srender"
                      "/Dorbit;/Aorbit;/C12;/NA;/R@;/P;/Sorbit"
                      "/Dstones;/Astones;/C10;/NA;/R@;/P;/Sstones;--text")
  execute_process(
    COMMAND "${KORVEL}" ${args}
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "korvel ${args} ended with status ${status}")
  endif()
endforeach()

find_program(POVRAY povray)
if(NOT POVRAY)
  message("\nThe array files bounce.arr and orbit.arr, the scene files "
          "bounce01.dat ... bounce24.dat, orbit01.dat ... orbit12.dat and "
          "stones01.dat ... stones10.dat, and the scripts render.new, "
          "orbit.new and stones.new are in ${WORK}\n"
          "POV-Ray is not installed, so no frame was rendered. With it "
          "(apt-get install povray povray-includes), run there: "
          "sh render.new; sh orbit.new; sh stones.new")
  return()
endif()

# One line of each script per frame: run them all side by side.
file(READ "${WORK}/render.new" bounce_lines)
file(READ "${WORK}/orbit.new" orbit_lines)
file(READ "${WORK}/stones.new" stones_lines)
file(WRITE "${WORK}/frames.txt"
     "${bounce_lines}${orbit_lines}${stones_lines}")
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
message("\nRendering 46 frames with ${POVRAY} ...")
execute_process(
  COMMAND xargs -d "\\n" -n 1 -P ${jobs} sh -c
  INPUT_FILE "${WORK}/frames.txt"
  OUTPUT_FILE "${WORK}/render.log"
  ERROR_FILE "${WORK}/render.log"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rendering failed (status ${status}); "
                      "see ${WORK}/render.log")
endif()
message("The frames bounce01.png ... bounce24.png, orbit01.png ... "
        "orbit12.png and stones01.png ... stones10.png are in ${WORK}\n"
        "(with the scene files and the scripts; POV-Ray's messages for "
        "each frame are in its log, bounce01.log and so on)")
