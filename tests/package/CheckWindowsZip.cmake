# The Windows ZIP holds the program, its four pictures, the README, the licence and the copyright
# file in one folder, and nothing else. The texts have Windows' line ends, and the README is the
# Windows text (packaging/README-windows.txt, after UTF-8's mark), not the Linux one.
# cmake -DBUILD=<build-windows> -DOUT=<scratch folder> -DSOURCE=<source> -DVERSION=<version>
#       -P CheckWindowsZip.cmake
cmake_policy(SET CMP0007 NEW)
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

file(MAKE_DIRECTORY ${OUT}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${OUT}/torvani-windows-x64.zip WORKING_DIRECTORY ${OUT}/unpacked
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the ZIP does not unpack")
endif()
set(unpacked ${OUT}/unpacked/torvani-windows-x64)
# Read as bytes: file(READ) as text would drop the CRs.
foreach(name README.txt LICENSE.txt COPYRIGHT.txt)
  file(READ ${unpacked}/${name} hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  list(JOIN bytes " " bytes)
  string(REGEX MATCHALL "0a" lf "${bytes}")
  string(REGEX MATCHALL "0d 0a" crlf "${bytes}")
  list(LENGTH lf lf)
  list(LENGTH crlf crlf)
  if(lf EQUAL 0 OR NOT lf EQUAL crlf)
    math(EXPR bare "${lf} - ${crlf}")
    message(FATAL_ERROR "${name}: ${bare} of its ${lf} lines do not end in CR LF")
  endif()
endforeach()

file(READ ${SOURCE}/packaging/README-windows.txt readme)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" readme "${readme}")
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${OUT}/README-expected.txt "${readme}")
file(READ ${OUT}/README-expected.txt expected_hex HEX)
file(READ ${unpacked}/README.txt readme_hex HEX)
if(NOT readme_hex STREQUAL "efbbbf${expected_hex}")
  message(FATAL_ERROR "README.txt is not packaging/README-windows.txt after UTF-8's mark, in CR LF lines")
endif()
