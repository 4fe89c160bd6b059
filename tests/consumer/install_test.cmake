# Installs the build tree into a fresh prefix, builds tests/consumer against
# the installed CMake package (and consumer.c once more through pkg-config
# when pkg-config is there), runs both, and runs the installed tool, which
# must find the installed library by itself.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=lib
#       -DDOCDIR=share/doc/ext_tuq -DVERSION=1.1.0 -DVERSION_MAJOR=1 [-DREADELF=readelf]
#       -DGENERATOR=Ninja -DC_COMPILER=cc [-DC_FLAGS=...] [-DLINKER_FLAGS=...]
#       -P install_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(f
    "${LIBDIR}/libext_tuq.so"
    "${LIBDIR}/libext_tuq.so.${VERSION_MAJOR}"
    "${LIBDIR}/libext_tuq.so.${VERSION}"
    "include/ext_tuq.h"
    "include/ext_tuq_version.h"
    "include/ext_tuq_exports.h"
    "${DOCDIR}/functions.md"
    "${DOCDIR}/CHANGELOG.md"
    "${DOCDIR}/LICENSE"
    "bin/ext-tuq"
    "${LIBDIR}/cmake/ext_tuq/ext_tuqConfig.cmake"
    "${LIBDIR}/cmake/ext_tuq/ext_tuqConfigVersion.cmake"
    "${LIBDIR}/cmake/ext_tuq/ext_tuqTargets.cmake"
    "${LIBDIR}/pkgconfig/ext_tuq.pc")
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The versioned file, its soname, and the links to it.
foreach(link "libext_tuq.so" "libext_tuq.so.${VERSION_MAJOR}")
  if(NOT IS_SYMLINK "${prefix}/${LIBDIR}/${link}")
    message(FATAL_ERROR "${LIBDIR}/${link} is not a link")
  endif()
endforeach()
file(REAL_PATH "${prefix}/${LIBDIR}/libext_tuq.so" real)
file(REAL_PATH "${prefix}/${LIBDIR}/libext_tuq.so.${VERSION}" versioned)
if(NOT real STREQUAL versioned)
  message(FATAL_ERROR "libext_tuq.so leads to ${real}")
endif()
if(READELF)
  run(${READELF} -d "${prefix}/${LIBDIR}/libext_tuq.so.${VERSION}")
  if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libext_tuq\\.so\\.${VERSION_MAJOR}\\]")
    message(FATAL_ERROR "soname of the installed library is not libext_tuq.so.${VERSION_MAJOR}:\n${run_output}")
  endif()
endif()

# find_package(ext_tuq) -> ext_tuq::ext_tuq
run(${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/consumer" -B "${WORK_DIR}/consumer"
    -G "${GENERATOR}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_PREFIX_PATH=${prefix}")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/consumer")
run("${WORK_DIR}/consumer/ext_tuq_consumer")
if(NOT run_output MATCHES "ext_tuq ${VERSION}\nq1 = 11\\.4155239415 W/m")
  message(FATAL_ERROR "find_package consumer printed:\n${run_output}")
endif()
message(STATUS "find_package consumer: ${run_output}")

# The installed tool finds the installed library without --lib.
run("${prefix}/bin/ext-tuq" MPUK_ 5 3 80 50 8)
if(NOT run_output MATCHES "q1 = 11\\.4155239414")
  message(FATAL_ERROR "installed ext-tuq printed:\n${run_output}")
endif()
run("${prefix}/bin/ext-tuq" --version)
if(NOT run_output MATCHES "^ext-tuq ${VERSION}(-[^\n]*)?\nlibrary: [^\n]*/libext_tuq\\.so \\(libext_tuq\\.so\\.${VERSION}\\)")
  message(FATAL_ERROR "installed ext-tuq --version printed:\n${run_output}")
endif()

# pkg-config, where it is installed.
find_program(PKG_CONFIG NAMES pkg-config pkgconf)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
  run(${PKG_CONFIG} --cflags --libs ext_tuq)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${C_FLAGS} ${LINKER_FLAGS}")
  run(${C_COMPILER} ${extra} "${SOURCE_DIR}/tests/consumer/consumer.c" ${flags}
      -o "${WORK_DIR}/consumer_pc")
  set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}:$ENV{LD_LIBRARY_PATH}")
  run("${WORK_DIR}/consumer_pc")
  if(NOT run_output MATCHES "q1 = 11\\.4155239415 W/m")
    message(FATAL_ERROR "pkg-config consumer printed:\n${run_output}")
  endif()
  message(STATUS "pkg-config consumer: ${run_output}")
else()
  message(STATUS "pkg-config not found: the pkg-config consumer is not built")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
