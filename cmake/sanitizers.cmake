# Sanitizer and fuzzing builds (presets asan, tsan and fuzz; the options
# EXT_TUQ_FUZZ and EXT_TUQ_NO_UNDEFINED are in CMakeLists.txt).
#
# The asan and fuzz presets build every target with clang's -shared-libsan:
# the shared library then records the sanitizer runtime as a dependency
# instead of leaving its __asan_ symbols undefined, so it still links with
# --no-undefined, and the test programs and the library share one runtime
# when a test loads the library with dlopen. The runtime lives in clang's own
# directory, outside the loader's search path: the programs of the build tree
# carry it in their run path.
#
# ThreadSanitizer's shared runtime (clang 14) crashes at start-up on this
# platform, so the tsan preset links the static runtime into each program;
# the library's __tsan_ symbols are then resolved from the program that
# loads it, and the library is linked without --no-undefined
# (EXT_TUQ_NO_UNDEFINED=OFF). Every other build keeps the check.

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-shared-libsan")
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
    OUTPUT_VARIABLE EXT_TUQ_SANITIZER_RUNTIME_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _ext_tuq_rt_result)
  if(NOT _ext_tuq_rt_result EQUAL 0 OR NOT IS_DIRECTORY "${EXT_TUQ_SANITIZER_RUNTIME_DIR}")
    message(FATAL_ERROR "cannot find clang's sanitizer runtime directory "
                        "(${CMAKE_CXX_COMPILER} --print-runtime-dir)")
  endif()
  message(STATUS "Sanitizer runtime: ${EXT_TUQ_SANITIZER_RUNTIME_DIR}")
  list(APPEND CMAKE_BUILD_RPATH "${EXT_TUQ_SANITIZER_RUNTIME_DIR}")
endif()
