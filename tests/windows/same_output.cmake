# Runs PROGRAM twice, with ARGS_A and with ARGS_B ("|" between arguments),
# through EMULATOR when one is given, and fails unless both succeed with the
# same standard output.
#
#   cmake -DEMULATOR=wine -DPROGRAM=ext-tuq.exe -DARGS_A=batch|rows.csv
#         -DARGS_B=--by-ordinal|batch|rows.csv -P same_output.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" args_a "${ARGS_A}")
string(REPLACE "|" ";" args_b "${ARGS_B}")
execute_process(COMMAND ${emulator} "${PROGRAM}" ${args_a}
                RESULT_VARIABLE rc_a OUTPUT_VARIABLE out_a ERROR_VARIABLE err_a)
execute_process(COMMAND ${emulator} "${PROGRAM}" ${args_b}
                RESULT_VARIABLE rc_b OUTPUT_VARIABLE out_b ERROR_VARIABLE err_b)
if(NOT rc_a EQUAL 0 OR NOT rc_b EQUAL 0)
  message(FATAL_ERROR "status ${rc_a} and ${rc_b}:\n${err_a}\n${err_b}")
endif()
string(LENGTH "${out_a}" length)
if(length LESS 100)
  message(FATAL_ERROR "too little output:\n${out_a}")
endif()
if(NOT out_a STREQUAL out_b)
  message(FATAL_ERROR "${ARGS_A}:\n${out_a}\n${ARGS_B}:\n${out_b}")
endif()
message(STATUS "the same ${length} bytes:\n${out_a}")
