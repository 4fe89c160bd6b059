// The aarch64 level: Advanced SIMD (NEON), two doubles to a 128-bit register
// in the batch kernels and four 32-bit words in the trial counts. Every
// aarch64 processor has it, so the level's code needs no target attribute
// (the baseline instruction set holds it) and the level is always
// available; its entry points carry flatten so that the generic lane code
// is inlined and compiled there as vectors of two doubles. The helpers of
// simd/vec.hpp need nothing of <arm_neon.h>: GCC's and Clang's generic
// vectors of two doubles are NEON registers, and each operation on them is
// the IEEE operation of the scalar code on every lane.
#ifndef EXT_TUQ_SIMD_NEON_HPP
#define EXT_TUQ_SIMD_NEON_HPP

#define EXT_TUQ_TARGET_Neon [[gnu::flatten]]

namespace ext_tuq::simd::level {

struct Neon {
    static constexpr int doubles = 2;
    static constexpr int words = 4;
    static constexpr const char *name = "neon";
    static bool available() noexcept { return true; }
};

}  // namespace ext_tuq::simd::level

#endif
