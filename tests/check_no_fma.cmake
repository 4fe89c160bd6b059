# No fused multiply-add instruction in the library's code: every product is
# rounded before the sum it enters, in the scalar code and in the lane code
# of the batch kernels built for AVX2 and AVX-512 (whose instruction sets
# would allow FMA; -ffp-contract=off keeps the compiler from forming it, and
# no intrinsic asks for it). A fused product would change results in their
# last bits.
#
# cmake -DOBJDUMP=objdump -DFILES="libext_tuq.so|libext_tuq_core.a" -P check_no_fma.cmake
#
# FILES: the shared library and the core library whose objects hold the
# batch kernels (the Python extension links them), separated by |.
cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP FILES)
  if(NOT ${var})
    message(FATAL_ERROR "check_no_fma: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" files "${FILES}")
set(lanes OFF)
foreach(file IN LISTS files)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_no_fma: ${OBJDUMP} -d ${file} failed (${rc}): ${err}")
  endif()
  # A 256-bit multiplication of doubles: the lane code of the vector levels.
  if(listing MATCHES "vmulpd[^\n]*ymm")
    set(lanes ON)
  endif()
  # FMA3 (vfmadd132pd ...), FMA4 (vfmaddpd ...), and their sub/neg forms.
  string(REGEX MATCHALL "[\t ]vf(n?m(add|sub)|maddsub|msubadd)[0-9a-z]*[\t ][^\n]*" fused
         "${listing}")
  list(LENGTH fused count)
  if(count GREATER 0)
    list(GET fused 0 first)
    message(FATAL_ERROR "check_no_fma: ${count} fused multiply-add instructions in ${file}, "
                        "the first: ${first}")
  endif()
endforeach()
# The listings must hold the lane code's own instructions, or the check
# proves nothing.
if(NOT lanes)
  message(FATAL_ERROR "check_no_fma: no 256-bit multiplication in ${FILES}: is the lane code there?")
endif()
message(STATUS "check_no_fma: no fused multiply-add in ${FILES}")
