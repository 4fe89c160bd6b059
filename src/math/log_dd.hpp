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

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"

namespace ext_tuq::math::detail {

// x = 2^k z as above: k, the table entry and r = z invc - 1 (exact).
struct LogReduced {
    double kd;
    const LogEntry *t;
    double r;
};

inline LogReduced log_reduce(double x) noexcept {
    std::uint64_t ix = bits(x);
    if (ix < 0x0010000000000000u) {
        // Subnormal: scale into the normal range and correct the exponent.
        ix = bits(x * 0x1p52) - (std::uint64_t{52} << 52);
    }
    const std::uint64_t tmp = ix - 0x3fe6000000000000u;
    const unsigned i = static_cast<unsigned>((tmp >> 45) % 128);
    const std::int64_t k = static_cast<std::int64_t>(tmp) >> 52;
    const double z = from_bits(ix - (tmp & (std::uint64_t{0xfff} << 52)));
    const double kd = static_cast<double>(k);
    const LogEntry *t = &LOG_TABLE[i];
    const double c = z * 257.0;
    const double zh = c - (c - z);
    const double zl = z - zh;
    return {kd, t, (zh * t->invc - 1.0) + zl * t->invc};
}

inline Double2 log_dd(double x) noexcept {
    const LogReduced red = log_reduce(x);
    const double kd = red.kd;
    const LogEntry &t = *red.t;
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

    const Double2 a = fast_two_sum(kd * LN2_HI, t.logc_hi);
    const Double2 b = fast_two_sum(rh, half_s);
    const Double2 c = two_sum(a.hi, b.hi);
    const double lo = ((a.lo + b.lo) + c.lo) + (kd * LN2_LO + t.logc_lo) + (s.lo * -0.5 + cubic);
    return fast_two_sum(c.hi, lo);
}

// First pass: log(x) as hi + lo with the same reduction, r^2 rounded and P
// to r^10/10, and a bound err on |hi + lo - log(x)|: the rounding of r^2
// and of the sums it enters (below 2^-51 r^2), the tables, k ln2's low part
// and P (below 2^-80 |log x|).
struct LogFast {
    double hi;
    double lo;
    double err;
};

inline LogFast log_fast(double x) noexcept {
    const LogReduced red = log_reduce(x);
    const double r = red.r;
    const double r2 = r * r;
    // P(r) = 1/3 - r/4 + ... - r^7/10.
    const double p01 = 0x1.5555555555555p-2 + r * -0.25;
    const double p23 = 0x1.999999999999ap-3 + r * -0x1.5555555555555p-3;
    const double p45 = 0x1.2492492492492p-3 + r * -0.125;
    const double p67 = 0x1.c71c71c71c71cp-4 + r * -0.1;
    const double p = (p01 + r2 * p23) + (r2 * r2) * (p45 + r2 * p67);
    const Double2 a = fast_two_sum(red.kd * LN2_HI, red.t->logc_hi);
    const Double2 b = two_sum(a.hi, r);
    const double lo = (a.lo + b.lo) + (red.kd * LN2_LO + red.t->logc_lo) +
                      (r2 * -0.5 + (r2 * r) * p);
    const double mag = b.hi < 0 ? -b.hi : b.hi;
    return {b.hi, lo, r2 * 0x1p-50 + mag * 0x1p-80};
}

}  // namespace ext_tuq::math::detail

#endif
