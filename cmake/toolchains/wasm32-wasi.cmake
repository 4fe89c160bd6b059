# WebAssembly (wasm32-wasi) with Debian's clang, lld, wasi-libc and the
# wasm32 builds of libc++: the library's physics and metadata linked into one
# WebAssembly module for the npm package (js/). CMake has no platform file
# for WASI: Platform/WASI.cmake beside this file makes it a static-only
# system whose programs are .wasm modules.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler checks link a program: a command module (the default).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# clang 14 has no WebAssembly exceptions: libc++'s throws become aborts.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
