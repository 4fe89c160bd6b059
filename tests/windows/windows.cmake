# Tests of the Windows build only: the images as the loader sees them, and
# the host tool run as a Windows program (through Wine when cross-built).

if(CMAKE_OBJDUMP)
  # ext_tuq.dll: library name, the eleven names with ordinals 1 to 11, and
  # only system DLLs imported.
  add_test(NAME windows.dll_export_directory
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:ext_tuq>
            -DEXPORTS=ON -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
  # The programs stand alone as well: no MinGW runtime DLL beside them.
  foreach(program ext_tuq_tests ext-tuq)
    if(TARGET ${program})
      add_test(NAME windows.${program}_imports
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DIMAGE=$<TARGET_FILE:${program}>
                -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
    endif()
  endforeach()
else()
  message(WARNING "objdump not found: the export-directory check of ext_tuq.dll is left out")
endif()

if(TARGET ext-tuq)
  # The host tool loads ext_tuq.dll beside it with LoadLibrary and calls
  # MPUK_ (DN50, series 3, 80/50 degC over 8 degC ground), resolved once by
  # name and once through its ordinal 6.
  set(pipe_pair_outputs
    "outputs\\[0\\] +q1 = 11\\.415523941[0-9]* +W/m[^\r\n]*[\r\n]+outputs\\[1\\] +q2 = 6\\.507574289[0-9]*")
  add_test(NAME windows.tool_pipe_pair COMMAND ext-tuq MPUK_ 5 3 80 50 8)
  add_test(NAME windows.tool_pipe_pair_by_ordinal COMMAND ext-tuq --by-ordinal MPUK_ 5 3 80 50 8)
  set_tests_properties(windows.tool_pipe_pair windows.tool_pipe_pair_by_ordinal PROPERTIES
    PASS_REGULAR_EXPRESSION "${pipe_pair_outputs}")
  # batch and sweep call ext_tuq.dll once per row, the export resolved by
  # name or through its ordinal: the same output either way.
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(rows ${CMAKE_CURRENT_LIST_DIR}/rows.csv)
  set(tool_runs
    batch "batch|${rows}"
    batch_json "--json|batch|${rows}"
    sweep "--quiet|sweep|MPUK_|--vary|size=-1:17:19|--vary|T1=-1e308:100:300|_|3|_|50|8")
  while(tool_runs)
    list(POP_FRONT tool_runs name run)
    add_test(NAME windows.tool_${name}_by_name_as_by_ordinal
      COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" -DPROGRAM=$<TARGET_FILE:ext-tuq>
              "-DARGS_A=${run}" "-DARGS_B=--by-ordinal|${run}"
              -P ${CMAKE_CURRENT_LIST_DIR}/same_output.cmake)
  endwhile()
  # In a console the units show as text (the wide console API), whatever
  # its code page; Wine gives the tool a console on a pseudo-terminal.
  find_program(EXT_TUQ_SCRIPT script)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND EXT_TUQ_SCRIPT)
    set(console_runs describe "describe|MPUK_" "[°C]" call "SOLAR_RADIATION|172|12|50" "W/m²")
    while(console_runs)
      list(POP_FRONT console_runs name run want)
      add_test(NAME windows.tool_console_units_${name}
        COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" -DPROGRAM=$<TARGET_FILE:ext-tuq>
                "-DARGS=${run}" "-DWANT=${want}" -DSCRIPT=${EXT_TUQ_SCRIPT}
                -DTYPESCRIPT=${CMAKE_CURRENT_BINARY_DIR}/console-${name}.txt
                -P ${CMAKE_CURRENT_LIST_DIR}/console_text.cmake)
    endwhile()
  endif()
  # NaN as on Linux: "nan" whatever the C runtime would print.
  add_test(NAME windows.tool_nan COMMAND ext-tuq --quiet SOLAR_RADIATION inf 12 50)
  set_tests_properties(windows.tool_nan PROPERTIES
    PASS_REGULAR_EXPRESSION "G0 += nan +W/m"
    FAIL_REGULAR_EXPRESSION "-nan|NaN|nan\\(|#IND")
endif()

if(CMAKE_CROSSCOMPILING_EMULATOR)
  # First start of the emulator at build time rather than during discovery.
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  add_custom_command(TARGET ext_tuq_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${emulator}" -DPROGRAM=$<TARGET_FILE:ext_tuq_tests>
            -P ${CMAKE_CURRENT_LIST_DIR}/warm_emulator.cmake
    VERBATIM)
endif()
