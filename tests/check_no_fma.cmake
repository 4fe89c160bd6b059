# No fused multiply-add instruction in the library's code but the exact
# product's error term a * b - p of math/dd.hpp's two_prod (simd/vec.hpp's
# product_error, exact by construction): every other product is rounded
# before the sum it enters, in the scalar code and in the lane code of the
# batch kernels built for AVX2 and AVX-512 or NEON (GCC on aarch64 forms
# fused operations by default, and -ffp-contract=off keeps the compiler
# from doing so). A contracted product would change results in their last
# bits. The exact product is one multiply-subtract: on x86-64 vfmsub of
# FMA3, on aarch64 fnmsub (a double) or fmls of two doubles (its negation
# is exact); any other fused form fails the check.
#
# cmake -DOBJDUMP=objdump -DFILES="libext_tuq.so|libext_tuq_core.a" [-DARCH=aarch64]
#       -P check_no_fma.cmake
#
# FILES: the shared library and the core library whose objects hold the
# batch kernels (the Python extension links them), separated by |.
# ARCH: x86_64 (the default) or aarch64, the instruction set of the files.
cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP FILES)
  if(NOT ${var})
    message(FATAL_ERROR "check_no_fma: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" files "${FILES}")
if(NOT ARCH)
  set(ARCH x86_64)
endif()
if(ARCH STREQUAL "aarch64")
  # The lane code's mark: a multiplication of two doubles in a NEON
  # register. Fused: fmla, fmls (vector, also by element), fmadd, fmsub,
  # fnmadd, fnmsub (scalar).
  set(lane_mark "fmul[\t ]+v[0-9]+\\.2d")
  set(fused_form "[\t ](fml[as]|fn?m(add|sub))[\t ][^\n]*")
  set(exact_product "^[\t ](fnmsub[\t ]+d|fmls[\t ]+v[0-9]+\\.2d)")
  set(lane_what "two-lane NEON multiplication")
elseif(ARCH STREQUAL "x86_64")
  # A 256-bit multiplication of doubles: the lane code of the vector levels.
  # FMA3 (vfmadd132pd ...), FMA4 (vfmaddpd ...), and their sub/neg forms.
  set(lane_mark "vmulpd[^\n]*ymm")
  set(fused_form "[\t ]vf(n?m(add|sub)|maddsub|msubadd)[0-9a-z]*[\t ][^\n]*")
  set(exact_product "^[\t ]vfmsub(132|213|231)[ps]d[\t ]")
  set(lane_what "256-bit multiplication")
else()
  message(FATAL_ERROR "check_no_fma: ARCH ${ARCH} is neither x86_64 nor aarch64")
endif()
set(lanes OFF)
set(products 0)
foreach(file IN LISTS files)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check_no_fma: ${OBJDUMP} -d ${file} failed (${rc}): ${err}")
  endif()
  if(listing MATCHES "${lane_mark}")
    set(lanes ON)
  endif()
  string(REGEX MATCHALL "${fused_form}" fused "${listing}")
  set(other "")
  foreach(instruction IN LISTS fused)
    if(instruction MATCHES "${exact_product}")
      math(EXPR products "${products} + 1")
    else()
      list(APPEND other "${instruction}")
    endif()
  endforeach()
  list(LENGTH other count)
  if(count GREATER 0)
    list(GET other 0 first)
    message(FATAL_ERROR "check_no_fma: ${count} fused multiply-add instructions in ${file} "
                        "other than the exact product's, the first: ${first}")
  endif()
endforeach()
# The listings must hold the lane code's own instructions, or the check
# proves nothing.
if(NOT lanes)
  message(FATAL_ERROR "check_no_fma: no ${lane_what} in ${FILES}: is the lane code there?")
endif()
message(STATUS "check_no_fma: no fused multiply-add in ${FILES} "
               "but ${products} exact products' error terms")
