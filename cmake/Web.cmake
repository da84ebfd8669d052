# The browser build (emcmake, scripts/build-web): the program as torvani.js and torvani.wasm with
# its page (platform/web/page/), the four pictures beside it, all a static web server needs; and
# the tools for node, torvani-frames started by a launcher of that name that takes the native
# tool's options and reads the pictures from the folder it is started in.
set(TORVANI_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/platform/web/WebWindow.js)
# The waits of the web window system, which Asyncify turns into the browser's.
set(TORVANI_WEB_WAITS "web_await_frame,web_sleep,web_await_visible,web_await_event,web_show_box")
set(TORVANI_WEB_COMMON -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_IMPORTS=[${TORVANI_WEB_WAITS}]" -sALLOW_MEMORY_GROWTH=1
                       --js-library ${TORVANI_WEB_LIBRARY})

target_link_options(torvani PRIVATE ${TORVANI_WEB_COMMON} -sMODULARIZE=1 -sEXPORT_NAME=TorvaniModule
                    -sENVIRONMENT=web "-sEXPORTED_RUNTIME_METHODS=[FS]")
set_property(TARGET torvani APPEND PROPERTY LINK_DEPENDS ${TORVANI_WEB_LIBRARY})

# The tools read and write the files of the machine they run on, as the native ones do.
foreach(tool torvani-frames torvani-bmp torvani-art)
  target_link_options(${tool} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
endforeach()
# The tool has the web window system in it, but no page to open it on, so nothing of it waits: it
# is built without Asyncify, whose fsync under node's own files fails in Emscripten 3.1.
target_link_options(torvani-frames PRIVATE --js-library ${TORVANI_WEB_LIBRARY})
set_property(TARGET torvani-frames APPEND PROPERTY LINK_DEPENDS ${TORVANI_WEB_LIBRARY})

# Node 18 and 20 run Emscripten 3.1's output only without their own fetch, which it mistakes for
# the browser's.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/torvani-frames CONTENT [=[#!/bin/sh
# torvani-frames on node: the native tool's options, the pictures read from the current folder.
exec node --no-experimental-fetch "$(dirname "$(readlink -f "$0")")/torvani-frames.js" "$@"
]=])
file(CHMOD ${CMAKE_BINARY_DIR}/torvani-frames PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TORVANI_WEB_FILES ${CMAKE_SOURCE_DIR}/platform/web/page/torvani.html
    ${CMAKE_SOURCE_DIR}/platform/web/page/torvani-page.js ${CMAKE_SOURCE_DIR}/platform/web/page/torvani.css
    ${CMAKE_SOURCE_DIR}/assets/BG1.bmp ${CMAKE_SOURCE_DIR}/assets/BG2.bmp ${CMAKE_SOURCE_DIR}/assets/UnitR.bmp
    ${CMAKE_SOURCE_DIR}/assets/UnitL.bmp)
set(TORVANI_WEB_COPIES)
foreach(file ${TORVANI_WEB_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name} COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/${name}
                     DEPENDS ${file} VERBATIM)
  list(APPEND TORVANI_WEB_COPIES ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(torvani-page ALL DEPENDS ${TORVANI_WEB_COPIES})
