# The Windows ZIP holds the program, its four pictures, the README, the licence and the copyright
# file in one folder, and nothing else.
# cmake -DBUILD=<build-windows> -DOUT=<scratch folder> -P CheckWindowsZip.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND cpack -G ZIP -B ${OUT} WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE failed
                OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cpack failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${OUT}/torvani-windows-x64.zip OUTPUT_VARIABLE listing
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "no torvani-windows-x64.zip")
endif()
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$|^$")
list(SORT entries)
set(expected torvani-windows-x64/BG1.bmp torvani-windows-x64/BG2.bmp torvani-windows-x64/COPYRIGHT.txt
             torvani-windows-x64/LICENSE.txt torvani-windows-x64/README.txt torvani-windows-x64/UnitL.bmp
             torvani-windows-x64/UnitR.bmp torvani-windows-x64/torvani.exe)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "the ZIP holds\n  ${entries}\nnot\n  ${expected}")
endif()
