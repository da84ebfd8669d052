# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64). The posix
# thread model, because GoogleTest needs std::thread and std::mutex; everything linked
# statically, so that the exe files need no DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TORVANI_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TORVANI_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TORVANI_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TORVANI_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVANI_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests, and test discovery, run the exe files under Wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;--test)
