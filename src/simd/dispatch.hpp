// Which vector code runs: the instruction sets this build has lane code for
// and this processor runs, asked once. Internal to the library.
//
// The shipped library is a plain x86-64 build. Lane code for AVX2 and for
// AVX-512 lives in functions compiled for that instruction set (target
// attributes, GCC or Clang on x86-64) and is called only after the processor
// has been asked; everywhere else the portable code runs.
#ifndef EXT_TUQ_SIMD_DISPATCH_HPP
#define EXT_TUQ_SIMD_DISPATCH_HPP

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EXT_TUQ_X86_LANES 1
#endif

namespace ext_tuq::simd {

// A level of lane code. Best is the highest the processor runs; a level
// asked for explicitly (tests, benchmarks) runs where the processor has it
// and otherwise falls to the highest level below it that it has.
enum class Path { Best, Portable, Avx2, Avx512 };

// AVX2: the instructions (CPUID leaf 7 EBX bit 5) with AVX and an operating
// system that saves the 256-bit registers.
bool avx2_available() noexcept;

// AVX-512 as F, CD, BW, DQ and VL (the x86-64-v4 set), with AVX2 and an
// operating system that saves the mask and 512-bit registers.
bool avx512_available() noexcept;

// The level that runs for `requested`: never Best.
Path resolve(Path requested) noexcept;

const char *name(Path p) noexcept;

}  // namespace ext_tuq::simd

#endif
