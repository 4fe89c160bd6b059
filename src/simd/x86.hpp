// The x86-64 levels: AVX2 with FMA, and AVX-512 where the processor has the
// x86-64-v4 set (F, CD, BW, DQ, VL) as well. Both use the fused exact
// product of simd/vec.hpp (FMA3 on vectors of four doubles), written as an
// instruction of its own: FMA is not in the levels' target attributes, where
// GCC would form fused operations of its own from sums of products in the
// vectorised code, whatever -ffp-contract says. Their code lives only in functions compiled with
// these target attributes, called only after the processor has been asked
// (dispatch.cpp).
//
// At AVX-512 the trial counts take sixteen 32-bit words a vector; the batch
// kernels keep blocks of four doubles, and the level's attributes leave out
// VL: AVX-512 comparisons give mask registers, and GCC 12 evaluates a
// comparison of generic vectors used as a vector of integers (every select of
// the physics) lane by lane wherever the vectors' width has mask comparisons,
// while 256-bit comparisons without VL stay single instructions. A kernel
// that compares no doubles of a block takes blocks of wide_doubles (eight,
// one register): the pipe pair, whose only comparisons are of its selectors
// as 32-bit integers; so do the domain checks' maxima of the doubles' bits.
#ifndef EXT_TUQ_SIMD_X86_HPP
#define EXT_TUQ_SIMD_X86_HPP

#define EXT_TUQ_TARGET_Avx2 [[gnu::flatten]] __attribute__((target("avx2")))
#define EXT_TUQ_TARGET_Avx512 \
    [[gnu::flatten]] __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq")))

namespace ext_tuq::simd {

// FMA3 and the AVX state: what the portable functions' build with the
// fused exact product needs (math/variants.cpp).
bool fma_available() noexcept;
bool avx2_available() noexcept;
bool avx512_available() noexcept;

namespace level {

struct Avx2 {
    static constexpr int doubles = 4;
    static constexpr int words = 8;
    static constexpr const char *name = "avx2";
    static constexpr bool mask_registers = false;
    static bool available() noexcept { return avx2_available(); }
};

struct Avx512 {
    static constexpr int doubles = 4;
    static constexpr int wide_doubles = 8;
    static constexpr int words = 16;
    static constexpr const char *name = "avx512";
    static constexpr bool mask_registers = true;
    static bool available() noexcept { return avx512_available(); }
};

}  // namespace level

}  // namespace ext_tuq::simd

#endif
