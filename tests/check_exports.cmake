# The shared library's dynamic interface, as the loader sees it:
#
#  - the defined dynamic symbols are exactly the exports of the list
#    (src/meta/exports.list): no C++ runtime, template or internal name
#    leaks past the version script;
#  - no symbol has STB_GNU_UNIQUE binding and the dynamic section carries no
#    NODELETE flag: either would pin the image in memory after dlclose, and
#    a reload must restart the generator from its seed;
#  - every export starts on a 64-byte boundary;
#  - the libraries it needs (NEEDED) are libc and libm only (and the dynamic
#    loader, where listed): no C++ runtime for a C host to pull in. A
#    sanitized build (-DSANITIZED=ON) may need the sanitizer's runtime and,
#    for UBSan's type information, the C++ runtime too.
#
# cmake -DLIBRARY=path/libext_tuq.so -DNM=nm -DREADELF=readelf [-DSANITIZED=ON]
#       -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARY NM READELF)
  if(NOT ${var})
    message(FATAL_ERROR "check_exports: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "check_exports: no library at ${LIBRARY}")
endif()

# The exports of the library's list.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/exports.cmake)
ext_tuq_read_exports(${CMAKE_CURRENT_LIST_DIR}/../src/meta/exports.list list)
set(expected ${list_NAMES})
list(LENGTH expected n_expected)
list(SORT expected)

function(run_tool out)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " cmd)
    message(FATAL_ERROR "check_exports: '${cmd}' failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Defined dynamic symbols: "address type name" per line.
run_tool(nm_out "${NM}" -D --defined-only "${LIBRARY}")
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(defined)
set(unique)
set(unaligned)
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^([0-9a-fA-F]*) *([A-Za-z]) (.+)$")
    set(address "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    list(APPEND defined "${name}")
    if(type STREQUAL "u")
      list(APPEND unique "${name}")
    endif()
    if(type MATCHES "^[Tt]$" AND NOT address MATCHES "[048cC]0$")
      list(APPEND unaligned "${name} at ${address}")
    endif()
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "check_exports: unexpected nm line: '${line}'")
  endif()
endforeach()
list(SORT defined)

set(failed FALSE)
if(NOT defined STREQUAL expected)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  if(defined)
    list(REMOVE_ITEM missing ${defined})
  endif()
  message(SEND_ERROR "check_exports: the defined dynamic symbols are not the ${n_expected} exports\n"
    "  extra:   ${extra}\n  missing: ${missing}\n  all:     ${defined}")
  set(failed TRUE)
endif()
if(unique)
  message(SEND_ERROR "check_exports: STB_GNU_UNIQUE symbols keep the library loaded: ${unique}")
  set(failed TRUE)
endif()

if(unaligned)
  message(SEND_ERROR "check_exports: exports not on a 64-byte boundary: ${unaligned}")
  set(failed TRUE)
endif()

run_tool(dyn_out "${READELF}" -d -W "${LIBRARY}")
if(dyn_out MATCHES "NODELETE")
  message(SEND_ERROR "check_exports: the dynamic section marks the library NODELETE:\n${dyn_out}")
  set(failed TRUE)
endif()

set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux-x86-64\\.so\\.2)$")
if(SANITIZED)
  # The sanitizer's runtime, and the C++ runtime for the type information
  # that UBSan's function-type check refers to.
  set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux-x86-64\\.so\\.2|libclang_rt\\..*|libstdc\\+\\+\\.so\\.6)$")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]*\\]" needed_entries "${dyn_out}")
set(needed)
foreach(entry IN LISTS needed_entries)
  string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" name "${entry}")
  list(APPEND needed "${name}")
  if(NOT name MATCHES "${allowed}")
    message(SEND_ERROR "check_exports: the library needs ${name} (allowed: libc, libm)")
    set(failed TRUE)
  endif()
endforeach()
if(NOT needed)
  message(SEND_ERROR "check_exports: no NEEDED entries found in:\n${dyn_out}")
  set(failed TRUE)
endif()

if(NOT failed)
  message(STATUS "check_exports: exactly the ${n_expected} exports, aligned, unloadable, "
                 "needs only ${needed}")
endif()
