# Toolchain for 64-bit Windows programs built on Debian with MinGW-w64 (posix
# threads) and run there under Wine. The programs are linked fully static, so
# they need no MinGW DLL beside them.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW-w64 tree (or a Qt for Windows
# given through CMAKE_PREFIX_PATH), never from the Linux system.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs through Wine.
find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VELMORA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_WINE})
endif()

# The header-only libraries and GoogleTest come from Debian's Linux packages;
# this file, run right after project(Velmora), sets them up for this build.
set(CMAKE_PROJECT_Velmora_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/windows-cross-deps.cmake)
