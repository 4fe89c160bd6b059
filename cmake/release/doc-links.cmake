# The documentation as installed: README.md and the pages of docs/ side by
# side in the doc directory, its plots and examples below it, the header in
# <prefix>/include three levels up. Writes a copy of each page with its
# relative links pointed at those places; a link to a file that is not
# installed becomes its text (a path) and "(in the source tree)".
#
# cmake -DSOURCE_DIR=repo -DOUTPUT_DIR=dir -DLICENSE_NAME=LICENSE|copyright
#       -DPAGES="README.md;CHANGELOG.md;docs/functions.md;..." -P doc-links.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR OUTPUT_DIR LICENSE_NAME PAGES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "doc-links: ${var} is not set")
  endif()
endforeach()

# The installed place of a file of the source tree (relative to the doc
# directory), or "" when it is not installed.
function(installed_place path out)
  set(place "")
  if(path MATCHES "^docs/(.+)$")
    set(place "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^(README\\.md|CHANGELOG\\.md)$")
    set(place "${path}")
  elseif(path STREQUAL "LICENSE")
    set(place "${LICENSE_NAME}")
  elseif(path MATCHES "^include/(.+)$")
    set(place "../../../include/${CMAKE_MATCH_1}")
  endif()
  set(${out} "${place}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(page IN LISTS PAGES)
  file(READ "${SOURCE_DIR}/${page}" text)
  get_filename_component(page_dir "${page}" DIRECTORY)
  # [text](target) and [text](target#anchor), relative targets only.
  # (A list element may not hold "]": the "](" is left out of each.)
  string(REGEX MATCHALL "\\]\\([^)#: ]+[)#]" links "${text}")
  string(REPLACE "](" "" links "${links}")
  list(REMOVE_DUPLICATES links)
  foreach(link IN LISTS links)
    string(REGEX REPLACE ".$" "" target "${link}")
    string(REGEX MATCH ".$" end "${link}")
    if(page_dir)
      cmake_path(SET path NORMALIZE "${page_dir}/${target}")
    else()
      cmake_path(SET path NORMALIZE "${target}")
    endif()
    string(REGEX REPLACE "/$" "" path_noslash "${path}")
    installed_place("${path_noslash}" place)
    if(place)
      string(REPLACE "](${target}${end}" "](${place}${end}" text "${text}")
    else()
      # Not installed: the link's text, and where the file is in the source.
      string(REGEX REPLACE "([][().*+?^$|\\\\])" "\\\\\\1" quoted "${target}")
      string(REGEX REPLACE "\\[([^]]*)\\]\\(${quoted}\\)" "\\1 (in the source tree)" text "${text}")
    endif()
  endforeach()
  get_filename_component(name "${page}" NAME)
  file(WRITE "${OUTPUT_DIR}/${name}.new" "${text}")
  file(COPY_FILE "${OUTPUT_DIR}/${name}.new" "${OUTPUT_DIR}/${name}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT_DIR}/${name}.new")
endforeach()
