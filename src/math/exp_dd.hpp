// exp(xh + xl) for pow, decided with a relative margin (exp_dd_within):
// the result out and whether it rounds the same at both ends of the margin
// (margin 0: rounded once, always true). |xl| is at most an ulp of xh; xh is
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

inline bool exp_dd_within(double xh, double xl, bool negative, double margin, double &out) noexcept {
    if (xh > 709.79) {
        out = with_sign(overflowed(), negative);
        return true;
    }
    if (xh < -745.14) {
        out = with_sign(underflowed(), negative);
        return true;
    }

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
    const double m = h.hi * margin;
    if (e >= -1021 && e <= 1023) {
        const double scale = from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
        out = with_sign((h.hi + (lo + m)) * scale, negative);
        return out == with_sign((h.hi + (lo - m)) * scale, negative);
    }
    if (e > 0) {
        // 2^1024 times a value just below 1: round first, then scale by
        // 2^1023 and 2 (exact or overflow).
        out = with_sign(((h.hi + (lo + m)) * 0x1p1023) * 2.0, negative);
        return out == with_sign(((h.hi + (lo - m)) * 0x1p1023) * 2.0, negative);
    }
    // Possibly subnormal: with the value scaled by 2^(e + 1022) (normal), a
    // result below 2^-1022 is rounded at the bit of weight 2^-52 of 1 + y,
    // which is the subnormal ulp after the exact scaling by 2^-1022.
    const double scale = from_bits(static_cast<std::uint64_t>(e + 1022 + 1023) << 52);
    const double yh = h.hi * scale;
    const double yl = lo * scale;
    const double ym = m * scale;
    if (yh < 1.0) {
        const Double2 u = fast_two_sum(1.0, yh);
        out = with_sign(((u.hi + (u.lo + (yl + ym))) - 1.0) * 0x1p-1022, negative);
        return out == with_sign(((u.hi + (u.lo + (yl - ym))) - 1.0) * 0x1p-1022, negative);
    }
    out = with_sign((yh + (yl + ym)) * 0x1p-1022, negative);
    return out == with_sign((yh + (yl - ym)) * 0x1p-1022, negative);
}

}  // namespace ext_tuq::math::detail

#endif
