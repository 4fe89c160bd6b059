# Checks a built Windows image with objdump -p, the way a loader sees it.
#
#   cmake -DOBJDUMP=... -DIMAGE=ext_tuq.dll [-DEXPORTS=ON] -P check_exports.cmake
#
# Always: every imported DLL is a Windows system DLL (KERNEL32 and the C
# runtime, msvcrt or the UCRT and its api sets), so the image runs without
# libgcc_s_seh-1.dll, libstdc++-6.dll or libwinpthread-1.dll beside it.
# With EXPORTS: the export directory names the library ext_tuq.dll and holds
# exactly the names of the library's list (src/meta/exports.list) with their
# ordinals 1, 2, ..., each export on a 64-byte boundary.
cmake_minimum_required(VERSION 3.25)

foreach(v OBJDUMP IMAGE)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "check_exports: ${v} not given")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${IMAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed (${rc}): ${err}")
endif()
string(REPLACE "\r" "" dump "${dump}")
get_filename_component(image_name "${IMAGE}" NAME)
set(failures "")

if(NOT dump MATCHES "file format pei-x86-64")
  list(APPEND failures "not a 64-bit x86-64 Windows image")
endif()

# Imports: one "DLL Name: X" line per imported DLL.
string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(APPEND imports "${dll}")
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32\\.dll|msvcrt\\.dll|ucrtbase\\.dll|api-ms-win-crt-[a-z0-9-]+\\.dll)$")
    list(APPEND failures "imports ${dll}, not a Windows system DLL")
  endif()
endforeach()
if(NOT imports)
  list(APPEND failures "no import table found")
endif()
message(STATUS "${image_name} imports: ${imports}")

if(EXPORTS)
  # The exports of the library's list, in ordinal order.
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exports.cmake)
  ext_tuq_read_exports(${CMAKE_CURRENT_LIST_DIR}/../../src/meta/exports.list list)
  set(expected ${list_NAMES})
  list(LENGTH expected n)

  if(NOT dump MATCHES "The Export Tables[^\n]*\n(.*)")
    message(FATAL_ERROR "${image_name}: no export table\n${dump}")
  endif()
  set(exports_text "${CMAKE_MATCH_1}")

  if(exports_text MATCHES "\nName[ \t]+[0-9a-fA-F]+[ \t]+([^\n]+)")
    string(STRIP "${CMAKE_MATCH_1}" dll_name)
    if(NOT dll_name STREQUAL "ext_tuq.dll")
      list(APPEND failures "export directory names the library '${dll_name}', not ext_tuq.dll")
    endif()
  else()
    list(APPEND failures "export directory has no library name")
  endif()

  if(exports_text MATCHES "Ordinal Base[ \t]+([0-9]+)")
    set(base "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${image_name}: no ordinal base in\n${exports_text}")
  endif()

  # Count of the export address table (every ordinal, named or not) and of
  # the name pointer table, in hexadecimal.
  if(exports_text MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n[ \t]*\\[Name Pointer/Ordinal\\] Table[ \t]+([0-9a-fA-F]+)")
    math(EXPR n_addresses "0x${CMAKE_MATCH_1}")
    math(EXPR n_names "0x${CMAKE_MATCH_2}")
    if(NOT n_addresses EQUAL n OR NOT n_names EQUAL n)
      list(APPEND failures "${n_addresses} export addresses and ${n_names} names, not ${n} and ${n}")
    endif()
  else()
    list(APPEND failures "export table counts not found")
  endif()

  # Every export starts on a 64-byte boundary (the image base is 64 KiB
  # aligned, so the RVA tells): lines "[ i] [+base[ o]] RVA Export RVA".
  string(REGEX MATCHALL "[0-9a-fA-F]+ Export RVA" rvas "${exports_text}")
  list(LENGTH rvas n_rvas)
  if(NOT n_rvas EQUAL n)
    list(APPEND failures "${n_rvas} export RVAs read, not ${n}")
  endif()
  foreach(rva IN LISTS rvas)
    if(NOT rva MATCHES "[048cC]0 Export RVA$")
      list(APPEND failures "an export at RVA ${rva}, not on a 64-byte boundary")
    endif()
  endforeach()

  # The name table: "[ i] NAME" with i the ordinal less the base, or, in
  # newer binutils, "[ i] +base[ o] ... NAME" with the ordinal o itself.
  if(NOT exports_text MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)")
    message(FATAL_ERROR "${image_name}: no name table in\n${exports_text}")
  endif()
  string(REGEX REPLACE "\n[ \t]*\n.*" "" name_table "${CMAKE_MATCH_1}")
  string(REPLACE "\n" ";" name_lines "${name_table}")
  set(found "")
  foreach(line IN LISTS name_lines)
    if(line MATCHES "\\+base\\[ *([0-9]+)\\].* ([A-Za-z0-9_@?$]+)[ \t]*$")
      set(ordinal "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^[ \t]*\\[ *([0-9]+)\\][ \t]+([^ \t]+)[ \t]*$")
      math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
      set(name "${CMAKE_MATCH_2}")
    else()
      continue()
    endif()
    list(FIND expected "${name}" index)
    if(index EQUAL -1)
      list(APPEND failures "exports '${name}' (ordinal ${ordinal}), not one of the list")
    else()
      math(EXPR want "${index} + 1")
      if(NOT ordinal EQUAL want)
        list(APPEND failures "${name} has ordinal ${ordinal}, not ${want}")
      endif()
    endif()
    list(APPEND found "${name}")
    message(STATUS "export ${ordinal} ${name}")
  endforeach()
  foreach(name IN LISTS expected)
    list(FIND found "${name}" index)
    if(index EQUAL -1)
      list(APPEND failures "${name} is not exported by name")
    endif()
  endforeach()
  list(LENGTH found n_found)
  if(NOT n_found EQUAL n)
    list(APPEND failures "${n_found} names in the name table, not ${n}")
  endif()

endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${image_name}:\n  ${text}")
endif()
message(STATUS "${image_name}: OK")
