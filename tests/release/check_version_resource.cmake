# The VERSIONINFO resource of a Windows image, read from the file's bytes:
# the fixed part (VS_FIXEDFILEINFO: file and product version as four 16-bit
# numbers) and the strings FileVersion, ProductVersion and LegalCopyright
# (UTF-16LE in the StringFileInfo block).
#
# cmake -DIMAGE=ext_tuq.dll -DVERSION=1.1.0 -P check_version_resource.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var IMAGE VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "check_version_resource: ${var} is not set")
  endif()
endforeach()
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "check_version_resource: VERSION ${VERSION} is not X.Y.Z")
endif()
set(want ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} 0)

file(READ "${IMAGE}" hex HEX)

# VS_FIXEDFILEINFO starts with the signature 0xFEEF04BD (little endian).
string(FIND "${hex}" "bd04effe" at)
math(EXPR odd "${at} % 2")
if(at LESS 0 OR odd)
  message(FATAL_ERROR "check_version_resource: ${IMAGE} has no VS_FIXEDFILEINFO")
endif()

# A little-endian 16-bit number at byte offset `off` after the signature.
function(word16 out off)
  math(EXPR pos "${at} + 2 * ${off}")
  string(SUBSTRING "${hex}" ${pos} 4 w)
  string(SUBSTRING "${w}" 0 2 lo)
  string(SUBSTRING "${w}" 2 2 hi)
  math(EXPR v "0x${hi}${lo}")
  set(${out} ${v} PARENT_SCOPE)
endfunction()

# signature, struct version, then FileVersionMS (minor, major as 16-bit
# halves, low half first), FileVersionLS (build, patch), ProductVersionMS,
# ProductVersionLS.
set(failed FALSE)
foreach(kind file:8 product:16)
  string(REPLACE ":" ";" kind "${kind}")
  list(GET kind 0 name)
  list(GET kind 1 base)
  math(EXPR o_minor "${base}")
  math(EXPR o_major "${base} + 2")
  math(EXPR o_build "${base} + 4")
  math(EXPR o_patch "${base} + 6")
  word16(major ${o_major})
  word16(minor ${o_minor})
  word16(patch ${o_patch})
  word16(build ${o_build})
  set(got ${major} ${minor} ${patch} ${build})
  if(NOT got STREQUAL want)
    list(JOIN got "." g)
    message(SEND_ERROR "check_version_resource: ${name} version ${g}, expected ${VERSION}.0")
    set(failed TRUE)
  endif()
endforeach()

# A string value: the UTF-16LE key, padding, then the UTF-16LE value.
function(utf16 out text)
  string(HEX "${text}" h)
  string(REGEX REPLACE "(..)" "\\100" h "${h}")
  set(${out} "${h}" PARENT_SCOPE)
endfunction()
foreach(key FileVersion ProductVersion)
  utf16(k "${key}")
  utf16(v "${VERSION}")
  if(NOT hex MATCHES "${k}(0000)+${v}0000")
    message(SEND_ERROR "check_version_resource: no string ${key} = ${VERSION}")
    set(failed TRUE)
  endif()
endforeach()
utf16(k "LegalCopyright")
utf16(v "The ext_tuq authors")
if(NOT hex MATCHES "${k}(0000)+([0-9a-f][0-9a-f]00)*${v}")
  message(SEND_ERROR "check_version_resource: LegalCopyright does not name The ext_tuq authors")
  set(failed TRUE)
endif()

if(failed)
  message(FATAL_ERROR "check_version_resource: ${IMAGE} does not carry version ${VERSION}")
endif()
message(STATUS "check_version_resource: ${IMAGE}: file and product version ${VERSION}")
