# Starts the Windows test program once through the emulator and ignores the
# outcome. Wine creates its prefix on the first start of a program, which can
# take longer than CTest's test discovery waits; done here, after the link,
# discovery later finds Wine ready.
#
#   cmake -DEMULATOR=wine[|arg...] -DPROGRAM=ext_tuq_tests.exe -P warm_emulator.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT DEFINED ENV{WINEDEBUG})
  set(ENV{WINEDEBUG} "-all")
endif()
if(NOT DEFINED ENV{WINEDLLOVERRIDES})
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
endif()
execute_process(COMMAND ${emulator} "${PROGRAM}" --gtest_list_tests
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 600)
