# Copies the example into a fresh scratch folder and runs Korvel there, so
# the work tree stays clean. Called by the build's `example` target.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/ball.dat" "${SOURCE}/ball.arr" "${SOURCE}/ball.bat"
     DESTINATION "${WORK}")
execute_process(
  COMMAND "${KORVEL}" /Dball /Aball /C3 /Oball /IDKB /Sball
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "korvel ended with status ${status}")
endif()
message("\nThe scene files and the new script ball.new are in ${WORK}")
