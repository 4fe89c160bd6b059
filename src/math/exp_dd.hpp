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
#include <type_traits>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"
#include "simd/vec.hpp"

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

// First pass of exp(xh + xl) for results in the normal range: r = x -
// k ln2/128 as a pair rh + rl, exp(r) = 1 + rh + rl (1 + rh) +
// rh^2 (1/2 + rh/6 + ... + rh^4/720) with rh^2 rounded, the table entry
// times rh exact (Dekker). Error below 2^-67 relative. V is double or a
// vector of doubles (simd/vec.hpp), lane by lane the same operations; out
// is set where the result is sure, the mask (bool) says where: false (for
// exp_dd to decide) outside the normal range or when the result does not
// round surely within margin * |result|. negative applies to double only.
template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> exp_fast_of(V xh, V xl, V margin, bool negative,
                                                          V &out) noexcept {
    using B = simd::Bits<V>;
    const auto in_range = simd::lane_and(xh < 708.0, xh > -708.0);
    if constexpr (std::is_same_v<V, double>) {
        if (!in_range) return false;
    }
    const double shift = 0x1.8p52;
    const V kd = (xh * INV_LN2_128 + shift) - shift;
    // k as an integer (for V = double by conversion; for lanes from the
    // bits of kd + 2^52 1.5, which holds k exactly in its low bits).
    B j;
    if constexpr (std::is_same_v<V, double>) {
        j = static_cast<std::uint64_t>(static_cast<std::int64_t>(kd)) % 128;
    } else {
        j = (simd::to_bits(kd + shift) - 0x4338000000000000u) % 128;
    }
    const V r1 = xh - kd * LN2_128_HI;
    const V r2 = xl - kd * LN2_128_LO;
    const Pair<V> r = two_sum(r1, r2);
    const V rh = r.hi;
    const V s = rh * rh;
    const V q = (0.5 + rh * 0x1.5555555555555p-3) +
                s * ((0x1.5555555555555p-5 + rh * 0x1.1111111111111p-7) + s * 0x1.6c16c16c16c17p-10);
    const V pl = r.lo + (rh * r.lo + s * q);
    const V t_hi = simd::gather<V>(j, [](std::uint64_t i) { return EXP_TABLE[i].hi; });
    const V t_lo = simd::gather<V>(j, [](std::uint64_t i) { return EXP_TABLE[i].lo; });
    const Pair<V> tp = two_prod(t_hi, rh);
    const Pair<V> h = fast_two_sum(t_hi, tp.hi);
    const V lo = h.lo + (tp.lo + ((t_lo + t_hi * pl) + t_lo * rh));
    const V e = h.hi * margin;
    const V u = h.hi + (lo + e);
    const auto sure = simd::lane_and(u == h.hi + (lo - e), in_range);
    // 2^(k >> 7): for lanes, (k >> 7) + 1023 = (k + 1023 * 128) >> 7 with
    // k + 1023 * 128 > 0 in range (|k| < 708 * 128/ln2 < 130944).
    if constexpr (std::is_same_v<V, double>) {
        if (!sure) return false;
        const std::int64_t k = static_cast<std::int64_t>(kd);
        const double scale = from_bits(static_cast<std::uint64_t>((k >> 7) + 1023) << 52);
        out = with_sign(u * scale, negative);
        return true;
    } else {
        const B biased = simd::to_bits(kd + shift) - (0x4338000000000000u - 1023u * 128u);
        const V scale = simd::from_bits<V>((biased >> 7) << 52);
        out = u * scale;
        return sure;
    }
}

inline bool exp_fast(double xh, double xl, double margin, bool negative, double &out) noexcept {
    return exp_fast_of(xh, xl, margin, negative, out);
}

}  // namespace ext_tuq::math::detail

#endif
