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

#include "simd/truncate.hpp"

namespace ext_tuq::frame {

constexpr std::int32_t kInvalidCount = std::numeric_limits<std::int32_t>::min();

// Both bounds are exact doubles: -2^31 - 1 and 2^31. Every x strictly between
// them truncates to a value in [-2^31, 2^31 - 1]; NaN fails both comparisons.
//
// Where the processor's truncating conversion is this rule in one
// instruction (simd/truncate.hpp), that instruction.
constexpr std::int32_t to_count(double x) noexcept {
    if constexpr (simd::kTruncates) {
        if (!std::is_constant_evaluated()) return simd::truncate(x);
    }
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<std::int32_t>(x);
    }
    return kInvalidCount;
}

// to_count of two values at once, for loops over many: out[0] = to_count(a),
// out[1] = to_count(b); the packed conversion where there is one.
inline void to_count_pair(double a, double b, std::int32_t *out) noexcept {
    if constexpr (simd::kTruncates) {
        simd::truncate_pair(a, b, out);
    } else {
        out[0] = to_count(a);
        out[1] = to_count(b);
    }
}

}  // namespace ext_tuq::frame

#endif
