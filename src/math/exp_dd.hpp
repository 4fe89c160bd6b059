// exp(xh + xl), rounded once, for pow. |xl| is at most an ulp of xh; xh is
// finite. negative selects -exp(...) (the sign of an odd power of a
// negative base), applied before the rounding, which is symmetric.
//
// Method: k = round(x 128/ln2), x = k ln2/128 + r, |r| < 2^-8.5,
//
//   exp(x) = 2^(k >> 7) 2^((k & 127)/128) exp(r)
//
// with 2^(j/128) from a table of pairs and exp(r) = 1 + r + r^2/2 + r^3 Q(r),
// Q the Taylor polynomial to r^7/7!. k ln2/128 is exact in its high part
// (35 bits); r and r^2/2 are carried as pairs, Q in double. Error below
// 2^-76 relative before the final rounding.
// Special cases: the result overflows to inf above 709.79 and rounds to 0
// below -745.14; in between, results near the ends of the exponent range
// are rounded once at their own precision (subnormals included) and scaled
// exactly.
#ifndef EXT_TUQ_MATH_EXP_DD_HPP
#define EXT_TUQ_MATH_EXP_DD_HPP

#include <cstdint>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"

namespace ext_tuq::math::detail {

inline double with_sign(double v, bool negative) noexcept {
    return negative ? -v : v;
}

inline double exp_dd(double xh, double xl, bool negative) noexcept {
    if (xh > 709.79) return with_sign(0x1p1023 * 0x1p1023, negative);
    if (xh < -745.14) return with_sign(0x1p-1022 * 0x1p-1022, negative);

    const double shift = 0x1.8p52;
    const double kd = (xh * INV_LN2_128 + shift) - shift;
    const std::int64_t k = static_cast<std::int64_t>(kd);
    const double r1 = xh - kd * LN2_128_HI;
    const double r2 = xl - kd * LN2_128_LO;
    const Double2 r = two_sum(r1, r2);
    const double rh = r.hi;

    const Double2 s = two_prod(rh, rh);
    const Double2 p = fast_two_sum(rh, s.hi * 0.5);
    // Q(r) = 1/6 + r/24 + r^2/120 + r^3/720 + r^4/5040.
    const double q = (0x1.5555555555555p-3 + rh * 0x1.5555555555555p-5) +
                     s.hi * ((0x1.1111111111111p-7 + rh * 0x1.6c16c16c16c17p-10) +
                             s.hi * 0x1.a01a01a01a01ap-13);
    const double pl = p.lo + ((r.lo + s.lo * 0.5) + rh * r.lo) + (s.hi * rh) * q;

    const Double2 t = EXP_TABLE[static_cast<std::uint64_t>(k) % 128];
    const Double2 tp = two_prod(t.hi, p.hi);
    const Double2 h = fast_two_sum(t.hi, tp.hi);
    const double lo = h.lo + (tp.lo + ((t.lo + t.hi * pl) + t.lo * p.hi));

    const std::int64_t e = k >> 7;
    if (e >= -1021 && e <= 1023) {
        const double scale = from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
        return with_sign((h.hi + lo) * scale, negative);
    }
    if (e > 0) {
        // 2^1024 times a value just below 1: round first, then scale by
        // 2^1023 and 2 (exact or overflow).
        return with_sign(((h.hi + lo) * 0x1p1023) * 2.0, negative);
    }
    // Possibly subnormal: with the value scaled by 2^(e + 1022) (normal), a
    // result below 2^-1022 is rounded at the bit of weight 2^-52 of 1 + y,
    // which is the subnormal ulp after the exact scaling by 2^-1022.
    const double scale = from_bits(static_cast<std::uint64_t>(e + 1022 + 1023) << 52);
    const double yh = h.hi * scale;
    const double yl = lo * scale;
    if (yh < 1.0) {
        const Double2 u = fast_two_sum(1.0, yh);
        const double v = u.hi + (u.lo + yl);
        return with_sign((v - 1.0) * 0x1p-1022, negative);
    }
    return with_sign((yh + yl) * 0x1p-1022, negative);
}

// First pass of exp(xh + xl) for results in the normal range: r = x -
// k ln2/128 as a pair rh + rl, exp(r) = 1 + rh + rl (1 + rh) +
// rh^2 (1/2 + rh/6 + ... + rh^4/720) with rh^2 rounded, the table entry
// times rh exact (Dekker). Error below 2^-67 relative. Returns
// false (for exp_dd to decide) outside the normal range or when the result
// does not round surely within margin * |result|.
inline bool exp_fast(double xh, double xl, double margin, bool negative, double &out) noexcept {
    if (!(xh < 708.0 && xh > -708.0)) return false;
    const double shift = 0x1.8p52;
    const double kd = (xh * INV_LN2_128 + shift) - shift;
    const std::int64_t k = static_cast<std::int64_t>(kd);
    const double r1 = xh - kd * LN2_128_HI;
    const double r2 = xl - kd * LN2_128_LO;
    const Double2 r = two_sum(r1, r2);
    const double rh = r.hi;
    const double s = rh * rh;
    const double q = (0.5 + rh * 0x1.5555555555555p-3) +
                     s * ((0x1.5555555555555p-5 + rh * 0x1.1111111111111p-7) + s * 0x1.6c16c16c16c17p-10);
    const double pl = r.lo + (rh * r.lo + s * q);
    const Double2 t = EXP_TABLE[static_cast<std::uint64_t>(k) % 128];
    const Double2 tp = two_prod(t.hi, rh);
    const Double2 h = fast_two_sum(t.hi, tp.hi);
    const double lo = h.lo + (tp.lo + ((t.lo + t.hi * pl) + t.lo * rh));
    const double e = h.hi * margin;
    const double u = h.hi + (lo + e);
    if (u != h.hi + (lo - e)) return false;
    const double scale = from_bits(static_cast<std::uint64_t>((k >> 7) + 1023) << 52);
    out = with_sign(u * scale, negative);
    return true;
}

}  // namespace ext_tuq::math::detail

#endif
