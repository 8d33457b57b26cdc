# Run by cpack on the staged tree of the Debian package: Debian keeps the binaries of games
# in /usr/games. The binary finds its assets the same way from there (../share/mallday/assets).
set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(CPACK_GENERATOR STREQUAL "DEB" AND EXISTS "${stage}/bin/mallday")
  file(MAKE_DIRECTORY "${stage}/games")
  file(RENAME "${stage}/bin/mallday" "${stage}/games/mallday")
  file(GLOB left "${stage}/bin/*")
  if(NOT left)
    file(REMOVE_RECURSE "${stage}/bin")
  endif()
endif()
