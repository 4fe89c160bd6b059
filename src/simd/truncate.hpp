// The processor's truncating conversions of doubles to 32-bit integers, where
// it has them with the rule of frame::to_count. Internal to the library.
//
// On x86-64 cvttsd2si and cvttpd2dq (through their intrinsics, so their
// behaviour is defined) truncate toward zero and return 0x80000000, which is
// -2147483648, for NaN and for every value whose truncation does not fit 32
// bits. kTruncates says whether this build has them.
#ifndef EXT_TUQ_SIMD_TRUNCATE_HPP
#define EXT_TUQ_SIMD_TRUNCATE_HPP

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ext_tuq::simd {

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr bool kTruncates = true;

inline std::int32_t truncate(double x) noexcept { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// out[0] = truncate(a), out[1] = truncate(b), by the packed form.
inline void truncate_pair(double a, double b, std::int32_t *out) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_cvttpd_epi32(_mm_set_pd(b, a)));
}
#else
inline constexpr bool kTruncates = false;

// Not called where kTruncates is false.
inline std::int32_t truncate(double) noexcept { return 0; }
inline void truncate_pair(double, double, std::int32_t *) noexcept {}
#endif

}  // namespace ext_tuq::simd

#endif
