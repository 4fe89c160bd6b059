# One version everywhere: fails when any of these disagree.
#
#   HEADER      ext_tuq_version.h: MAJOR.MINOR.PATCH and the STRING (which
#               must spell the three)
#   CHANGELOG   CHANGELOG.md: the newest released entry "## [X.Y.Z] - date"
#   TOOL        ext-tuq: the first line of --version, "ext-tuq X.Y.Z" (or
#               "ext-tuq FULL", the header's EXT_TUQ_VERSION_FULL)
#               (EMULATOR runs it, e.g. wine; LIB is passed as --lib)
#   PKGCONFIG   ext_tuq.pc: its Version field
#   CPACK_CONFIG  CPackConfig.cmake: the package version and file name
#   PACKAGES    package files, by name: ext_tuq-X.Y.Z-Linux-x86_64.tar.gz,
#               ext-tuq_X.Y.Z_ARCH.deb, ext_tuq-X.Y.Z-win64.zip
#
# Each is optional except HEADER and CHANGELOG.
# cmake -DHEADER=... -DCHANGELOG=... [-DTOOL=...] [-DPACKAGES=a;b] -P check_version.cmake
cmake_minimum_required(VERSION 3.25)

set(found)
set(failed FALSE)
macro(seen what version)
  list(APPEND found "${what}: ${version}")
  if(NOT DEFINED reference)
    set(reference "${version}")
    set(reference_from "${what}")
  elseif(NOT "${version}" STREQUAL "${reference}")
    message(SEND_ERROR "check_version: ${what} says ${version}, ${reference_from} says ${reference}")
    set(failed TRUE)
  endif()
endmacro()

foreach(var HEADER CHANGELOG)
  if(NOT EXISTS "${${var}}")
    message(FATAL_ERROR "check_version: ${var} '${${var}}' does not exist")
  endif()
endforeach()

file(READ "${HEADER}" header)
foreach(part MAJOR MINOR PATCH)
  if(NOT header MATCHES "#define EXT_TUQ_VERSION_${part} ([0-9]+)\n")
    message(FATAL_ERROR "check_version: no EXT_TUQ_VERSION_${part} in ${HEADER}")
  endif()
  set(${part} ${CMAKE_MATCH_1})
endforeach()
if(NOT header MATCHES "#define EXT_TUQ_VERSION_STRING \"([^\"]*)\"")
  message(FATAL_ERROR "check_version: no EXT_TUQ_VERSION_STRING in ${HEADER}")
endif()
seen("header EXT_TUQ_VERSION_STRING" "${CMAKE_MATCH_1}")
seen("header EXT_TUQ_VERSION_MAJOR/_MINOR/_PATCH" "${MAJOR}.${MINOR}.${PATCH}")

file(STRINGS "${CHANGELOG}" entries REGEX "^## \\[")
set(newest)
foreach(e IN LISTS entries)
  if(e MATCHES "^## \\[([0-9][^]]*)\\]")
    set(newest "${CMAKE_MATCH_1}")
    break()
  endif()
endforeach()
if(NOT newest)
  message(FATAL_ERROR "check_version: no released entry '## [X.Y.Z]' in ${CHANGELOG}")
endif()
seen("CHANGELOG.md newest entry" "${newest}")

if(TOOL)
  set(lib_args)
  if(LIB)
    set(lib_args --lib "${LIB}")
  endif()
  separate_arguments(emulator NATIVE_COMMAND "${EMULATOR}")
  execute_process(COMMAND ${emulator} "${TOOL}" --version ${lib_args}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "^ext-tuq ([^\r\n]+)")
    message(FATAL_ERROR "check_version: '${TOOL} --version' failed (${rc}):\n${out}${err}")
  endif()
  # The release's number, or this build's full version (the header's
  # EXT_TUQ_VERSION_FULL: the number and -dev...) when it is not the release.
  set(tool_version "${CMAKE_MATCH_1}")
  if(header MATCHES "#define EXT_TUQ_VERSION_FULL \"([^\"]*)\"" AND tool_version STREQUAL CMAKE_MATCH_1)
    string(REGEX REPLACE "-dev.*$" "" tool_version "${tool_version}")
  endif()
  seen("ext-tuq --version" "${tool_version}")
endif()

if(PKGCONFIG)
  file(STRINGS "${PKGCONFIG}" pc REGEX "^Version: ")
  string(REPLACE "Version: " "" pc "${pc}")
  seen("ext_tuq.pc Version" "${pc}")
endif()

if(CPACK_CONFIG)
  include("${CPACK_CONFIG}")
  seen("CPACK_PACKAGE_VERSION" "${CPACK_PACKAGE_VERSION}")
  if(NOT CPACK_PACKAGE_FILE_NAME MATCHES "^ext_tuq-(.+)-(Linux-x86_64|Linux-aarch64|win64)$")
    message(FATAL_ERROR "check_version: unexpected package file name ${CPACK_PACKAGE_FILE_NAME}")
  endif()
  seen("package file name ${CPACK_PACKAGE_FILE_NAME}" "${CMAKE_MATCH_1}")
endif()

foreach(p IN LISTS PACKAGES)
  get_filename_component(name "${p}" NAME)
  if(name MATCHES "^ext_tuq-(.+)-Linux-x86_64\\.tar\\.gz$")
    seen("package ${name}" "${CMAKE_MATCH_1}")
  elseif(name MATCHES "^ext-tuq_([^_]+)_[a-z0-9]+\\.deb$")
    seen("package ${name}" "${CMAKE_MATCH_1}")
  elseif(name MATCHES "^ext_tuq-(.+)-win64\\.zip$")
    seen("package ${name}" "${CMAKE_MATCH_1}")
  else()
    message(SEND_ERROR "check_version: '${name}' is not a package name of this project")
    set(failed TRUE)
  endif()
endforeach()

list(JOIN found "\n  " listing)
if(failed)
  message(FATAL_ERROR "check_version: the versions disagree:\n  ${listing}")
endif()
message(STATUS "check_version: ${reference} everywhere:\n  ${listing}")
