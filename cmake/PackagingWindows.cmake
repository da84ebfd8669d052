# What `cpack` in build-windows/ makes: the ZIP, with torvani.exe, the four pictures it reads, the
# README, the licence and the copyright file in one folder (unpack it anywhere and start torvani.exe
# there), and an installer (NSIS) that puts the same files in Program Files\Torvani, with a
# Start-menu shortcut that starts the program in that folder, where it finds its pictures. The
# copyright file names the libraries linked into the program and reproduces their notices, as
# their licences ask of every copy.
include(${CMAKE_CURRENT_LIST_DIR}/Contact.cmake)

# The texts, named .txt so that a double click opens them, are written with Windows' line ends,
# which Notepad before Windows 10 needs to show more than one line. The README is the Windows
# user's own, not the Linux one; it starts with a byte-order mark, so that such a Notepad reads
# its Cyrillic as UTF-8 too.
function(torvani_windows_text source name)
  set(content "")
  if(ARGN STREQUAL "UTF8_MARK")
    string(ASCII 239 187 191 content)
  endif()
  file(READ ${source} text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/texts/${name} CONTENT "${content}${text}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${CMAKE_BINARY_DIR}/texts/${name} DESTINATION .)
endfunction()
torvani_windows_text(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt README.txt UTF8_MARK)
torvani_windows_text(${CMAKE_SOURCE_DIR}/LICENSE LICENSE.txt)
torvani_windows_text(${CMAKE_SOURCE_DIR}/packaging/copyright.in COPYRIGHT.txt)

install(TARGETS torvani RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/assets/BG1.bmp ${CMAKE_SOURCE_DIR}/assets/BG2.bmp
              ${CMAKE_SOURCE_DIR}/assets/UnitR.bmp ${CMAKE_SOURCE_DIR}/assets/UnitL.bmp
        DESTINATION .)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Torvani)
# Apps & features' publisher, the same name as the programs' version resource.
set(CPACK_PACKAGE_VENDOR "${TORVANI_PUBLISHER}")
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

# Apps & features shows the size it finds in the uninstall key, in KB: the install folder's, once
# everything, the uninstaller too, is in it.
set(CPACK_NSIS_DEFINES "${CPACK_NSIS_DEFINES}\n!include FileFunc.nsh")
set(torvani_uninstall_key "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "\\\${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2\n  WriteRegDWORD SHCTX '${torvani_uninstall_key}' 'EstimatedSize' $0")
# CPack keeps the install folder in Software\<vendor>\Torvani and deletes that key on uninstall,
# but not the vendor's key above it, which stayed behind empty. That deletion comes after these
# commands, so they delete the key themselves first, then the vendor's if nothing else is in it.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX 'Software\\\\${TORVANI_PUBLISHER}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'\n  DeleteRegKey /ifempty SHCTX 'Software\\\\${TORVANI_PUBLISHER}'")
include(CPack)
