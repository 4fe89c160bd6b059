// Bit-level comparison of doubles and the NaNs the tests feed the exports.
//
// same_bits: the same 64 bits, so 0.0 and -0.0 differ and a NaN equals only
// a NaN of the same sign and payload. same_bits_or_nan: the same bits, or
// both NaN, for results where which NaN comes out is not part of the answer.
#ifndef EXT_TUQ_TESTS_SUPPORT_BITS_HPP
#define EXT_TUQ_TESTS_SUPPORT_BITS_HPP

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ext_tuq::test {

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

inline bool same_bits(double a, double b) { return bits(a) == bits(b); }

inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!same_bits(a[k], b[k])) return false;
    return true;
}

inline bool same_bits_or_nan(double a, double b) {
    return same_bits(a, b) || (std::isnan(a) && std::isnan(b));
}

// Binary64 NaNs: exponent all ones; the top fraction bit (bit 51) set makes
// a quiet NaN, clear a signalling one (whose payload must then be nonzero).
inline constexpr std::uint64_t kExponentBits = 0x7ff0000000000000ull;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 51;
inline constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

inline bool quiet_nan(double x) { return std::isnan(x) && (bits(x) & kQuietBit) != 0; }

// A quiet NaN carrying `payload` (the low 51 bits), negative if asked.
inline double quiet_nan_with(std::uint64_t payload, bool negative = false) {
    return from_bits((negative ? kSignBit : 0) | kExponentBits | kQuietBit |
                     (payload & (kQuietBit - 1)));
}

// A signalling NaN carrying `payload` (the low 51 bits; 0 would make an
// infinity, so it becomes 1).
inline double signalling_nan_with(std::uint64_t payload, bool negative = false) {
    payload &= kQuietBit - 1;
    return from_bits((negative ? kSignBit : 0) | kExponentBits | (payload ? payload : 1));
}

}  // namespace ext_tuq::test

#endif  // EXT_TUQ_TESTS_SUPPORT_BITS_HPP
