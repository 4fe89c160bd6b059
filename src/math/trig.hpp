// Argument reduction and the joint kernel of sin, cos and tan.
//
// Reduction: x = k pi/256 + r, |r| <= pi/512 (slightly more where k is one
// off), k taken mod 512, r as a pair.
// - First pass, |x| < 2^23 (reduce_wide_of): k = round(x 256/pi) < 2^30;
//   pi/256 is split into three 23-bit parts W1, W2, W3 and a double W4, so
//   k times each part is exact; x - k W1 is exact (Sterbenz: k W1 is within
//   a factor 2 of x for k != 0) and the next two steps keep their errors
//   (two_sum). With K = |k| and pi/256 - (W1 + W2 + W3 + W4) below 2^-132:
//   the part W4 left out is below K 2^-132, k W4 is rounded by at most
//   K 2^-131 (|W4| < 2^-78), the two roundings of lo by at most
//   2^-104 |r| + K 2^-130.9 (|b.lo| <= 2^-53 |b.hi| <= 2^-53 (|r| + K 2^-54),
//   the same for c.lo), so r is off by at most K 2^-129.5 + 2^-104 |r|.
//   Where |r| >= K 2^-59 (`accurate`) that is below 2^-70.4 relative, and
//   the second pass too works from this reduction; the guard fails on a
//   share of about K 2^-51.6 of the arguments (2^-21.6 near 2^23, none for
//   k = 0), and there the second pass reduces again, as below. As sin x and
//   cos x are at least 0.97 |r| in magnitude (sin, cos(k pi/256) are 0, 1
//   or at least sin(pi/256) > 1.97 |r|), and their derivatives at most 1,
//   this puts at most 2^-70 relative into sin and cos, 2^-69 into tan.
//   Below 2^10 (reduce_narrow, one step fewer): k < 2^17, two 36-bit parts
//   N1, N2 and a double N3 (|N3| < 2^-83, pi/256 - (N1 + N2 + N3) below
//   2^-137): r is off by at most K 2^-134 + 2^-105 |r|, with the same
//   guard below 2^-75 relative.
// - Second pass where the guard fails, |x| < 2^13 (reduce_medium): the
//   same with three 33-bit parts (k < 2^20); wherever the steps cancel
//   their errors are zero, so r keeps its relative accuracy even next to a
//   multiple of pi/2.
// - larger x (Payne-Hanek): x = m 2^e, m a 53-bit integer; the 192 bits of
//   1/(2 pi) that matter for (x 256/pi) mod 512 are multiplied by m in
//   integers, the fraction (183 bits, rounded to the nearest k) is turned
//   into a pair and multiplied by pi/256.
// Kernel: with S, C = sin, cos(k pi/256) from a table of pairs,
//   sin x = S cos r + C sin r,   cos x = C cos r - S sin r,
//   sin r = r + r^3 (-1/6 + r^2/120 - r^4/5040)            (Taylor, r^9 next)
//   cos r = 1 - r^2/2 + r^4 (1/24 - r^2/720 + r^4/40320)   (r^10 next)
// r^2 is exact (Dekker), the products S r^2/2 and C r exact, the rest in
// double: below 2^-69 relative before rounding (2^-68.4 with the first
// pass's reduction: its 2^-70 added). A first pass (sincos_fast_of)
// rounds r^2 and the products with r^2 (below 2^-66 relative); where its
// result is not surely rounded (about one call in 600) the full kernel
// decides.
#ifndef EXT_TUQ_MATH_TRIG_HPP
#define EXT_TUQ_MATH_TRIG_HPP

#include <cstdint>
#include <type_traits>

#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/tables.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

// V is double or a vector of doubles (simd/vec.hpp): lane by lane the same
// operations; the table reads are one per lane.
template <class V>
struct ReducedOf {
    simd::Bits<V> k;  // mod 512
    Pair<V> r;
};
using Reduced = ReducedOf<double>;

// |x| < 2^13. For lanes k mod 512 is read from the low bits of
// x 256/pi + 0x1.8p52 (k + 2^51 there, and 2^51 is a multiple of 512).
template <class V>
EXT_TUQ_LANES_INLINE ReducedOf<V> reduce_medium_of(V x) noexcept {
    const double shift = 0x1.8p52;
    const V t = x * INV_PI_256 + shift;
    const V kd = t - shift;
    const V a = x - kd * PI_256_1;
    const Pair<V> b = two_sum(a, -(kd * PI_256_2));
    const Pair<V> c = two_sum(b.hi, -(kd * PI_256_3));
    const V lo = (b.lo + c.lo) - kd * PI_256_4;
    if constexpr (std::is_same_v<V, double>) {
        const std::int64_t k = static_cast<std::int64_t>(kd);
        return {static_cast<std::uint64_t>(k), fast_two_sum(c.hi, lo)};
    } else {
        return {simd::to_bits(t) & 511u, fast_two_sum(c.hi, lo)};
    }
}
inline Reduced reduce_medium(double x) noexcept { return reduce_medium_of(x); }

// The first pass's reduction: k, r and whether r is accurate to 2^-70.4
// relative (true for every reduction but reduce_wide_of's few).
template <class V>
struct FastReducedOf {
    simd::Bits<V> k;  // mod 512
    Pair<V> r;
    simd::MaskOf<V> accurate;
};

// |x| < 2^23. k mod 512 is read from the low bits of x 256/pi + 0x1.8p52
// (k + 2^51 there, and 2^51 is a multiple of 512).
template <class V>
EXT_TUQ_LANES_INLINE FastReducedOf<V> reduce_wide_of(V x) noexcept {
    const double shift = 0x1.8p52;
    const V t = x * INV_PI_256 + shift;
    const V kd = t - shift;
    const V a = x - kd * PI_256_W1;
    const Pair<V> b = two_sum(a, -(kd * PI_256_W2));
    const Pair<V> c = two_sum(b.hi, -(kd * PI_256_W3));
    const V lo = (b.lo + c.lo) - kd * PI_256_W4;
    const Pair<V> r = fast_two_sum(c.hi, lo);
    const V ar = simd::from_bits<V>(simd::to_bits(r.hi) & 0x7fffffffffffffffu);
    const V ak = simd::from_bits<V>(simd::to_bits(kd) & 0x7fffffffffffffffu);
    return {simd::to_bits(t) & 511u, r, ar >= ak * 0x1p-59};
}

inline std::uint64_t window_word(unsigned t, unsigned s) noexcept {
    if (s == 0) return INV_2PI_BITS[t];
    return (INV_2PI_BITS[t] << s) | (INV_2PI_BITS[t + 1] >> (64 - s));
}

// a * b = hi 2^64 + lo, from 32-bit halves.
struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};
inline U128 mul_64x64(std::uint64_t a, std::uint64_t b) noexcept {
    const std::uint64_t a0 = a & 0xffffffffu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xffffffffu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
}

// |x| >= 2^13, finite.
inline Reduced reduce_large(double x) noexcept {
    const std::uint64_t ix = bits(x);
    const int e = static_cast<int>((ix >> 52) & 0x7ff) - 1075;
    const std::uint64_t m = (ix & 0x000fffffffffffffu) | 0x0010000000000000u;
    // Bit i of 1/(2 pi) (weight 2^-i) is bit j = i + 63 of the table; the
    // window starts where m 2^(e+9) 2^-i has weight 2^8.
    const unsigned j0 = static_cast<unsigned>(e + 9 - 8 + 63);
    const unsigned t = j0 >> 6;
    const unsigned s = j0 & 63;
    const std::uint64_t w0 = window_word(t, s);
    const std::uint64_t w1 = window_word(t + 1, s);
    const std::uint64_t w2 = window_word(t + 2, s);

    // m * (w0 w1 w2): 256 bits P3 P2 P1 P0; bit b has weight 2^(b - 183).
    const U128 p2 = mul_64x64(m, w2);
    const U128 p1 = mul_64x64(m, w1);
    const U128 p0 = mul_64x64(m, w0);
    const std::uint64_t P0 = p2.lo;
    const std::uint64_t P1 = p2.hi + p1.lo;
    const std::uint64_t carry = P1 < p1.lo ? 1 : 0;
    const std::uint64_t P2 = p1.hi + p0.lo + carry;  // mod 2^64: bits above 191 drop

    // k = bits 183 .. 191; the fraction is bits 0 .. 182, rounded to the
    // nearest k: from bit 182 on it is negative, 2^183 less its magnitude.
    std::uint64_t k = P2 >> 55;
    const bool upper = ((P2 >> 54) & 1) != 0;
    std::uint64_t g2 = P2 & ((std::uint64_t{1} << 55) - 1);
    std::uint64_t g1 = P1;
    std::uint64_t g0 = P0;
    if (upper) {
        k += 1;
        // Two's complement of the 183-bit g2 g1 g0.
        g0 = ~g0;
        g1 = ~g1;
        g2 = ~g2 & ((std::uint64_t{1} << 55) - 1);
        g0 += 1;
        if (g0 == 0) {
            g1 += 1;
            if (g1 == 0) g2 += 1;
        }
    }
    // The magnitude in 52-bit chunks, each exact as a double.
    const std::uint64_t c3 = g2 >> 3;
    const std::uint64_t c2 = ((g2 & 7) << 49) | (g1 >> 15);
    const std::uint64_t c1 = ((g1 & 0x7fff) << 37) | (g0 >> 27);
    const std::uint64_t c0 = g0 & ((std::uint64_t{1} << 27) - 1);
    const Double2 f = two_sum(static_cast<double>(c3) * 0x1p-52, static_cast<double>(c2) * 0x1p-104);
    const double fl = f.lo + (static_cast<double>(c1) * 0x1p-156 + static_cast<double>(c0) * 0x1p-183);
    Double2 r = mul22(fast_two_sum(f.hi, fl), Double2{PI_256_HI, PI_256_LO});
    if (upper) r = {-r.hi, -r.lo};
    if ((ix >> 63) != 0) {
        k = 0 - k;
        r = {-r.hi, -r.lo};
    }
    return {k, r};
}

inline Reduced reduce(double x) noexcept {
    if ((bits(x) & 0x7fffffffffffffffu) < bits(0x1p13)) return reduce_medium(x);
    return reduce_large(x);
}

// |x| < 2^10 (double only: the lanes take reduce_wide_of, which gives the
// same first pass up to its rounding errors, and the same results).
inline FastReducedOf<double> reduce_narrow(double x) noexcept {
    const double kd = (x * INV_PI_256 + 0x1.8p52) - 0x1.8p52;
    const double a = x - kd * PI_256_N1;
    const Double2 b = two_sum(a, -(kd * PI_256_N2));
    const Double2 r = fast_two_sum(b.hi, b.lo - kd * PI_256_N3);
    const std::uint64_t k = static_cast<std::uint64_t>(static_cast<std::int64_t>(kd));
    const double ar = from_bits(bits(r.hi) & 0x7fffffffffffffffu);
    const double ak = from_bits(bits(kd) & 0x7fffffffffffffffu);
    return {k, r, ar >= ak * 0x1p-59};
}

// The first pass's reduction of one finite double.
inline FastReducedOf<double> reduce_fast(double x) noexcept {
    const std::uint64_t ax = bits(x) & 0x7fffffffffffffffu;
    if (ax < bits(0x1p10)) return reduce_narrow(x);
    if (ax < bits(0x1p23)) return reduce_wide_of(x);
    const Reduced red = reduce_large(x);
    return {red.k, red.r, true};
}

template <class V>
struct SinCosOf {
    Pair<V> s;
    Pair<V> c;
};
using SinCos = SinCosOf<double>;

// sin and cos of k pi/256 as pairs from the table (cos as sin of k + 128).
template <class V>
EXT_TUQ_LANES_INLINE SinCosOf<V> table_sincos_of(const ReducedOf<V> &red) noexcept {
    const simd::Bits<V> ks = red.k % 512;
    const simd::Bits<V> kc = (red.k + 128) % 512;
    return {{simd::gather<V>(ks, [](std::uint64_t j) { return SIN_TABLE[j].hi; }),
             simd::gather<V>(ks, [](std::uint64_t j) { return SIN_TABLE[j].lo; })},
            {simd::gather<V>(kc, [](std::uint64_t j) { return SIN_TABLE[j].hi; }),
             simd::gather<V>(kc, [](std::uint64_t j) { return SIN_TABLE[j].lo; })}};
}

// The full kernel (V as for reduce_medium_of).
template <class V>
EXT_TUQ_LANES_INLINE SinCosOf<V> sincos_dd_of(const ReducedOf<V> &red) noexcept {
    const SinCosOf<V> table = table_sincos_of(red);
    const Pair<V> S = table.s;
    const Pair<V> C = table.c;
    const V rh = red.r.hi;
    const V rl = red.r.lo;

    const Pair<V> z = two_prod(rh, rh);
    const V zh = z.hi;
    const V sp = -0x1.5555555555555p-3 + zh * (0x1.1111111111111p-7 + zh * -0x1.a01a01a01a01ap-13);
    const V sl = rl + (rh * zh) * sp;
    const V cp = 0x1.5555555555555p-5 + zh * (-0x1.6c16c16c16c17p-10 + zh * 0x1.a01a01a01a01ap-16);
    const V ch = zh * -0.5;
    const V cl = (z.lo * -0.5 - rh * rl) + (zh * zh) * cp;

    const Pair<V> a1 = two_prod(S.hi, ch);
    const Pair<V> a2 = two_prod(C.hi, rh);
    const Pair<V> su = two_sum(S.hi, a2.hi);
    const Pair<V> sv = two_sum(su.hi, a1.hi);
    const V slo = ((su.lo + sv.lo) + (a1.lo + a2.lo)) +
                  ((S.lo + S.lo * ch) + (S.hi * cl + (C.hi * sl + C.lo * rh)));

    const Pair<V> b1 = two_prod(C.hi, ch);
    const Pair<V> b2 = two_prod(S.hi, rh);
    const Pair<V> cu = two_sum(C.hi, -b2.hi);
    const Pair<V> cv = two_sum(cu.hi, b1.hi);
    const V clo = ((cu.lo + cv.lo) + (b1.lo - b2.lo)) +
                  ((C.lo + C.lo * ch) + (C.hi * cl - (S.hi * sl + S.lo * rh)));

    return {fast_two_sum(sv.hi, slo), fast_two_sum(cv.hi, clo)};
}

inline SinCos sincos_dd(const Reduced &red) noexcept { return sincos_dd_of(red); }

// a b = p + e exactly, as two_prod(a, b) gives it, with a's split (head,
// tail) taken from the table: only b is split here, once for all products.
// Both pairs are the exact product, so where two_prod is one fused
// operation this returns two_prod(a, b) instead, with the same bits (and
// the split of b is left unused).
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> two_prod_split(V a, V head, V tail, V b, const Pair<V> &bs) noexcept {
    if constexpr (simd::kFusedProduct<V>) return two_prod(a, b);
    const V p = a * b;
    const V e = ((head * bs.hi - p) + head * bs.lo + tail * bs.hi) + tail * bs.lo;
    return {p, e};
}

// The first pass's sine and cosine: pairs hi + lo with |lo| < 2^-13 |hi|
// (not renormalised), of x or, where `sign` is the sign bit, of -x.
template <class V>
struct FastOf {
    SinCosOf<V> k;
    simd::Bits<V> sign;
    simd::MaskOf<V> accurate;
};

// First pass: the full kernel with r^2 and S r^2/2, C r^2/2 rounded (C r
// and S r stay exact); below 2^-66 relative. One table entry: sin and cos
// of (k mod 256) pi/256, the sign flipped for the upper half. S + C r is
// exact by fast_two_sum: S is 0 (k mod 256 = 0) or at least sin(pi/256),
// above |C r| <= pi/512 (1 + 2^-22); the same for C - S r.
template <class V>
EXT_TUQ_LANES_INLINE FastOf<V> sincos_fast_of(const FastReducedOf<V> &red) noexcept {
    const simd::Bits<V> j = red.k & 255u;
    const V Shi = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].s_hi; });
    const V Slo = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].s_lo; });
    const V S1 = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].s_head; });
    const V S2 = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].s_tail; });
    const V Chi = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].c_hi; });
    const V Clo = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].c_lo; });
    const V C1 = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].c_head; });
    const V C2 = simd::gather<V>(j, [](std::uint64_t i) { return TRIG_TABLE[i].c_tail; });
    const V rh = red.r.hi;
    const V rl = red.r.lo;
    const V zh = rh * rh;
    const V sp = -0x1.5555555555555p-3 + zh * (0x1.1111111111111p-7 + zh * -0x1.a01a01a01a01ap-13);
    const V sl = rl + (rh * zh) * sp;
    const V cp = 0x1.5555555555555p-5 + zh * -0x1.6c16c16c16c17p-10;
    const V ch = zh * -0.5;
    const V cl = (zh * zh) * cp - rh * rl;
    const Pair<V> rs = split(rh);

    const Pair<V> a2 = two_prod_split(Chi, C1, C2, rh, rs);
    const Pair<V> su = fast_two_sum(Shi, a2.hi);
    const V slo = (su.lo + a2.lo) + ((Slo + Shi * (ch + cl)) + (Chi * sl + Clo * rh));

    const Pair<V> b2 = two_prod_split(Shi, S1, S2, rh, rs);
    const Pair<V> cu = fast_two_sum(Chi, -b2.hi);
    const V clo = (cu.lo - b2.lo) + ((Clo + Chi * (ch + cl)) - (Shi * sl + Slo * rh));

    return {{{su.hi, slo}, {cu.hi, clo}}, (red.k & 256u) << 55, red.accurate};
}

// Whether hi + lo (|lo| < 2^-13 |hi|) rounds the same at both ends of a
// 2^-63 |hi| margin, where the reduction was accurate; out: that rounding,
// its sign bit flipped by `sign`. The ends lo +- e are rounded by at most
// 2^-66 |hi|, so the exact value within (2^-63 - 2^-66) |hi| of hi + lo
// rounds to out: that covers the first pass's 2^-66, the reduction's 2^-69
// and, for tan, the quotient's error (|hi| is within 2^-13 of the result).
template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> rounds_fast_of(const Pair<V> &v, simd::Bits<V> sign,
                                                    simd::MaskOf<V> accurate, V &out) noexcept {
    const V e = v.hi * 0x1p-63;
    const V u = v.hi + (v.lo + e);
    out = simd::from_bits<V>(simd::to_bits(u) ^ sign);
    return simd::lane_and(accurate, u == v.hi + (v.lo - e));
}

// The first pass's sine, cosine and tangent, each with its test.
template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> sin_fast_of(const FastOf<V> &f, V &out) noexcept {
    return rounds_fast_of(f.k.s, f.sign, f.accurate, out);
}
template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> cos_fast_of(const FastOf<V> &f, V &out) noexcept {
    return rounds_fast_of(f.k.c, f.sign, f.accurate, out);
}

// (sh + sl) / (ch + cl) as a pair, for tan: q = sh (1/ch), within 2 ulp,
// and one correction with the exact remainder sh - q ch (Dekker); one
// division.
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> quotient_of(const SinCosOf<V> &k) noexcept {
    const V inv = 1.0 / k.c.hi;
    const V q = k.s.hi * inv;
    const Pair<V> p = two_prod(q, k.c.hi);
    const V rem = (((k.s.hi - p.hi) - p.lo) + k.s.lo) - q * k.c.lo;
    return fast_two_sum(q, rem * inv);
}
inline Double2 quotient(const SinCos &k) noexcept { return quotient_of(k); }

// The first pass's (sh + sl) / (ch + cl), pairs renormalised: q1, the
// head (26 bits) of sh (1/ch), and the correction (s - q1 c) (1/ch); one
// division. With ch = c1 + c2 split (26 bits each), q1 c1 and q1 c2 are
// exact; sh - q1 c1 is exact (Sterbenz: q1 c1 is within 2^-25 of sh), and
// the remainder, about 2^-25 |s|, is formed with errors below 2^-77 |s|
// (sl, q1 cl below 2^-52 |s|), so the pair is within 2^-75 of the
// quotient of the pairs; its low part is below 2^-24 |q1|, as the test
// needs.
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> quotient_fast_of(const SinCosOf<V> &k) noexcept {
    const V inv = 1.0 / k.c.hi;
    const V q1 = split(k.s.hi * inv).hi;
    const Pair<V> cs = split(k.c.hi);
    const V rem = ((k.s.hi - q1 * cs.hi) - q1 * cs.lo) + (k.s.lo - q1 * k.c.lo);
    return {q1, rem * inv};
}

// The first pass's quotient where two_prod is one fused operation, of s =
// sh + sl as the first pass gives it (|sl| < 2^-13 |sh|) and c = ch + cl
// renormalised: q = sh (1/ch) and the correction rest (1/ch), left as they
// are. With u = 2^-53: q ch is within 2^-51.9 of sh, so sh - q ch is exact
// (Sterbenz, then the exact product's low part, an error below
// 2^-104 |sh|); adding sl and subtracting q cl (below u |sh|) round by at
// most 2^-66 |sh| each, so rest is within 2^-65 |sh| of the remainder
// s - q c, and below 2^-13 (1 + 2^-37) |sh|. rest (1/ch) is off from
// rest/ch by 2^-65 |sh/ch| (the two roundings), rest/ch from rest/c by
// 2^-66 |sh/c| (cl/ch <= u): q plus the correction is within
// 2^-65 + 2^-65 + 2^-66 < 2^-64.6 |sh/c| of s/c, |sh/c| within 2^-12.9 of
// |s/c|. The low part is below 2^-13 (1 + 2^-36) |q|: the test's ends are
// rounded by 2^-66 |q| as there, and its margin covers this error with
// the first pass's 2^-65 and the reduction's 2^-69 (below 2^-63.7 |q| in
// all, less than the (2^-63 - 2^-66) |q| it covers).
template <class V>
EXT_TUQ_LANES_INLINE Pair<V> quotient_fused_fast_of(const SinCosOf<V> &k) noexcept {
    const V inv = 1.0 / k.c.hi;
    const V q = k.s.hi * inv;
    const Pair<V> p = two_prod(q, k.c.hi);
    const V rest = (((k.s.hi - p.hi) - p.lo) + k.s.lo) - q * k.c.lo;
    return {q, rest * inv};
}

// tan from the first pass: the quotient of the pairs (the sign cancels).
// Where two_prod is one fused operation, quotient_fused_fast_of (its sine
// as it stands, the cosine renormalised) is the shorter; else the quotient
// of the renormalised pairs by splits.
template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> tan_fast_of(const FastOf<V> &f, V &out) noexcept {
    if constexpr (simd::kFusedProduct<V>) {
        const SinCosOf<V> k{f.k.s, fast_two_sum(f.k.c.hi, f.k.c.lo)};
        return rounds_fast_of(quotient_fused_fast_of(k), simd::Bits<V>{}, f.accurate, out);
    } else {
        const SinCosOf<V> k{fast_two_sum(f.k.s.hi, f.k.s.lo), fast_two_sum(f.k.c.hi, f.k.c.lo)};
        return rounds_fast_of(quotient_fast_of(k), simd::Bits<V>{}, f.accurate, out);
    }
}

// The second passes (sin.cpp, cos.cpp, tan.cpp): the full kernel from the
// first pass's reduction where it is accurate (else from x reduced again),
// then the last pass. They form that reduction anew (rarely needed: the
// first pass's is not kept live for them).
double sin_accurate(double x) noexcept;
double cos_accurate(double x) noexcept;
double tan_accurate(double x) noexcept;

// The full kernel's reduction: the first pass's where accurate.
inline Reduced reduce_again(double x) noexcept {
    const FastReducedOf<double> red = reduce_fast(x);
    return red.accurate ? Reduced{red.k, red.r} : reduce(x);
}

inline bool trig_tiny(double x) noexcept {
    return (bits(x) & 0x7fffffffffffffffu) < bits(0x1p-27);
}

inline bool not_finite(double x) noexcept {
    return (bits(x) & 0x7fffffffffffffffu) >= 0x7ff0000000000000u;
}

}  // namespace ext_tuq::math::detail

#endif
