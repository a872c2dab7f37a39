# Shared part of the two Windows cross builds with MinGW-w64 (Debian: g++-mingw-w64-x86-64,
# g++-mingw-w64-i686). HALCYRA_MINGW_TRIPLE names the target before this file is included.
set(CMAKE_SYSTEM_NAME Windows)
# The posix thread model: std::thread and std::mutex need it with this compiler.
set(CMAKE_C_COMPILER ${HALCYRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HALCYRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HALCYRA_MINGW_TRIPLE}-windres)
# The C++ runtime, libgcc and winpthread are linked in, so halcyra.exe needs no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_FIND_ROOT_PATH /usr/${HALCYRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The test suite needs GoogleTest built for Windows; these builds make the engine and tools.
set(HALCYRA_TESTS OFF CACHE BOOL "Build the test suite")
# CTest runs the Windows test executable under Wine where it is installed.
find_program(HALCYRA_WINE wine)
if(HALCYRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${HALCYRA_WINE})
endif()
