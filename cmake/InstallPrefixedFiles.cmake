# Run when installing: writes the desktop entry and the manual pages for the prefix being
# installed to, and installs them. The files are written apart for each destination, so that two
# installations from one build folder at once do not share them.
set(TORVANI_PICTURES "${CMAKE_INSTALL_PREFIX}/${TORVANI_DATADIR}/torvani")
set(TORVANI_MODULES "${CMAKE_INSTALL_PREFIX}/${TORVANI_MODULE_DIR}")
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${TORVANI_GENERATED}/prefixed/${destination}")

# The menu entry starts the program by its full path: a prefix's bin/ (~/.local/bin, say) is not
# on every desktop's PATH. A path with characters the entry's Exec key reserves is quoted as it
# asks, and then its backslashes escaped once more, as in any of the entry's strings.
set(TORVANI_EXEC "${CMAKE_INSTALL_PREFIX}/${TORVANI_BINDIR}/torvani")
string(REPLACE "%" "%%" TORVANI_EXEC "${TORVANI_EXEC}")
if(TORVANI_EXEC MATCHES "[^-A-Za-z0-9_/.+,@=:%]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" TORVANI_EXEC "${TORVANI_EXEC}")
  string(REPLACE "\\" "\\\\" TORVANI_EXEC "\"${TORVANI_EXEC}\"")
endif()
configure_file("${TORVANI_SOURCE_DIR}/packaging/torvani.desktop.in" "${stage}/${TORVANI_APP_ID}.desktop" @ONLY)
file(INSTALL "${stage}/${TORVANI_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${TORVANI_DATADIR}/applications")

foreach(page torvani torvani-frames torvani-bmp)
  configure_file("${TORVANI_SOURCE_DIR}/docs/man/${page}.1.in" "${stage}/${page}.1" @ONLY)
  execute_process(COMMAND gzip -9nf "${stage}/${page}.1" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${stage}/${page}.1")
  endif()
  file(INSTALL "${stage}/${page}.1.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${TORVANI_MANDIR}/man1")
endforeach()
