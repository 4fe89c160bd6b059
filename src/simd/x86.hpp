// The x86-64 levels: AVX2 (four doubles) and AVX-512 as the x86-64-v4 set
// (F, CD, BW, DQ, VL; eight doubles). Their code lives only in functions
// compiled with these target attributes, called only after the processor
// has been asked (dispatch.cpp).
#ifndef EXT_TUQ_SIMD_X86_HPP
#define EXT_TUQ_SIMD_X86_HPP

#define EXT_TUQ_TARGET_Avx2 [[gnu::flatten]] __attribute__((target("avx2")))
#define EXT_TUQ_TARGET_Avx512 \
    [[gnu::flatten]] __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl")))

namespace ext_tuq::simd {

bool avx2_available() noexcept;
bool avx512_available() noexcept;

namespace level {

struct Avx2 {
    static constexpr int doubles = 4;
    static constexpr int words = 8;
    static constexpr const char *name = "avx2";
    static bool available() noexcept { return avx2_available(); }
};

struct Avx512 {
    static constexpr int doubles = 8;
    static constexpr int words = 16;
    static constexpr const char *name = "avx512";
    static bool available() noexcept { return avx512_available(); }
};

}  // namespace level

}  // namespace ext_tuq::simd

#endif
