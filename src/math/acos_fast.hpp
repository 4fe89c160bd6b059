// The passes of acos (acos.cpp) for |x| < 1, as pairs. V is double or a
// vector of doubles (simd/vec.hpp), lane by lane the same operations: for
// double the three cases are branches, for lanes each case is evaluated and
// its lanes selected.
#ifndef EXT_TUQ_MATH_ACOS_FAST_HPP
#define EXT_TUQ_MATH_ACOS_FAST_HPP

#include <type_traits>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

// The square root, correctly rounded, in every lane.
template <class V>
EXT_TUQ_LANES_INLINE V sqrt_of(V x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return detail::sqrt(x);
    } else {
        return simd::sqrt_lanes(x, [](double a) { return detail::sqrt(a); });
    }
}

// (ah + al)(bh + bl) to about 2^-102 relative.
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> mul22_of(Pair<V> a, Pair<V> b) noexcept {
    const Pair<V> p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// R's terms from degree 5 up, in double, from w = t^2 and its square and
// fourth power.
template <class V>
EXT_TUQ_LANES_INLINE V asin_high_of(V wh, V w2, V w4) noexcept {
    const V h0 = (ASIN_C5 + wh * ASIN_C6) + w2 * (ASIN_C7 + wh * ASIN_C8);
    const V h1 = (ASIN_C9 + wh * ASIN_C10) + w2 * (ASIN_C11 + wh * ASIN_C12);
    const V h2 = (ASIN_C13 + wh * ASIN_C14) + w2 * (ASIN_C15 + wh * ASIN_C16);
    return h0 + w4 * (h1 + w4 * h2);
}

// The table's terms at u: for |u| <= 1/2 j = u 128 rounded, entry j + 64;
// for 1/2 < |u| <= 3/4 (wide) j = u 256 rounded, entry j + 1 (u > 0) or
// 66 - j (u < 0); for 3/4 < |u| <= 7/8 (outer) j = u 512 rounded, entry
// j - 125 (u > 0) or -60 - j (u < 0); for 7/8 < |u| <= 15/16 (rim) j =
// u 1024 rounded, entry j - 507 (u > 0) or -442 - j (u < 0). j mod 512 is
// read from the low bits of y + 0x1.8p52, y = 2^s u (s = 7 .. 10), where
// j + 2^51 is (2^51 is a multiple of 512); D = y - j (exact: y and j are
// multiples of the ulp of y
// when j != 0, and |D| <= 1/2). The table holds B and c_i times 2^-s and
// 2^-s i, so that p = D B is B d (exact by B's few bits),
// l = D Q(D) is d Q(d) by Estrin's scheme, and k = B + c1 + 2 c2 d (asin'
// at u to 2^-14) comes out times 2^-s.
template <class V>
struct AcosTermsOf {
    V t_hi;
    V t_lo;
    V p;
    V l;
    V k;
};

template <class V, class M>
EXT_TUQ_LANES_INLINE AcosTermsOf<V> acos_terms_of(V u, M wide, M outer, M rim) noexcept {
    const double shift = 0x1.8p52;
    V y;
    V s;
    simd::Bits<V> n;
    if constexpr (std::is_same_v<V, double>) {
        y = u * (rim ? 1024.0 : outer ? 512.0 : wide ? 256.0 : 128.0);
        s = y + shift;
        const std::uint64_t m = bits(s) & 511u;
        n = rim     ? (u > 0 ? m + 5u : 582u - m)
            : outer ? (u > 0 ? m - 125u : 452u - m)
            : wide ? (u > 0 ? m + 1u : 578u - m)
                   : (m + 64u) & 511u;
    } else {
        y = u * simd::select(rim, V{} + 1024.0,
                             simd::select(outer, V{} + 512.0,
                                          simd::select(wide, V{} + 256.0, V{} + 128.0)));
        s = y + shift;
        const simd::Bits<V> m = simd::to_bits(s) & 511u;
        const auto positive = u > 0.0;
        n = simd::select(
            rim, simd::select(positive, m + 5u, 582u - m),
            simd::select(outer, simd::select(positive, m - 125u, 452u - m),
                         simd::select(wide, simd::select(positive, m + 1u, 578u - m),
                                      (m + 64u) & 511u)));
    }
    const V D = y - (s - shift);
    const auto c = [&](int i) EXT_TUQ_LANES_LAMBDA {
        return simd::gather<V>(n, [i](std::uint64_t e) { return ACOS_TABLE[e].c[i]; });
    };
    const V b = simd::gather<V>(n, [](std::uint64_t e) { return ACOS_TABLE[e].b; });
    const V c1 = c(0);
    const V c2 = c(1);
    const V D2 = D * D;
    const V D4 = D2 * D2;
    const V q = ((c1 + D * c2) + D2 * (c(2) + D * c(3))) + D4 * ((c(4) + D * c(5)) + D2 * c(6));
    return {simd::gather<V>(n, [](std::uint64_t e) { return ACOS_TABLE[e].t_hi; }),
            simd::gather<V>(n, [](std::uint64_t e) { return ACOS_TABLE[e].t_lo; }), D * b, D * q,
            b + (c1 + (c2 * D) * 2.0)};
}

// The first pass: hi + lo and the margin err of its rounding test.
template <class V>
struct AcosFastOf {
    V hi;
    V lo;
    V err;
};

// acos(x) for |x| < 1 (wide: 1/2 < |x| <= 3/4, outer: 3/4 < |x| <= 7/8,
// rim: 7/8 < |x| <= 15/16, large: |x| > 15/16) from the table:
//   |x| <= 15/16:  acos(x) = T - p - l                      (acos form)
//   x < -15/16:    acos(x) = 2 acos(t),  t = sqrt((1 + x)/2)  (acos form)
//   x > 15/16:     acos(x) = 2 asin(t),  t = sqrt((1 - x)/2)  (asin form)
// with asin(t) = (pi/2 - T) + p + l, t <= 1/sqrt(32). t is th + tl, th the
// rounded square root and tl = r/(2 th), r = z - th^2 exact; tl enters as
// r k/(2 th).
template <class V, class M>
EXT_TUQ_LANES_INLINE AcosFastOf<V> acos_fast_of(V x, M wide, M outer, M rim, M large) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        if (!large) {
            const AcosTermsOf<double> a = acos_terms_of(x, wide, outer, rim);
            const Double2 s = fast_two_sum(a.t_hi, -a.p);
            return {s.hi, (s.lo + a.t_lo) - a.l, s.hi * 0x1p-64};
        }
        const double z = (1.0 - (x > 0 ? x : -x)) * 0.5;
        const double th = detail::sqrt(z);
        const Double2 sq = two_prod(th, th);
        const double r = (z - sq.hi) - sq.lo;
        const AcosTermsOf<double> a = acos_terms_of(th, false, false, false);
        const double tail = a.l + r * (a.k / (th * 0x1p-6));
        if (x > 0) {
            const Double2 s = fast_two_sum(PI_2_HI - a.t_hi, a.p);
            const double hi = s.hi * 2.0;
            return {hi, ((s.lo + (PI_2_LO - a.t_lo)) + tail) * 2.0, hi * 0x1p-62};
        }
        const Double2 s = fast_two_sum(a.t_hi, -a.p);
        const double hi = s.hi * 2.0;
        return {hi, ((s.lo + a.t_lo) - tail) * 2.0, hi * 0x1p-64};
    } else {
        const auto positive = x > 0.0;
        const V z = (1.0 - simd::select(positive, x, -x)) * 0.5;
        const V th = sqrt_of(z);
        const Pair<V> sq = two_prod(th, th);
        const V r = (z - sq.hi) - sq.lo;
        const AcosTermsOf<V> a = acos_terms_of(simd::select(large, th, x), wide, outer, rim);
        // -0 leaves l as it is, as the double function's |x| <= 3/4 case.
        const V tail = a.l + simd::select(large, r * (a.k / (th * 0x1p-6)), V{} - 0.0);
        const auto asin_form = simd::lane_and(large, positive);
        const V head = simd::select(asin_form, PI_2_HI - a.t_hi, a.t_hi);
        const V base = simd::select(asin_form, PI_2_LO - a.t_lo, a.t_lo);
        const Pair<V> s = fast_two_sum(head, simd::select(asin_form, a.p, -a.p));
        const V lo = (s.lo + base) + simd::select(asin_form, tail, -tail);
        const V scale = simd::select(large, V{} + 2.0, V{} + 1.0);
        const V hi = s.hi * scale;
        return {hi, lo * scale, hi * simd::select(asin_form, V{} + 0x1p-62, V{} + 0x1p-64)};
    }
}

// c + w s as a pair, c = (ch, cl), w = (wh, wl), s a pair.
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> horner_step_of(double ch, double cl, Pair<V> w, Pair<V> s) noexcept {
    const Pair<V> p = two_prod(w.hi, s.hi);
    const V pl = p.lo + (w.hi * s.lo + w.lo * s.hi);
    const Pair<V> q = fast_two_sum(V{} + ch, p.hi);
    return {q.hi, q.lo + (pl + cl)};
}

// The second pass: asin(t) as a pair for 0 <= |t| <= 1/2, R's first five
// coefficients and the steps that use them in pairs; below 2^-70
// relative.
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> asin_dd_of(V t) noexcept {
    const Pair<V> w = two_prod(t, t);
    const V wh = w.hi;
    const V w2 = wh * wh;
    const V w4 = w2 * w2;
    const V high = asin_high_of(wh, w2, w4);
    Pair<V> s = horner_step_of(ASIN_C4_HI, ASIN_C4_LO, w, Pair<V>{high, V{}});
    s = horner_step_of(ASIN_C3_HI, ASIN_C3_LO, w, s);
    s = horner_step_of(ASIN_C2_HI, ASIN_C2_LO, w, s);
    s = horner_step_of(ASIN_C1_HI, ASIN_C1_LO, w, s);
    s = horner_step_of(ASIN_C0_HI, ASIN_C0_LO, w, s);
    // t w R: (t w) as a pair, times R.
    const Pair<V> tw0 = two_prod(t, wh);
    const Pair<V> tw{tw0.hi, tw0.lo + t * w.lo};
    const Pair<V> c = mul22_of(tw, s);
    const Pair<V> a = fast_two_sum(t, c.hi);
    return {a.hi, a.lo + c.lo};
}

// acos(x) for |x| < 1 from a pair asin(t) (ASIN):
//   |x| < 1/2:   pi/2 - A(x)
//   x >= 1/2:    2 A(sqrt((1 - x)/2))
//   x <= -1/2:   pi - 2 A(sqrt((1 + x)/2))
// the square root's low part, (z - th^2)/(2 th), entering to first order as
// that over sqrt(1 - z). large: |x| >= 1/2.
template <class V, class M, class Asin>
EXT_TUQ_LANES_INLINE Pair<V> acos_pair_of(V x, M large, Asin asin) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        if (large) {
            const double z = (x > 0 ? 1.0 - x : 1.0 + x) * 0.5;
            const double th = detail::sqrt(z);
            const Double2 sq = two_prod(th, th);
            Double2 a = asin(th);
            a.lo += ((z - sq.hi) - sq.lo) / ((th * 2.0) * detail::sqrt(1.0 - z));
            if (x > 0) return {a.hi * 2.0, a.lo * 2.0};
            const Double2 r = fast_two_sum(PI_HI, -(a.hi * 2.0));
            return {r.hi, r.lo + (PI_LO - a.lo * 2.0)};
        }
        const Double2 a = asin(x);
        const Double2 r = fast_two_sum(PI_2_HI, -a.hi);
        return {r.hi, r.lo + (PI_2_LO - a.lo)};
    } else {
        const auto positive = x > 0.0;
        const V z = simd::select(positive, 1.0 - x, 1.0 + x) * 0.5;
        const V th = sqrt_of(z);
        const Pair<V> sq = two_prod(th, th);
        const Pair<V> a = asin(simd::select(large, th, x));
        const V alo = a.lo + ((z - sq.hi) - sq.lo) / ((th * 2.0) * sqrt_of(1.0 - z));
        const Pair<V> n = fast_two_sum(V{} + PI_HI, -(a.hi * 2.0));
        const Pair<V> s = fast_two_sum(V{} + PI_2_HI, -a.hi);
        const V nlo = n.lo + (PI_LO - alo * 2.0);
        const V slo = s.lo + (PI_2_LO - a.lo);
        const auto p = simd::lane_and(large, positive);
        const V hi = simd::select(large, simd::select(p, a.hi * 2.0, n.hi), s.hi);
        const V lo = simd::select(large, simd::select(p, alo * 2.0, nlo), slo);
        return {hi, lo};
    }
}

}  // namespace ext_tuq::math::detail

#endif
