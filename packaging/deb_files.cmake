# Runs after CPack has installed korvel into its staging folder and before it
# makes the .deb: adds the copyright file and changelog that every Debian
# package ships, and compresses the manual pages as Debian packages do.
set(prefix "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${prefix}/share/doc/korvel")
set(man "${prefix}/share/man/man1")

file(MAKE_DIRECTORY "${doc}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" license)
file(WRITE "${doc}/copyright" "${license}")
execute_process(
  COMMAND gzip -9n -c "${CMAKE_CURRENT_LIST_DIR}/changelog"
  OUTPUT_FILE "${doc}/changelog.gz"
  RESULT_VARIABLE changelog_status)
execute_process(COMMAND gzip -9n -f "${man}/korvel.1" "${man}/korvel-keys.1"
                        "${man}/korvel-status.1"
                RESULT_VARIABLE man_status)
if(NOT changelog_status EQUAL 0 OR NOT man_status EQUAL 0)
  message(FATAL_ERROR "gzip failed")
endif()

file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" "${man}/korvel.1.gz"
     "${man}/korvel-keys.1.gz" "${man}/korvel-status.1.gz"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD "${prefix}/share/doc" "${doc}"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
