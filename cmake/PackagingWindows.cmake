# The Windows ZIP: torvani.exe and the four pictures it reads, in one folder. Unpack it anywhere
# and start torvani.exe there. `cpack` in build-windows/ makes it.
install(TARGETS torvani RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/assets/BG1.bmp ${CMAKE_SOURCE_DIR}/assets/BG2.bmp
              ${CMAKE_SOURCE_DIR}/assets/UnitR.bmp ${CMAKE_SOURCE_DIR}/assets/UnitL.bmp
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Torvani)
set(CPACK_PACKAGE_VENDOR "Torvani")
set(CPACK_PACKAGE_FILE_NAME torvani-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
