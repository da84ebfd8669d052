# What `cpack` in build-windows/ makes: the ZIP, with torvani.exe, the four pictures it reads, the
# README, the licence and the copyright file in one folder (unpack it anywhere and start torvani.exe
# there), and an installer (NSIS) that puts the same files in Program Files\Torvani, with a
# Start-menu shortcut that starts the program in that folder, where it finds its pictures. The
# copyright file names the libraries linked into the program and reproduces their notices, as
# their licences ask of every copy.
include(${CMAKE_CURRENT_LIST_DIR}/Contact.cmake)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/COPYRIGHT @ONLY)
install(TARGETS torvani RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/assets/BG1.bmp ${CMAKE_SOURCE_DIR}/assets/BG2.bmp
              ${CMAKE_SOURCE_DIR}/assets/UnitR.bmp ${CMAKE_SOURCE_DIR}/assets/UnitL.bmp
        DESTINATION .)
# Named .txt, so that a double click opens them.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_BINARY_DIR}/COPYRIGHT DESTINATION . RENAME COPYRIGHT.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Torvani)
set(CPACK_PACKAGE_VENDOR "Torvani")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Flicker-free animation from a hidden page")
set(CPACK_PACKAGE_FILE_NAME torvani-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Torvani)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Torvani)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackWindows.cmake)

# A 64-bit installer: Debian's Wine runs no 32-bit program, and it is a 64-bit program it installs.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Torvani)
set(CPACK_NSIS_DISPLAY_NAME Torvani)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/assets/torvani.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/assets/torvani.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME torvani.exe)
# The shortcut's working folder is the output path when it is made: the install folder.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "SetOutPath '$INSTDIR'\n  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Torvani.lnk' '$INSTDIR\\\\torvani.exe'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Torvani.lnk'")
include(CPack)
