# Runs PROGRAM (through EMULATOR) with ARGS ("|" between them) on a
# pseudo-terminal made by script(1), so that Wine gives it a console, and
# fails unless the console shows WANT (UTF-8 text such as "[°C]") and none of
# the mojibake that UTF-8 bytes read in a Windows code page give ("Â°").
#
#   cmake -DEMULATOR=wine -DPROGRAM=ext-tuq.exe -DARGS=describe|MPUK_
#         -DWANT=[°C] -DSCRIPT=/usr/bin/script -DTYPESCRIPT=out.txt -P console_text.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" " " args "${ARGS}")
list(JOIN emulator " " command)
execute_process(COMMAND "${SCRIPT}" -qec "${command} '${PROGRAM}' ${args}" "${TYPESCRIPT}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
file(READ "${TYPESCRIPT}" shown)
# The console's cursor controls between the characters.
string(REGEX REPLACE "\x1b\\[[?0-9;]*[A-Za-z]" "" shown "${shown}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "status ${rc}:\n${shown}")
endif()
string(FIND "${shown}" "${WANT}" at)
string(FIND "${shown}" "Â" mojibake)
if(at LESS 0 OR NOT mojibake LESS 0)
  message(FATAL_ERROR "the console does not show ${WANT} as UTF-8 text:\n${shown}")
endif()
message(STATUS "the console shows ${WANT}")
