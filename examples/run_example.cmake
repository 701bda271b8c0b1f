# Copies the bouncing-ball animation into a fresh scratch folder, makes its
# array file there from its keyframes with korvel-keys, runs Korvel there (24
# scene files and the script render.new), and, when POV-Ray is installed,
# runs the script's lines in parallel to render the frames. Called by the
# build's `example` target, so the work tree stays clean.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/bounce.dat" "${SOURCE}/render.bat" DESTINATION "${WORK}")
execute_process(
  COMMAND "${KORVEL_KEYS}" -o "${WORK}/bounce.arr" "${SOURCE}/bounce.key"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvel-keys ended with status ${status}")
endif()
execute_process(
  COMMAND "${KORVEL}" /Dbounce /Abounce /C24 /NA /IVORT /Srender
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvel ended with status ${status}")
endif()

find_program(POVRAY povray)
if(NOT POVRAY)
  message("\nThe array file bounce.arr, the scene files bounce01.dat ... "
          "bounce24.dat and the script render.new are in ${WORK}\n"
          "POV-Ray is not installed, so no frame was rendered. With it "
          "(apt-get install povray), run there: sh render.new")
  return()
endif()

# One line of render.new per frame: run them side by side.
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
message("\nRendering 24 frames with ${POVRAY} ...")
execute_process(
  COMMAND xargs -d "\\n" -n 1 -P ${jobs} sh -c
  INPUT_FILE "${WORK}/render.new"
  OUTPUT_FILE "${WORK}/render.log"
  ERROR_FILE "${WORK}/render.log"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rendering failed (status ${status}); "
                      "see ${WORK}/render.log")
endif()
message("The frames bounce01.png ... bounce24.png are in ${WORK}\n"
        "(with the scene files, render.new, and POV-Ray's messages in "
        "render.log)")
