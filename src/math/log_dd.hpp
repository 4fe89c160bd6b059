// log(x) as an unevaluated pair, for log and pow. x > 0 finite (subnormal
// allowed); special cases are the caller's.
//
// Method: x = 2^k z, z in [0x1.6p-1, 0x1.6p0) (the bits of x less a fixed
// offset give k, and z keeps x's significand); the top 7 significand bits
// of z pick a table entry (invc ~ 1/z with 8 significant bits, logc =
// -log(invc) as a pair):
//
//   log(x) = k ln2 + logc + log1p(r),   r = z invc - 1,  |r| < 2^-7
//
// r is exact in one double: z invc has at most 61 significant bits ending
// at 2^-60 and |r| < 2^-7, so r has at most 53; it is formed without a
// fused multiply-add as (zh invc - 1) + zl invc with z = zh + zl split at
// 45 bits (Veltkamp, 2^8 + 1), both products and both operations exact.
// log1p(r) = r - r^2/2 + r^3 P(r), P the Taylor polynomial to r^12/12;
// r^2/2 exact (Dekker), P in double. k ln2 is exact in its high part
// (LN2_HI has 42 bits). Near 1 (k = 0 and the two entries with invc = 1)
// logc is 0 and the sum keeps its relative accuracy. Error: below 2^-67
// relative near 1, 2^-68 where k = 0 and |log x| >= 2^-8, 2^-75 elsewhere.
#ifndef EXT_TUQ_MATH_LOG_DD_HPP
#define EXT_TUQ_MATH_LOG_DD_HPP

#include <cstdint>
#include <type_traits>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

// x = 2^k z as above: k, the table entry and r = z invc - 1 (exact). V is
// double or a vector of doubles (simd/vec.hpp), the same operations lane by
// lane; the table reads are one per lane. Only the double version scales
// subnormal x: a vector's caller takes such lanes to the double function.
template <class V>
struct LogReducedOf {
    V kd;
    V invc;
    V logc_hi;
    V logc_lo;
    V r;
};

template <class V>
EXT_TUQ_LANES_INLINE LogReducedOf<V> log_reduce_of(V x) noexcept {
    using B = simd::Bits<V>;
    B ix = simd::to_bits(x);
    V kd;
    if constexpr (std::is_same_v<V, double>) {
        if (ix < 0x0010000000000000u) {
            // Subnormal: scale into the normal range and correct the exponent.
            ix = bits(x * 0x1p52) - (std::uint64_t{52} << 52);
        }
    }
    const B tmp = ix - 0x3fe6000000000000u;
    const B i = (tmp >> 45) % 128;
    if constexpr (std::is_same_v<V, double>) {
        kd = static_cast<double>(static_cast<std::int64_t>(tmp) >> 52);
    } else {
        // k = the top 12 bits of tmp as a signed number, |k| < 2^11, made a
        // double exactly: 0x1.8p52 + k has k in its low significand bits.
        const B kb = ((tmp >> 52) ^ 0x800u) + (0x4338000000000000u - 0x800u);
        kd = simd::from_bits<V>(kb) - 0x1.8p52;
    }
    const V z = simd::from_bits<V>(ix - (tmp & (std::uint64_t{0xfff} << 52)));
    const V invc = simd::gather<V>(i, [](std::uint64_t j) { return LOG_TABLE[j].invc; });
    const V logc_hi = simd::gather<V>(i, [](std::uint64_t j) { return LOG_TABLE[j].logc_hi; });
    const V logc_lo = simd::gather<V>(i, [](std::uint64_t j) { return LOG_TABLE[j].logc_lo; });
    const V c = z * 257.0;
    const V zh = c - (c - z);
    const V zl = z - zh;
    return {kd, invc, logc_hi, logc_lo, (zh * invc - 1.0) + zl * invc};
}

using LogReduced = LogReducedOf<double>;
inline LogReduced log_reduce(double x) noexcept { return log_reduce_of(x); }

inline Double2 log_dd(double x) noexcept {
    const LogReduced red = log_reduce(x);
    const double kd = red.kd;
    const double rh = red.r;

    const Double2 s = two_prod(rh, rh);
    const double half_s = s.hi * -0.5;

    // P(r) = 1/3 - r/4 + r^2/5 - ... - r^9/12, in pairs of terms.
    const double r2 = s.hi;
    const double p01 = 0x1.5555555555555p-2 + rh * -0.25;
    const double p23 = 0x1.999999999999ap-3 + rh * -0x1.5555555555555p-3;
    const double p45 = 0x1.2492492492492p-3 + rh * -0.125;
    const double p67 = 0x1.c71c71c71c71cp-4 + rh * -0.1;
    const double p89 = 0x1.745d1745d1746p-4 + rh * -0x1.5555555555555p-4;
    const double r4 = r2 * r2;
    const double p = (p01 + r2 * p23) + r4 * ((p45 + r2 * p67) + r4 * p89);
    const double cubic = (r2 * rh) * p;

    const Double2 a = fast_two_sum(kd * LN2_HI, red.logc_hi);
    const Double2 b = fast_two_sum(rh, half_s);
    const Double2 c = two_sum(a.hi, b.hi);
    const double lo =
        ((a.lo + b.lo) + c.lo) + (kd * LN2_LO + red.logc_lo) + (s.lo * -0.5 + cubic);
    return fast_two_sum(c.hi, lo);
}

}  // namespace ext_tuq::math::detail

#endif
