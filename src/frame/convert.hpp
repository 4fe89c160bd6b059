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

namespace ext_tuq::frame {

constexpr std::int32_t kInvalidCount = std::numeric_limits<std::int32_t>::min();

// Both bounds are exact doubles: -2^31 - 1 and 2^31. Every x strictly between
// them truncates to a value in [-2^31, 2^31 - 1]; NaN fails both comparisons.
constexpr std::int32_t to_count(double x) noexcept {
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<std::int32_t>(x);
    }
    return kInvalidCount;
}

// Whether to_count(x) lies in lo .. hi, for 0 <= lo <= hi < 2^31 - 1, by
// the two comparisons that decide it: truncation toward zero gives at least
// lo exactly when x >= lo (x > -1 for lo = 0), and at most hi exactly when
// x < hi + 1. NaN fails. When true, static_cast<std::int32_t>(x) is defined
// and equals to_count(x). A selector that only indexes a small table needs
// no more than this.
constexpr bool count_within(double x, std::int32_t lo, std::int32_t hi) noexcept {
    const bool above = lo == 0 ? x > -1.0 : x >= static_cast<double>(lo);
    return above && x < static_cast<double>(hi) + 1.0;
}

}  // namespace ext_tuq::frame

#endif
