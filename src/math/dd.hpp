// Exact building blocks of the portable elementary functions: sums and
// products of doubles carried as unevaluated pairs hi + lo.
//
// Only IEEE-754 double +, -, * (round to nearest) are used; no fused
// multiply-add (the build has -ffp-contract=off), no wider format.
//   two_sum:      s + e == a + b exactly (Knuth, 6 operations).
//   fast_two_sum: the same when |a| >= |b| or a == 0 (Dekker, 3 operations).
//   split:        a == h + l, h with at most 26 significant bits (Veltkamp,
//                 constant 2^27 + 1); valid for |a| < 2^995.
//   two_prod:     p + e == a * b exactly (Dekker), barring over/underflow.
//   sqrt:         the square root, correctly rounded (IEEE-754 operation).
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
