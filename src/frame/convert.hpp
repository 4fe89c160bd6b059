// Conversion of an input element to a selector or count.
//
// A size index, insulation series, number of trials or reduction arrives as a
// double and is used as a 32-bit signed integer: truncated toward zero, with
// NaN and every value whose truncation lies outside the 32-bit range mapped
// to -2147483648. The range test comes first, so the cast never sees a value
// it cannot represent (a plain cast of NaN or 2e10 is undefined behaviour).
#ifndef EXT_TUQ_FRAME_CONVERT_HPP
#define EXT_TUQ_FRAME_CONVERT_HPP

#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ext_tuq::frame {

constexpr std::int32_t kInvalidCount = std::numeric_limits<std::int32_t>::min();

// Both bounds are exact doubles: -2^31 - 1 and 2^31. Every x strictly between
// them truncates to a value in [-2^31, 2^31 - 1]; NaN fails both comparisons.
//
// On x86-64 the processor's truncating conversion (cvttsd2si, through its
// intrinsic, so its behaviour is defined) is this rule in one instruction:
// it truncates toward zero and returns 0x80000000, which is -2147483648, for
// NaN and for every value whose truncation does not fit 32 bits.
constexpr std::int32_t to_count(double x) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    if (!std::is_constant_evaluated()) {
        return _mm_cvttsd_si32(_mm_set_sd(x));
    }
#endif
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<std::int32_t>(x);
    }
    return kInvalidCount;
}

// to_count of two values at once, for loops over many: out[0] = to_count(a),
// out[1] = to_count(b). On x86-64 the packed form of the same conversion,
// cvttpd2dq, with the same rule and the same 0x80000000 for NaN and values
// that do not fit.
inline void to_count_pair(double a, double b, std::int32_t *out) noexcept {
#if defined(__x86_64__) || defined(_M_X64)
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_cvttpd_epi32(_mm_set_pd(b, a)));
#else
    out[0] = to_count(a);
    out[1] = to_count(b);
#endif
}

}  // namespace ext_tuq::frame

#endif
