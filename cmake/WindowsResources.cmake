# Each Windows program carries its icon, its version and a manifest, compiled by windres. Release
# programs leave their debug information in NAME.exe.debug beside them, linked by a debug link,
# where a debugger finds it.
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/Contact.cmake)
set(TORVANI_VERSION_QUAD "${PROJECT_VERSION}.0")
string(REPLACE "." "," TORVANI_VERSION_COMMAS "${TORVANI_VERSION_QUAD}")
set(TORVANI_ICON_FILE "${CMAKE_SOURCE_DIR}/assets/torvani.ico")

function(torvani_windows_program target description)
  set(TORVANI_RESOURCE_NAME ${target})
  set(TORVANI_RESOURCE_DESCRIPTION "${description}")
  set(dir "${CMAKE_BINARY_DIR}/resources/${target}")
  set(TORVANI_MANIFEST_FILE "${dir}/${target}.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/platform/win32/Torvani.manifest.in "${TORVANI_MANIFEST_FILE}" @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/platform/win32/Torvani.rc.in "${dir}/${target}.rc" @ONLY)
  target_sources(${target} PRIVATE "${dir}/${target}.rc")
  set_property(SOURCE "${dir}/${target}.rc" APPEND PROPERTY OBJECT_DEPENDS "${TORVANI_ICON_FILE}"
               "${TORVANI_MANIFEST_FILE}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "$<$<CONFIG:Release,MinSizeRel>:${CMAKE_OBJCOPY};--only-keep-debug;$<TARGET_FILE:${target}>;$<TARGET_FILE:${target}>.debug>"
    COMMAND "$<$<CONFIG:Release,MinSizeRel>:${CMAKE_OBJCOPY};--strip-all;--add-gnu-debuglink=$<TARGET_FILE:${target}>.debug;$<TARGET_FILE:${target}>>"
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

torvani_windows_program(torvani "Torvani: flicker-free animation")
torvani_windows_program(torvani-frames "Torvani's frame step, timed or dumped")
torvani_windows_program(torvani-bmp "Torvani's BMP loader, as a converter to PPM")
