# The library's exports from their one list, src/meta/exports.list.
#
# ext_tuq_read_exports(LIST_FILE PREFIX) reads the list into PREFIX_NAMES,
# PREFIX_INPUTS, PREFIX_OUTPUTS and PREFIX_ACTIVE (1 or 0), in ordinal order
# (the ordinal of element i is i + 1); the check scripts (cmake -P) include
# this file for it.
#
# Included by the project, it also generates from the list, in the build
# tree:
#   - ext_tuq_exports.h (EXT_TUQ_GENERATED_INCLUDE_DIR): the declarations,
#     the vectors' lengths and EXT_TUQ_FOR_EACH_EXPORT, included by ext_tuq.h
#     and installed beside it;
#   - EXT_TUQ_DEF_FILE, the Windows module definition with the ordinals,
#     which the DLL is linked with and which the Windows package ships;
#   - EXT_TUQ_MAP_FILE, the Linux version script that keeps every other
#     symbol local.
include_guard(GLOBAL)

function(ext_tuq_read_exports list_file prefix)
  file(STRINGS "${list_file}" lines)
  set(names "")
  set(inputs "")
  set(outputs "")
  set(active "")
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*([0-9]+)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]+(active|-)[ \t]*$")
      message(FATAL_ERROR "${list_file}: not 'ordinal name inputs outputs active|-': '${line}'")
    endif()
    math(EXPR count "${count} + 1")
    if(NOT CMAKE_MATCH_1 EQUAL count)
      message(FATAL_ERROR "${list_file}: ${CMAKE_MATCH_2} has ordinal ${CMAKE_MATCH_1}, "
                          "not ${count}: the ordinals run 1, 2, ... in order")
    endif()
    if(CMAKE_MATCH_2 IN_LIST names)
      message(FATAL_ERROR "${list_file}: ${CMAKE_MATCH_2} is listed twice")
    endif()
    list(APPEND names "${CMAKE_MATCH_2}")
    list(APPEND inputs "${CMAKE_MATCH_3}")
    list(APPEND outputs "${CMAKE_MATCH_4}")
    if(CMAKE_MATCH_5 STREQUAL "active")
      list(APPEND active 1)
    else()
      list(APPEND active 0)
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${list_file}: no exports")
  endif()
  set(${prefix}_NAMES "${names}" PARENT_SCOPE)
  set(${prefix}_INPUTS "${inputs}" PARENT_SCOPE)
  set(${prefix}_OUTPUTS "${outputs}" PARENT_SCOPE)
  set(${prefix}_ACTIVE "${active}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

set(EXT_TUQ_EXPORT_LIST ${PROJECT_SOURCE_DIR}/src/meta/exports.list)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EXT_TUQ_EXPORT_LIST})
ext_tuq_read_exports(${EXT_TUQ_EXPORT_LIST} _exports)

# The blocks of text of the three files, one line per export.
set(EXT_TUQ_EXPORT_DECLARATIONS "")
set(EXT_TUQ_EXPORT_LENGTHS "")
set(EXT_TUQ_EXPORT_ROWS "")
set(EXT_TUQ_DEF_ROWS "")
set(EXT_TUQ_MAP_ROWS "")
set(EXT_TUQ_MAX_INPUTS 0)
set(EXT_TUQ_MAX_OUTPUTS 0)
list(LENGTH _exports_NAMES EXT_TUQ_EXPORT_COUNT)
math(EXPR _last "${EXT_TUQ_EXPORT_COUNT} - 1")
foreach(i RANGE ${_last})
  list(GET _exports_NAMES ${i} name)
  list(GET _exports_INPUTS ${i} n_in)
  list(GET _exports_OUTPUTS ${i} n_out)
  list(GET _exports_ACTIVE ${i} active)
  math(EXPR ordinal "${i} + 1")
  string(LENGTH "${name}" len)
  math(EXPR pad "24 - ${len}")
  string(REPEAT " " ${pad} spaces)
  string(LENGTH "${ordinal}" olen)
  math(EXPR opad "3 - ${olen}")
  string(REPEAT " " ${opad} ospaces)
  string(APPEND EXT_TUQ_EXPORT_DECLARATIONS
    "EXT_TUQ_API ExternalFunction ${name};${spaces}/* ${ospaces}${ordinal} */\n")
  string(APPEND EXT_TUQ_EXPORT_LENGTHS
    "#define EXT_TUQ_INPUTS_${name} ${spaces}${n_in}\n"
    "#define EXT_TUQ_OUTPUTS_${name}${spaces}${n_out}\n")
  if(i LESS _last)
    string(APPEND EXT_TUQ_EXPORT_ROWS "    X(${ordinal}, ${name}, ${n_in}, ${n_out}, ${active}) \\\n")
  else()
    string(APPEND EXT_TUQ_EXPORT_ROWS "    X(${ordinal}, ${name}, ${n_in}, ${n_out}, ${active})")
  endif()
  string(APPEND EXT_TUQ_DEF_ROWS "    ${name}${spaces}@${ordinal}\n")
  string(APPEND EXT_TUQ_MAP_ROWS "    ${name};\n")
  if(n_in GREATER EXT_TUQ_MAX_INPUTS)
    set(EXT_TUQ_MAX_INPUTS ${n_in})
  endif()
  if(n_out GREATER EXT_TUQ_MAX_OUTPUTS)
    set(EXT_TUQ_MAX_OUTPUTS ${n_out})
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" EXT_TUQ_DEF_ROWS "${EXT_TUQ_DEF_ROWS}")
string(REGEX REPLACE "\n$" "" EXT_TUQ_MAP_ROWS "${EXT_TUQ_MAP_ROWS}")

configure_file(${PROJECT_SOURCE_DIR}/include/ext_tuq_exports.h.in
  ${EXT_TUQ_GENERATED_INCLUDE_DIR}/ext_tuq_exports.h @ONLY)
set(EXT_TUQ_DEF_FILE ${PROJECT_BINARY_DIR}/exports/ext_tuq.def)
set(EXT_TUQ_MAP_FILE ${PROJECT_BINARY_DIR}/exports/ext_tuq.map)
configure_file(${PROJECT_SOURCE_DIR}/src/frame/ext_tuq.def.in ${EXT_TUQ_DEF_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/frame/ext_tuq.map.in ${EXT_TUQ_MAP_FILE} @ONLY)
