// First pass of pow: |x|^y = exp(y log x) for a positive normal base x and
// 2^-65 <= |y| < 2^65, with a proven error bound and a rounding test. V is
// double or a vector of doubles (simd/vec.hpp), lane by lane the same
// operations; out is set where the mask (bool) is true, elsewhere the
// caller's later passes decide. negative (double only): the sign of an odd
// power of a negative base, applied after the rounding test, which is
// symmetric. Exact products come from splits by bit masks where the code
// has no fused product (simd::kFusedProduct), and from two_prod (one
// multiply and one fused multiply-subtract) where it has: two ways to the
// same exact values or to smaller errors within the same bound, below, so
// the results are the same correctly rounded doubles. The tables are pow's own (pow_tables.hpp, written by
// gen/pow_tables.py), not log.cpp's: this reduction needs 512 intervals, a
// reciprocal of 10 bits (so that r below is exact with a split by mask) and
// log c on the grid of ln 2's high part; exp's table has 512 entries with
// a head of 26 bits.
//
// log x. x = 2^k z, z in [0x1.6p-1, 0x1.6p0); the top 9 significand bits of
// bits(x) - bits(0x1.6p-1) pick an interval, with invc ~ 1/z (10
// significant bits, 1 on the two intervals around 1) and logc = -log(invc)
// = logc_hi + logc_lo:
//
//   log x = (k ln2_hi + logc_hi) + r - r^2/2 + r^3 P(r) + (k ln2_lo + logc_lo)
//
// with r = z invc - 1, |r| < 2^-9, and P the Taylor polynomial 1/3 - r/4 +
// r^2/5 - r^3/6 + r^4/7. r is exact: z invc lies on the grid 2^-62 (z < 1
// has ulp 2^-53 and goes with invc >= 1 of ulp 2^-9; z >= 1, ulp 2^-52,
// with invc <= 1, ulp 2^-10), so r has at most 53 bits; it is (zh invc - 1)
// + zl invc with zh = z less its low 10 significand bits (43 bits: zh invc
// is exact and within a factor 2 of 1), zl = z - zh (10 bits), both
// products exact and the sum the representable r; with the fused product
// it is (p - 1) + e for z invc = p + e (two_prod): p - 1 is exact (p
// within a factor 2 of 1) and the sum is the representable r. t1 = k ln2_hi + logc_hi
// is exact (multiples of 2^-42 below 2^10; ln2_hi has 42 bits, |k| < 2^11),
// and t1 + r is Dekker's exact sum (t1 = 0 on the two intervals around 1,
// else |t1| >= |r|, checked by the generator for k = 0). hi is that sum, lo
// the rest. Absolute error of hi + lo, with s = r*r rounded (s < 2^-18):
//   s's rounding in -s/2, 2^-54 s; the three sums of lo that add -s/2 and
//   the r^3 terms, 2^-54 s each (|lo| < 0.51 s + 2^-32 |hi|); P truncated
//   (r^8/8 < 2^-57 s) and its products rounded (below 2^-62 s); logc_lo,
//   ln2_lo and k ln2_lo rounded, below 2^-84 (zero on the intervals around
//   1, elsewhere |log x| >= 2^-10, so 2^-74 |log x|). Together below
//   2^-51.9 s + 2^-74 |log x|.
//
// y log x. L = hi + lo rounded, lh = L less its low 27 significand bits
// (26 bits), ll = (hi - lh) + lo (hi - lh exact, within a factor 2; |ll| <
// 2^-24.9 |L|, rounded 2^-78 |L|); y = yh + yl, yh of 26 bits. Then y (hi +
// lo) = eh + yl lh + y ll with eh = yh lh and yl lh exact (52 and 53
// bits); y ll is rounded, 2^-78 |y L|. With the fused product: y L = eh +
// el (two_prod, exact: |y| >= 2^-65 and L zero or above 2^-54 keep the
// error term from underflowing) and ll = (hi - L) + lo, Dekker's exact
// error of hi + lo (|lo| < |hi| or both zero), |ll| <= 2^-53 |L|; y ll is
// rounded, 2^-106 |y L|. Below, el stands for yl lh in the split way; it is
// smaller here (2^-53 |eh| against 2^-26), so the bounds on c hold for both.
//
// exp. k = round(y hi 512/ln2) (from hi, before eh is known), r1 = eh - k
// ln2_512_hi, and the pass goes on only where |r1| < 0x1.bp-11 (a check:
// for very large |y| near x = 1, k may miss). r1 is then exact: ln2_512_hi
// has 34 bits and |k| < 2^19, and for k != 0, |eh| > ln2/512 - 0x1.bp-11 >
// 2^-11 puts eh on the grid 2^-63 with |r1| < 2^-10. c = el - k ln2_512_lo
// (rounded, 2^-78 |eh| + 2^-79), d = y ll, rh = (r1 + c) + d rounded (|rh| <
// 2^-10.17), rt = r1 less its low 26 bits (27 bits), rl = ((r1 - rt) + c) +
// d (rounded 2^-76 |eh| + 2^-77): y (hi + lo) = rt + rl + k ln2/512 within
// 2^-74.7 |eh| + 2^-76 (with the errors above; ln2's split 2^-79). With T =
// 2^((k mod 512)/512) = th + tl (th of 26 bits, so th rt is exact) and Tf =
// T rounded:
//
//   exp(y log x) = 2^(k >> 9) T (1 + rt + rl + rh^2 Q(rh)),
//   T (...) = (th + th rt) + (((e + (tl + tl rt)) + Tf rl) + (Tf rh^2) Q)
//
// Q = 1/2 + r/6 + r^2/24 + r^3/120 (Taylor), e the error of Dekker's exact
// sum th + th rt (|th rt| < 2^-10.1 th). With the fused product rt is r1
// itself and rl = c + d (rounded, 2^-88 |eh| + 2^-97, within the split's
// bound): th r1 = p + pe exactly (two_prod; th about 1 on the grid 2^-25,
// r1 on 2^-171 or finer, no underflow), h = Dekker's th + p with error e,
// and (e + pe) rounded adds below 2^-106. Relative errors, with |rh^2 Q| <
// 2^-21.33: Q truncated (r^6/720) 2^-70.5; Tf's rounding, Tf rh^2, its
// product by Q and the last sum, 2^-74.3 each; rh^2 rounded 2^-74.3; Q
// rounded 2^-73.3; rh's rounding through rh^2 Q 2^-73.3; the small terms
// and T's pair below 2^-77: together below 2^-69.7.
//
// Rounding test: with lo = l1 + tq, tq = (Tf rh^2) Q the last term and l1
// the rest, h + ((l1 + m) + tq) and h + ((l1 - m) + tq) with m = h margin,
//   margin = |y| s 2^-51 + |eh| 2^-72 + 2^-69,
// covering log's error times |y| (2^-51.9 |y| s + 2^-74 |eh|), the
// product's and the reduction's (2^-74.7 |eh| + 2^-76), exp's (2^-69.7) and
// the roundings of the two sums themselves (l1 +- m below 2^-78 h, being
// below 2^-25 h with tl; the sum with tq 2^-74.3), the exponent's errors taken
// through e^d - 1 < 1.01 d: when both round the same, so does h + lo
// between them, and that is the correctly rounded pow. (m goes on l1, which
// is ready before tq, so that the test waits for no extra sum.) The scaling by
// 2^(k >> 9) is exact: |eh| < 708 keeps result and scale normal.
#ifndef EXT_TUQ_MATH_POW_FAST_HPP
#define EXT_TUQ_MATH_POW_FAST_HPP

#include <cstdint>
#include <type_traits>

#include "math/dd.hpp"
#include "math/pow_tables.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

// v with its lowest `low` significand bits cleared: for |v| normal, at most
// 53 - low significant bits, and v - that is exact.
template <class V>
EXT_TUQ_LANES_INLINE V pow_head(V v, unsigned low) noexcept {
    return simd::and_bits(v, ~std::uint64_t{0} << low);
}

template <class V>
EXT_TUQ_LANES_INLINE V pow_abs(V v) noexcept {
    return simd::and_bits(v, 0x7fffffffffffffffu);
}

// The argument window of the first pass: x positive normal (not inf), and
// 2^-65 <= |y| < 2^65 (so no product below over- or underflows).
inline bool pow_fast_domain(std::uint64_t ix, std::uint64_t iy) noexcept {
    return ix - 0x0010000000000000u < 0x7fe0000000000000u &&
           (iy << 1) - (std::uint64_t{0x3be} << 53) < (std::uint64_t{0x82} << 53);
}

template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> pow_fast_of(V x, V y, bool negative, V &out) noexcept {
    using B = simd::Bits<V>;
    // log x.
    const B ix = simd::to_bits(x);
    const B tmp = ix - 0x3fe6000000000000u;
    const B i = (tmp >> 43) % 512;
    V kd;
    if constexpr (std::is_same_v<V, double>) {
        kd = static_cast<double>(static_cast<std::int64_t>(tmp) >> 52);
    } else {
        // k = the top 12 bits of tmp as a signed number, |k| < 2^11, made a
        // double exactly: 0x1.8p52 + k has k in its low significand bits.
        const B kb = ((tmp >> 52) ^ 0x800u) + (0x4338000000000000u - 0x800u);
        kd = simd::from_bits<V>(kb) - 0x1.8p52;
    }
    const B zb = ix - (tmp & (std::uint64_t{0xfff} << 52));
    const V z = simd::from_bits<V>(zb);
    const V invc = simd::gather<V>(i, [](std::uint64_t j) { return POW_LOG_INVC[j]; });
    const V logc_hi = simd::gather<V>(i, [](std::uint64_t j) { return POW_LOG_LOGC_HI[j]; });
    const V logc_lo = simd::gather<V>(i, [](std::uint64_t j) { return POW_LOG_LOGC_LO[j]; });
    V r;
    if constexpr (simd::kFusedProduct<V>) {
        const Pair<V> zc = two_prod(z, invc);
        r = (zc.hi - 1.0) + zc.lo;
    } else {
        const V zh = simd::from_bits<V>(zb & (~std::uint64_t{0} << 10));
        const V zl = z - zh;
        r = (zh * invc - 1.0) + zl * invc;
    }
    const V t1 = kd * POW_LN2_HI + logc_hi;
    const V hi = t1 + r;
    const V s = r * r;
    // r^3 P(r) = r^3 (1/3 - r/4) + r^5 ((1/5 - r/6) + r^2/7).
    const V r3 = s * r;
    const V p01 = 0x1.5555555555555p-2 + r * -0.25;
    const V p23 = 0x1.999999999999ap-3 + r * -0x1.5555555555555p-3;
    const V lo = ((((t1 - hi) + r + (kd * POW_LN2_LO + logc_lo)) + s * -0.5) + r3 * p01) +
                 (s * r3) * (p23 + s * 0x1.2492492492492p-3);

    // y log x = eh + el + d.
    V eh, el, d;
    if constexpr (simd::kFusedProduct<V>) {
        const V lf = hi + lo;
        const Pair<V> e = two_prod(y, lf);
        eh = e.hi;
        el = e.lo;
        d = y * ((hi - lf) + lo);
    } else {
        const V lh = pow_head(hi + lo, 27);
        const V yh = pow_head(y, 27);
        eh = yh * lh;
        el = (y - yh) * lh;
        d = y * ((hi - lh) + lo);
    }
    const V aeh = pow_abs(eh);
    const auto in_range = aeh < 708.0;
    if constexpr (std::is_same_v<V, double>) {
        if (!in_range) return false;
    }
    const V margin = ((pow_abs(y) * s) * 0x1p-51 + aeh * 0x1p-72) + 0x1p-69;

    // exp(eh + el), k from y hi (ready before eh); ks = 2^52 1.5 + k holds
    // k in its low bits.
    const double shift = 0x1.8p52;
    const V ks = (y * POW_INV_LN2_512) * hi + shift;
    const V kx = ks - shift;
    const B kbits = simd::to_bits(ks);
    const B j = kbits % 512;
    const V r1 = eh - kx * POW_LN2_512_HI;
    const auto reduced = pow_abs(r1) < 0x1.bp-11;
    const V c = el - kx * POW_LN2_512_LO;
    const V rh = (r1 + c) + d;
    const V rs = rh * rh;
    const V th = simd::gather<V>(j, [](std::uint64_t m) { return POW_EXP_HI[m]; });
    const V tl = simd::gather<V>(j, [](std::uint64_t m) { return POW_EXP_LO[m]; });
    const V tf = simd::gather<V>(j, [](std::uint64_t m) { return POW_EXP_FULL[m]; });
    // Q(r) = 1/2 + r/6 + r^2/24 + r^3/120.
    const V q = (0.5 + rh * 0x1.5555555555555p-3) + rs * (0x1.5555555555555p-5 + rh * 0x1.1111111111111p-7);
    // T (rl + rh^2 Q) and the small terms, the long chain (Q) added last.
    Pair<V> h;
    V el1;
    if constexpr (simd::kFusedProduct<V>) {
        const Pair<V> tr = two_prod(th, r1);
        h = fast_two_sum(th, tr.hi);
        el1 = ((h.lo + tr.lo) + (tl + tl * r1)) + tf * (c + d);
    } else {
        const V rt = pow_head(r1, 26);
        const V rl = ((r1 - rt) + c) + d;
        h = fast_two_sum(th, th * rt);
        el1 = (h.lo + (tl + tl * rt)) + tf * rl;
    }
    const V tq = (tf * rs) * q;
    const V m = h.hi * margin;
    // The margin goes on el1, ready before the long chain tq: h + (el1 + tq)
    // lies between the two ends (rounding is monotonic), so where they agree
    // either end is its value.
    const V u = h.hi + ((el1 + m) + tq);
    const auto sure =
        simd::lane_and(simd::lane_and(u == h.hi + ((el1 - m) + tq), reduced), in_range);
    // 2^(k >> 9): (k >> 9) + 1023 = (k + 1023 * 512) >> 9 with k + 1023 *
    // 512 > 0 in range (|k| < 708 * 512/ln2 < 522980).
    const V scale = simd::from_bits<V>(((kbits - (0x4338000000000000u - 1023u * 512u)) >> 9) << 52);
    if constexpr (std::is_same_v<V, double>) {
        if (!sure) return false;
        out = (negative ? -u : u) * scale;
        return true;
    } else {
        out = u * scale;
        return sure;
    }
}

}  // namespace ext_tuq::math::detail

#endif
