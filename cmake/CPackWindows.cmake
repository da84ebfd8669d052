# Per package: the ZIP unpacks into one folder of its name; the installer puts the files straight
# into its install folder.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME torvani-windows-x64-setup)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
