# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread model gives std::thread and std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMIRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMIRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMIRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMIRA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELMIRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every .exe stands alone: the GCC runtime, libstdc++ and winpthread are linked in, so
# neither a Windows machine nor wine needs the MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under wine: ctest, and gtest_discover_tests when it lists a test
# program's cases at build time, go through it.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(VELMIRA_WINE NAMES wine wine64)
    if(VELMIRA_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMIRA_WINE})
    endif()
endif()
