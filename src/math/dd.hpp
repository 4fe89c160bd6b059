// Exact building blocks of the portable elementary functions: sums and
// products of doubles carried as unevaluated pairs hi + lo.
//
// Only IEEE-754 double +, -, * (round to nearest) are used, and a fused
// multiply-subtract in two_prod where the processor has one; no other fused
// operation (the build has -ffp-contract=off), no wider format.
//   two_sum:      s + e == a + b exactly (Knuth, 6 operations).
//   fast_two_sum: the same when |a| >= |b| or a == 0 (Dekker, 3 operations).
//   split:        a == h + l, h with at most 26 significant bits (Veltkamp,
//                 constant 2^27 + 1); valid for |a| < 2^995.
//   two_prod:     p + e == a * b exactly, barring over/underflow: e by one
//                 fused a * b - p where the code has it (simd/vec.hpp's
//                 kFusedProduct), else by Dekker's split (17 operations).
//   sqrt:         the square root, correctly rounded (IEEE-754 operation).
//
// Why the two products give the same bits. Write a = A 2^qa, b = B 2^qb
// with A, B integers below 2^53 (qa, qb >= -1074). Then a * b and p are
// multiples of 2^(qa+qb), and |a * b - p| <= ulp(p)/2, so the exact error
// a * b - p is a double as soon as qa + qb >= -1074 (for normal a, b: the
// sum of their exponents at least -970), and the fused operation returns
// it. Under the same condition Dekker's algorithm is exact too: its proof
// needs only that no partial product of the halves underflows, and each is
// a multiple of 2^(qa+qb) (the halves of a are multiples of 2^qa); provided
// |a| and |b| are below 2^995 (the split's product by 2^27 + 1 stays
// finite) and p is finite. Both return then the exact error,
// never -0 (a zero difference x - x is +0 in round to nearest, and Dekker's
// first difference is such a zero or nonzero), so p and e are the same bits
// and nothing computed from them can differ. Outside that region neither is
// exact and they differ. The functions stay inside it or make the
// difference irrelevant:
//   - reduced arguments of log, exp, sin, cos, tan (log_dd, exp_dd,
//     trig.hpp) have a quantum far above 2^-537 (tiny sin, cos, tan
//     arguments return before the reduction), and the table and
//     polynomial values they multiply are of order 1;
//   - pow's y log x: the first pass uses the product only for |y log x| <
//     700 (so |y| < 2^63, log x being 0 or at least 2^-54 in magnitude),
//     the second below 746; where that error term or exp's (its reduced
//     argument squared) underflows, |y log x| < 2^-485 and the result is 1,
//     rounded from 1 + O(2^-485) whichever the error term, far from a
//     rounding boundary and from the edges of the rounding test;
//   - acos of |x| below 2^-323 (t = x; the error terms of t * t and of
//     t * t^2 underflow there): they reach only asin's low part, below
//     2^-900, which vanishes in PI_2_LO - a.lo (half an ulp of PI_2_LO is
//     2^-108), so the pair and its rounding test are the same bits;
//   - the exact-midpoint test of pow's last pass: a tiny or huge y makes
//     y * e differ from the small integer exponent it is compared with,
//     whatever the error term, and the split's NaN for |y| >= 2^995 fails
//     the comparison as the fused exact term does.
// Lanes of a mask whose other lanes are not taken (pow's lanes out of
// range) may differ in the dropped lanes only. ext_tuq_math_accuracy
// compares both builds of the functions bit for bit on its whole sample
// and the portable identity stage both on the corpus.
#ifndef EXT_TUQ_MATH_DD_HPP
#define EXT_TUQ_MATH_DD_HPP

#include <bit>
#include <cstdint>

#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

// V is double or a vector of doubles (simd/vec.hpp): lane by lane the same
// operations.
template <class V>
struct Pair {
    V hi;
    V lo;
};
using Double2 = Pair<double>;

template <class V>
EXT_TUQ_LANES_INLINE Pair<V> two_sum(V a, V b) noexcept {
    const V s = a + b;
    const V bb = s - a;
    const V e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

template <class V>
EXT_TUQ_LANES_INLINE Pair<V> fast_two_sum(V a, V b) noexcept {
    const V s = a + b;
    const V e = b - (s - a);
    return {s, e};
}

template <class V>
EXT_TUQ_LANES_INLINE Pair<V> split(V a) noexcept {
    const V c = a * 134217729.0;
    const V h = c - (c - a);
    return {h, a - h};
}

template <class V>
EXT_TUQ_LANES_INLINE Pair<V> two_prod(V a, V b) noexcept {
    const V p = a * b;
    if constexpr (simd::kFusedProduct<V>) return {p, simd::product_error(a, b, p)};
    const Pair<V> as = split(a);
    const Pair<V> bs = split(b);
    const V e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

// (ah + al)(bh + bl) to about 2^-102 relative.
inline Double2 mul22(Double2 a, Double2 b) noexcept {
    const Double2 p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// The correctly rounded square root of IEEE-754, as the instruction: no
// error-number path into the C library.
inline double sqrt(double x) noexcept { return simd::sqrt1(x); }

// Whether hi + lo rounds the same at both ends of a margin of rel |hi|
// (rel a power of two); out: that rounding. V as for Pair (a mask for
// lanes).
template <class V>
EXT_TUQ_LANES_INLINE auto rounds_within(Pair<V> v, double rel, V &out) noexcept {
    const V e = v.hi * rel;
    out = v.hi + (v.lo + e);
    return out == v.hi + (v.lo - e);
}

// A result beyond the largest double (inf) or below half the smallest (0),
// formed at run time, so that it raises the overflow or underflow flag (and
// inexact) as the rounding of the exact value does; a constant product
// would be folded by the compiler.
inline double overflowed() noexcept {
    volatile double big = 0x1p1023;
    return big * big;
}
inline double underflowed() noexcept {
    volatile double tiny = 0x1p-1022;
    return tiny * tiny;
}

inline std::uint64_t bits(double x) noexcept { return std::bit_cast<std::uint64_t>(x); }
inline double from_bits(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }

}  // namespace ext_tuq::math::detail

#endif
