# The shared libraries a program needs, as its headers list them, are only those it may need.
# cmake -DDUMP=<command;args> -DENTRY=<regex, the name in \1> -DPROGRAMS=<a;b>
#       [-DALLOWED=<names, any case>] [-DFORBIDDEN=<regex>] [-DREQUIRED=<names each must need>]
#       -DWHY=<what a stray one means>
#       -P CheckLinkedLibraries.cmake
# Windows programs: objdump -p and its "DLL Name:" lines; Linux ones: readelf -d and its NEEDED.
cmake_minimum_required(VERSION 3.20)
foreach(program ${PROGRAMS})
  execute_process(COMMAND ${DUMP} ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${DUMP} cannot read ${program}")
  endif()
  string(REGEX MATCHALL "${ENTRY}" entries "${headers}")
  if(NOT entries)
    message(FATAL_ERROR "${program} needs no library at all: not the program it should be")
  endif()
  set(needed)
  foreach(entry ${entries})
    string(REGEX REPLACE "${ENTRY}" "\\1" library "${entry}")
    string(STRIP "${library}" library)
    list(APPEND needed "${library}")
    string(TOLOWER "${library}" lowered)
    if((DEFINED ALLOWED AND NOT lowered IN_LIST ALLOWED) OR (DEFINED FORBIDDEN AND library MATCHES "${FORBIDDEN}"))
      message(FATAL_ERROR "${program} needs ${library}: ${WHY}")
    endif()
  endforeach()
  foreach(library ${REQUIRED})
    if(NOT library IN_LIST needed)
      message(FATAL_ERROR "${program} does not need ${library}, which it should: it needs ${needed}")
    endif()
  endforeach()
endforeach()
