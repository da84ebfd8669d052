# The Windows ZIP: torvani.exe and the four pictures it reads, in one folder, with the licence
# and the copyright file, which names the libraries linked into the program and reproduces their
# notices, as their licences ask of every copy. Unpack it anywhere and start torvani.exe there.
# `cpack` in build-windows/ makes it.
include(${CMAKE_CURRENT_LIST_DIR}/Contact.cmake)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/COPYRIGHT @ONLY)
install(TARGETS torvani RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/assets/BG1.bmp ${CMAKE_SOURCE_DIR}/assets/BG2.bmp
              ${CMAKE_SOURCE_DIR}/assets/UnitR.bmp ${CMAKE_SOURCE_DIR}/assets/UnitL.bmp
              ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/COPYRIGHT
        DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Torvani)
set(CPACK_PACKAGE_VENDOR "Torvani")
set(CPACK_PACKAGE_FILE_NAME torvani-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
