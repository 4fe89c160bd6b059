# Writes the bash completion of ext-tuq from the tool's own output: the
# subcommands from the usage lines of --help, the options (and which of them
# take a value, and which a file) from --help, the export names from list.
#
# cmake -DTOOL=ext-tuq -DTEMPLATE=ext-tuq.bash.in -DOUTPUT=ext-tuq.bash -P make-completion.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var TOOL TEMPLATE OUTPUT)
  if(NOT ${var})
    message(FATAL_ERROR "make-completion: ${var} is not set")
  endif()
endforeach()

function(tool_output out)
  execute_process(COMMAND "${TOOL}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-completion: '${TOOL} ${ARGN}' failed (${rc}): ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

tool_output(help --help)
tool_output(listing list)
# Brackets would change how CMake splits the lists below.
string(REPLACE "[" "{" help "${help}")
string(REPLACE "]" "}" help "${help}")

# "Usage: ext-tuq [OPTION]... describe NAME", "  or:  ext-tuq [OPTION]... [call] NAME ..."
string(REGEX MATCHALL "ext-tuq {OPTION}\\.\\.\\. {?[a-z]+" usage "${help}")
set(commands)
foreach(u IN LISTS usage)
  string(REGEX REPLACE ".*[{ ]" "" c "${u}")
  list(APPEND commands ${c})
endforeach()

# "--lib PATH", "--vary K=FROM:TO:STEPS", "--json": an option, and the
# metavariable after it when it takes a value (a file when it is PATH or FILE...).
string(REGEX MATCHALL "--[a-z][a-z-]*( [A-Z][^ \n]*)?" found "${help}")
set(options)
set(value_options)
set(file_options)
foreach(f IN LISTS found)
  string(REGEX MATCH "^--[a-z][a-z-]*" o "${f}")
  list(APPEND options ${o})
  if(f MATCHES " (PATH|FILE)")
    list(APPEND file_options ${o})
  elseif(f MATCHES " [A-Z]")
    list(APPEND value_options ${o})
  endif()
endforeach()
list(APPEND options --help)
foreach(l commands options value_options file_options)
  list(REMOVE_DUPLICATES ${l})
endforeach()
list(REMOVE_ITEM value_options ${file_options})

# "MPUK_   heat loss of ...": the first word of each line.
string(REGEX MATCHALL "(^|\n)[A-Z][A-Z0-9_]*" names "${listing}")
set(exports)
foreach(n IN LISTS names)
  string(STRIP "${n}" n)
  list(APPEND exports ${n})
endforeach()

foreach(l commands options exports)
  if(NOT ${l})
    message(FATAL_ERROR "make-completion: found no ${l} in the tool's output")
  endif()
endforeach()
foreach(l commands options value_options file_options exports)
  list(JOIN ${l} " " EXT_TUQ_COMPLETION_${l})
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
