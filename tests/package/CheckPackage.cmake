# Builds the Debian package from the build folder BIN into OUT with CPack, as the README says,
# and checks it as the archive would: lintian reports no tag at all, informational and pedantic
# ones included, the run-time dependencies are the ones dpkg-shlibdeps finds plus the font, and
# the files and the menu entry are where a system-wide installation puts them, the Wayland window
# system's module among them.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BIN}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(GLOB deb "${OUT}/torvani_*.deb")
if(failed OR NOT deb)
  message(FATAL_ERROR "cpack made no package:\n${log}")
endif()

execute_process(COMMAND lintian --display-info --pedantic --fail-on error,warning,info,pedantic "${deb}" RESULT_VARIABLE failed OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "lintian: ${log}")
endif()

execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(needed libc6 libstdc\\+\\+6 fonts-liberation)
if(X11)
  list(APPEND needed libfltk1\\.3 libx11-6 libxext6)
endif()
# libdecor-0-0 only recommends the plugin that draws the title bar where the compositor draws none.
# The Wayland window system's module is loaded only when Wayland is tried, but the package holds it,
# and so what it needs.
if(WAYLAND)
  list(APPEND needed libwayland-client0 libdecor-0-0 libdecor-0-plugin-1-cairo libcairo2 libpango-1\\.0-0
       libxkbcommon0)
endif()
foreach(package ${needed})
  if(NOT depends MATCHES "(^|[ ,|])${package}( |,|$)")
    message(FATAL_ERROR "Depends lacks ${package}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -x "${deb}" "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
foreach(file usr/bin/torvani usr/bin/torvani-frames usr/bin/torvani-bmp usr/share/torvani/BG1.bmp
             usr/share/torvani/BG2.bmp usr/share/torvani/UnitR.bmp usr/share/torvani/UnitL.bmp
             usr/share/applications/${APP_ID}.desktop usr/share/metainfo/${APP_ID}.metainfo.xml
             usr/share/icons/hicolor/32x32/apps/torvani.png usr/share/icons/hicolor/48x48/apps/torvani.png
             usr/share/icons/hicolor/64x64/apps/torvani.png usr/share/icons/hicolor/128x128/apps/torvani.png
             usr/share/man/man1/torvani.1.gz usr/share/man/man1/torvani-frames.1.gz
             usr/share/man/man1/torvani-bmp.1.gz usr/share/doc/torvani/copyright usr/share/doc/torvani/LICENSE)
  if(NOT EXISTS "${OUT}/root/${file}")
    message(FATAL_ERROR "the package lacks /${file}")
  endif()
endforeach()
if(WAYLAND AND NOT EXISTS "${OUT}/root/usr/${MODULE_DIR}/torvani-wayland.so")
  message(FATAL_ERROR "the package lacks the Wayland window system's module, /usr/${MODULE_DIR}/torvani-wayland.so")
endif()
file(STRINGS "${OUT}/root/usr/share/applications/${APP_ID}.desktop" path REGEX "^Path=")
if(NOT path STREQUAL "Path=/usr/share/torvani")
  message(FATAL_ERROR "the menu entry starts the program in \"${path}\", not where the package puts the pictures")
endif()
