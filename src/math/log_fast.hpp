// First pass of log (log.cpp, and its lanes in lanes.hpp): log(x) as an
// unevaluated pair hi + lo with a proven error bound, for x > 0 finite given
// by its bits (a subnormal x by the bits of x 2^52 less 52 in the exponent
// field, which the reduction reads as it should).
//
// Reduction: x = 2^k z, z in [0x1.6p-1, 0x1.6p0) (the bits of x less a fixed
// offset give k, and z keeps x's significand); the top 9 significand bits
// after the offset pick one of 512 entries of LOG_FAST_TABLE (invc ~ 1/z, a
// multiple of 2^-10 for z >= 1 and of 2^-9 for z < 1; logc = -log(invc) =
// logc_hi + logc_lo, logc_hi a multiple of 2^-42):
//
//   log(x) = k ln2 + logc + log1p(r),   r = z invc - 1,  |r| < 2^-9.
//
// r is exact: z invc is a multiple of 2^-62 and |r| < 2^-9, so r has at most
// 53 significant bits. For double it is formed in integers, z invc 2^63 =
// M ic with M the 53-bit significand and ic <= 2^11 even (M ic < 2^64), r =
// (M ic - 2^63) 2^-63: the difference (the product with its top bit flipped,
// read as signed) is even and below 2^54, and so converted exactly; for
// lanes in doubles, z = zh + zl with zh keeping z's top 43 significant bits
// (a mask) and zl the other 10, r = (zh invc - 1) + zl invc: both products
// exact (53 and 20 bits), the difference exact (Sterbenz), the sum exact as
// r is. The two ways give the same r.
//
// Evaluation:
//   w  = k LN2_HI + logc_hi                 exact: multiples of 2^-42 below 2^10
//   hi + dl = w + r                         fast_two_sum: |w| >= |r| or w = 0
//                                           (the generator checks |logc_hi| >= |r|
//                                           where k = 0 and invc != 1)
//   lo = (dl + (k LN2_LO + logc_lo)) + r2 Q(r),   r2 = r*r rounded,
// Q of degree 4 with log1p(r) = r + r^2 Q(r) + e, |e| <= 2^-51.5 r^2
// (constants.hpp; the generator checks the bound).
//
// Error of hi + lo against log(x) (u = 2^-53, each rounding at most u times
// its result):
//   - r2 Q: Q's value within 1.003 u (the roundings of c2 + c3 r and of the
//     last sum, |Q| < 0.501; the rest is multiplied by r^2 < 2^-18), r2 and
//     the product each u relative: |r2 Q - r^2 Q| <= 1.003 2u r^2;
//   - the polynomial: 2^-51.5 r^2 = 1.415 2u r^2;
//   - the last sum into lo: u (|s| + |r2 Q|), |r2 Q| <= 0.502 r^2;
//   - k LN2_LO, its sum with logc_lo, the sum with dl (|dl| <= u |hi|), and the
//     truncation of ln2 to LN2_HI + LN2_LO: below 2^-94.8 |k| + 2^-94.4 (the
//     latter only where logc != 0) + 2^-105 |hi|; logc_lo's rounding 2^-96.
// In all, |hi + lo - log x| <= 2.67 2u r^2 + 2^-94.8 |k| + 2^-94 [logc != 0]
// + 2^-105 |hi|. Where logc = 0 and k = 0 (x within [1 - 2^-10, 1 + 2^-9))
// only the r^2 terms remain. Elsewhere |hi| >= 2^-10.1 (k = 0) or |hi| >=
// 0.31 |k|, so that the rest is below 2^-83.8 |hi|:
//   err(x) <= 2^-50 r2 + 2^-83 |hi|     (log_err below),
// with room for the rounding of lo +- err in the test (below 0.26 2u r^2 +
// 2^-105 |hi| + 2^-96 |k| + 2^-95). With r^2 < 2^-18, |k| <= 1074 and |hi|
// < 745, the error and that room together are below 2^-68.4 everywhere, so
// that 2^-68 (LOG_FAST_MARGIN) is an absolute margin for log's first test;
// where that test fails log.cpp tries err(x), which near 1 is much smaller.
#ifndef EXT_TUQ_MATH_LOG_FAST_HPP
#define EXT_TUQ_MATH_LOG_FAST_HPP

#include <cstdint>
#include <type_traits>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

inline constexpr double LOG_FAST_MARGIN = 0x1p-68;

template <class V>
struct LogFirstOf {
    V hi;
    V lo;
    V r2;
};

// ix: the bits of x (V double: an unsigned 64-bit integer; lanes: the
// vector of them).
template <class V>
EXT_TUQ_LANES_INLINE LogFirstOf<V> log_first_of(simd::Bits<V> ix) noexcept {
    using B = simd::Bits<V>;
    const B tmp = ix - 0x3fe6000000000000u;
    const B i = (tmp >> 43) % 512;
    V kd;
    V r;
    if constexpr (std::is_same_v<V, double>) {
        kd = static_cast<double>(static_cast<std::int64_t>(tmp) >> 52);
        const std::uint64_t m = (ix & 0x000fffffffffffffu) | 0x0010000000000000u;
        const std::uint64_t p = m * LOG_FAST_TABLE[i].ic;
        r = static_cast<double>(static_cast<std::int64_t>(p ^ (std::uint64_t{1} << 63))) * 0x1p-63;
    } else {
        // k as in log_reduce_of: 0x1.8p52 + k has k in its low bits.
        const B kb = ((tmp >> 52) ^ 0x800u) + (0x4338000000000000u - 0x800u);
        kd = simd::from_bits<V>(kb) - 0x1.8p52;
        const B zb = ix - (tmp & (std::uint64_t{0xfff} << 52));
        const V z = simd::from_bits<V>(zb);
        const V zh = simd::from_bits<V>(zb & ~std::uint64_t{0x3ff});
        const V zl = z - zh;
        const V invc = simd::gather<V>(i, [](std::uint64_t j) { return LOG_FAST_TABLE[j].invc; });
        r = (zh * invc - 1.0) + zl * invc;
    }
    const V logc_hi = simd::gather<V>(i, [](std::uint64_t j) { return LOG_FAST_TABLE[j].logc_hi; });
    const V logc_lo = simd::gather<V>(i, [](std::uint64_t j) { return LOG_FAST_TABLE[j].logc_lo; });
    const V w = kd * LN2_HI + logc_hi;
    const V hi = w + r;
    const V dl = r - (hi - w);
    const V r2 = r * r;
    const V q = (LOG_Q2 + r * LOG_Q3) + r2 * ((LOG_Q4 + r * LOG_Q5) + r2 * LOG_Q6);
    const V lo = (dl + (kd * LN2_LO + logc_lo)) + r2 * q;
    return {hi, lo, r2};
}

// The bound err(x) above.
template <class V>
EXT_TUQ_LANES_INLINE V log_err(const LogFirstOf<V> &f) noexcept {
    const V mag = simd::from_bits<V>(simd::to_bits(f.hi) & 0x7fffffffffffffffu);
    return f.r2 * 0x1p-50 + mag * 0x1p-83;
}

}  // namespace ext_tuq::math::detail

#endif
