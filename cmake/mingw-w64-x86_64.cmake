# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64).
#
# The POSIX thread variant of the compilers is taken: the test programs use
# std::thread, which the win32 variant of this GCC does not provide. Every
# binary is linked with -static, so libgcc, libstdc++ and winpthread are part
# of it and ext_tuq.dll imports only Windows system DLLs (KERNEL32 and the C
# runtime).
#
# Programs built here run on the build machine through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR), so CTest runs the Windows suite.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EXT_TUQ_MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${EXT_TUQ_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${EXT_TUQ_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${EXT_TUQ_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${EXT_TUQ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Stand-alone binaries: no libgcc_s_seh-1.dll, libstdc++-6.dll or
# libwinpthread-1.dll beside them.
set(EXT_TUQ_MINGW_STATIC "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${EXT_TUQ_MINGW_STATIC}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${EXT_TUQ_MINGW_STATIC}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${EXT_TUQ_MINGW_STATIC}")

# Wine runs the Windows programs on this machine. Debian installs wine64
# under /usr/lib/wine; `wine` chooses the 64-bit loader for a 64-bit program.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(EXT_TUQ_WINE NAMES wine wine64
               PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine
               NO_CMAKE_FIND_ROOT_PATH)
  if(EXT_TUQ_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${EXT_TUQ_WINE}" CACHE FILEPATH
        "Runs the Windows programs on the build machine")
  endif()
endif()
