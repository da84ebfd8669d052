# Installing Torvani like any desktop program (cmake --install), and its Debian package
# (cpack -G DEB). Included by the top CMakeLists.txt for the X11 build.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Contact.cmake)

# Where the project is published. The application id names the desktop entry and the AppStream
# entry; the addresses go into the AppStream entry and the package.
set(TORVANI_SCREENSHOT_URL "https://raw.githubusercontent.com/torvani/torvani/main/docs/screenshot.png"
    CACHE STRING "Where the AppStream entry finds docs/screenshot.png")
set(TORVANI_RELEASE_DATE "2026-12-24")
set(TORVANI_RELEASE_DATE_RFC2822 "Thu, 24 Dec 2026 12:00:00 +0000")
set(TORVANI_VERSION "${PROJECT_VERSION}")

set(TORVANI_GENERATED "${CMAKE_BINARY_DIR}/install-files")

install(TARGETS torvani torvani-frames torvani-bmp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Wayland window system, in the private folder the programs find it in, relative to their own.
set(TORVANI_STRIPPED ${CMAKE_INSTALL_BINDIR}/torvani ${CMAKE_INSTALL_BINDIR}/torvani-frames
    ${CMAKE_INSTALL_BINDIR}/torvani-bmp)
if(TORVANI_WAYLAND)
  install(TARGETS torvani_wayland_module LIBRARY DESTINATION ${TORVANI_MODULE_DIR})
  list(APPEND TORVANI_STRIPPED ${TORVANI_MODULE_DIR}/torvani-wayland.so)
endif()
# A stripped installation (cmake --install --strip, and the package) also drops the compilers'
# version notes, which strip keeps and nothing at run time reads, from the programs and the module.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file ${TORVANI_STRIPPED})
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")
install(FILES assets/BG1.bmp assets/BG2.bmp assets/UnitR.bmp assets/UnitL.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/torvani)

# The icons are drawn by our generator at build time: the window's own 32-pixel icon and the
# larger renderings desktops pick for menus and launchers.
set(TORVANI_ICON_SIZES 32 48 64 128 256)
set(icon_files)
foreach(size IN LISTS TORVANI_ICON_SIZES)
  list(APPEND icon_files "${TORVANI_GENERATED}/icons/torvani-${size}.png")
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND ${CMAKE_COMMAND} -E make_directory "${TORVANI_GENERATED}/icons"
                   COMMAND torvani-art --icons "${TORVANI_GENERATED}/icons"
                   DEPENDS torvani-art
                   COMMENT "Drawing the icons")
add_custom_target(torvani_icons ALL DEPENDS ${icon_files})
foreach(size IN LISTS TORVANI_ICON_SIZES)
  install(FILES "${TORVANI_GENERATED}/icons/torvani-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME torvani.png)
endforeach()

configure_file(packaging/metainfo.xml.in "${TORVANI_GENERATED}/${TORVANI_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${TORVANI_GENERATED}/${TORVANI_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

configure_file(packaging/copyright.in "${TORVANI_GENERATED}/copyright" @ONLY)
configure_file(packaging/changelog.in "${TORVANI_GENERATED}/changelog" @ONLY)
add_custom_command(OUTPUT "${TORVANI_GENERATED}/changelog.gz"
                   COMMAND gzip -9nkf "${TORVANI_GENERATED}/changelog"
                   DEPENDS "${TORVANI_GENERATED}/changelog")
add_custom_target(torvani_changelog ALL DEPENDS "${TORVANI_GENERATED}/changelog.gz")
install(FILES "${TORVANI_GENERATED}/copyright" "${TORVANI_GENERATED}/changelog.gz" LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torvani)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME torvani)

# The desktop entry and the manual pages name the folder the pictures are installed in, which
# is known only when installing (cmake --install --prefix, or CPack's /usr): they are written
# then, for the prefix of that installation.
install(CODE "
  set(TORVANI_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(TORVANI_GENERATED \"${TORVANI_GENERATED}\")
  set(TORVANI_APP_ID \"${TORVANI_APP_ID}\")
  set(TORVANI_VERSION \"${TORVANI_VERSION}\")
  set(TORVANI_RELEASE_DATE \"${TORVANI_RELEASE_DATE}\")
  set(TORVANI_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(TORVANI_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(TORVANI_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(TORVANI_MODULE_DIR \"${TORVANI_MODULE_DIR}\")
")
install(SCRIPT cmake/InstallPrefixedFiles.cmake)

set(CPACK_PACKAGE_NAME torvani)
set(CPACK_PACKAGE_VENDOR "${TORVANI_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${TORVANI_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flicker-free animation drawn on a hidden page")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Torvani shows a landscape scrolling slowly to the left, with riders galloping
across it in both directions. Every frame is composed on a hidden page and
copied to the window in one block transfer, so no half-drawn frame is ever
seen; a check box puts the page itself in view, to show the flicker the hidden
page avoids.

The pictures are read from the folder the program is started in; the menu
entry starts it on the pictures installed with it. Two tools come along:
torvani-frames runs the frame step and measures the frame rate, torvani-bmp
decodes a bitmap with the program's own loader.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TORVANI_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries are found by dpkg-shlibdeps; the face the window's text is drawn in is not a
# library, so it is named here, and neither is the plugin libdecor loads to draw the Wayland
# window's title bar where the compositor draws none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
if(TORVANI_WAYLAND)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libdecor-0-plugin-1-cairo")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
