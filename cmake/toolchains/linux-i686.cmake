# 32-bit x86 Linux build on a 64-bit Linux host (Debian: g++-multilib, and libgtest-dev:i386
# after "dpkg --add-architecture i386" for the tests). The same compiler with -m32: every
# 64-bit bitboard and key operation then runs on 32-bit halves.
# 64-bit file offsets, as on every current 32-bit Linux system, so that a file past 2 GB
# (a large book) can be sized and sought.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
# Libraries and CMake packages (GoogleTest) of the i386 architecture.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
