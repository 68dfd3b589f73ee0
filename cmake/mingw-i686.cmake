# Cross build of the 32-bit Windows plug-in with mingw-w64 (i686). Programs
# built here run under Wine, so ctest in this build folder runs the Windows
# tests through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CABGUARD_MINGW_PREFIX i686-w64-mingw32)
# The win32 threading flavour needs no winpthread DLL; fall back to the
# default alternative where it is not installed.
find_program(CMAKE_C_COMPILER NAMES ${CABGUARD_MINGW_PREFIX}-gcc-win32 ${CABGUARD_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${CABGUARD_MINGW_PREFIX}-g++-win32 ${CABGUARD_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${CABGUARD_MINGW_PREFIX}-windres REQUIRED)
find_program(CABGUARD_OBJDUMP NAMES ${CABGUARD_MINGW_PREFIX}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${CABGUARD_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine in a prefix of the build folder's own, headless.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
