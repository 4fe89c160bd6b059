// Fixed-point arithmetic of the last pass (last.cpp): a number is a signed
// 320-bit integer (two's complement, five 64-bit words, least significant
// first) times 2^-256, so 63 bits of integer part and 256 of fraction.
//
// Every operation is exact or truncates once below 2^-256 (products and
// quotients by small integers truncate toward zero); the last pass's
// evaluations take a few hundred of them, so their results are accurate to
// about 2^-245 absolute, far beyond the closest any exact value of log,
// exp, sin, cos, tan or acos comes to a midpoint between two doubles.
// Integer operations only (unsigned 128-bit products), no floating point
// except where a double seeds a Newton iteration or is read in exactly.
#ifndef EXT_TUQ_MATH_FIXED_HPP
#define EXT_TUQ_MATH_FIXED_HPP

#include <bit>
#include <cstdint>

#include "math/dd.hpp"

namespace ext_tuq::math::detail {

__extension__ typedef unsigned __int128 Wide;

struct Fixed {
    std::uint64_t w[5];
};

inline constexpr Fixed FIXED_ONE{{0, 0, 0, 0, 1}};

inline Fixed fixed_from(const std::uint64_t (&c)[5]) noexcept {
    return {{c[0], c[1], c[2], c[3], c[4]}};
}

inline bool is_negative(const Fixed &a) noexcept { return (a.w[4] >> 63) != 0; }

inline bool is_zero(const Fixed &a) noexcept {
    return (a.w[0] | a.w[1] | a.w[2] | a.w[3] | a.w[4]) == 0;
}

inline Fixed add(const Fixed &a, const Fixed &b) noexcept {
    Fixed r{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 5; ++i) {
        const Wide s = static_cast<Wide>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
    }
    return r;
}

inline Fixed neg(const Fixed &a) noexcept {
    Fixed r{};
    std::uint64_t carry = 1;
    for (int i = 0; i < 5; ++i) {
        const Wide s = static_cast<Wide>(~a.w[i]) + carry;
        r.w[i] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
    }
    return r;
}

inline Fixed sub(const Fixed &a, const Fixed &b) noexcept { return add(a, neg(b)); }

inline Fixed magnitude(const Fixed &a) noexcept { return is_negative(a) ? neg(a) : a; }

// a 2^-n (arithmetic shift, rounding toward minus infinity), n < 320.
inline Fixed shr(const Fixed &a, unsigned n) noexcept {
    const std::uint64_t fill = is_negative(a) ? ~std::uint64_t{0} : 0;
    const unsigned q = n / 64, b = n % 64;
    auto word = [&](unsigned i) { return i < 5 ? a.w[i] : fill; };
    Fixed r{};
    for (unsigned i = 0; i < 5; ++i) {
        const std::uint64_t lo = word(i + q), hi = word(i + q + 1);
        r.w[i] = b == 0 ? lo : (lo >> b) | (hi << (64 - b));
    }
    return r;
}

// a 2^n, n < 320 (the caller keeps the result in range).
inline Fixed shl(const Fixed &a, unsigned n) noexcept {
    const unsigned q = n / 64, b = n % 64;
    auto word = [&](int i) { return i >= 0 && i < 5 ? a.w[i] : std::uint64_t{0}; };
    Fixed r{};
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t hi = word(i - static_cast<int>(q));
        const std::uint64_t lo = word(i - static_cast<int>(q) - 1);
        r.w[i] = b == 0 ? hi : (hi << b) | (lo >> (64 - b));
    }
    return r;
}

// a b for a, b >= 0, truncated.
inline Fixed mul_magnitudes(const Fixed &a, const Fixed &b) noexcept {
    std::uint64_t p[10] = {};
    for (int i = 0; i < 5; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 5; ++j) {
            const Wide t = static_cast<Wide>(a.w[i]) * b.w[j] + p[i + j] + carry;
            p[i + j] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        p[i + 5] = carry;
    }
    return {{p[4], p[5], p[6], p[7], p[8]}};
}

inline Fixed mul(const Fixed &a, const Fixed &b) noexcept {
    const Fixed m = mul_magnitudes(magnitude(a), magnitude(b));
    return is_negative(a) != is_negative(b) ? neg(m) : m;
}

// a n and a / n for an integer n > 0, truncated toward zero.
inline Fixed mul_small(const Fixed &a, std::uint64_t n) noexcept {
    const Fixed m = magnitude(a);
    Fixed r{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 5; ++i) {
        const Wide t = static_cast<Wide>(m.w[i]) * n + carry;
        r.w[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    return is_negative(a) ? neg(r) : r;
}

// n < 2^32: the long division runs on 32-bit halves, so each step is a
// 64-bit one (no 128-bit division, which would need a helper library).
inline Fixed div_small(const Fixed &a, std::uint64_t n) noexcept {
    const Fixed m = magnitude(a);
    Fixed r{};
    std::uint64_t rem = 0;
    for (int i = 4; i >= 0; --i) {
        const std::uint64_t hi = (rem << 32) | (m.w[i] >> 32);
        const std::uint64_t qh = hi / n;
        rem = hi % n;
        const std::uint64_t lo = (rem << 32) | (m.w[i] & 0xffffffffu);
        const std::uint64_t ql = lo / n;
        rem = lo % n;
        r.w[i] = (qh << 32) | ql;
    }
    return is_negative(a) ? neg(r) : r;
}

// k a for a signed integer k.
inline Fixed mul_int(const Fixed &a, std::int64_t k) noexcept {
    const std::uint64_t n = k < 0 ? 0 - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
    const Fixed r = mul_small(a, n);
    return k < 0 ? neg(r) : r;
}

// The double x exactly (bits below 2^-256 truncated toward zero), |x| < 2^63.
inline Fixed from_double(double x) noexcept {
    const std::uint64_t ix = bits(x);
    const int be = static_cast<int>((ix >> 52) & 0x7ff);
    std::uint64_t m = ix & 0x000fffffffffffffu;
    int e = -1074;
    if (be != 0) {
        m |= 0x0010000000000000u;
        e = be - 1075;
    }
    const int sh = e + 256;
    Fixed r{{m, 0, 0, 0, 0}};
    if (sh >= 0) {
        r = shl(r, static_cast<unsigned>(sh));
    } else {
        r.w[0] = sh > -64 ? m >> -sh : 0;
    }
    return (ix >> 63) != 0 ? neg(r) : r;
}

// A double near a (a seed for Newton's iterations; not rounded exactly).
inline double approx(const Fixed &a) noexcept {
    const Fixed m = magnitude(a);
    const double v = (((static_cast<double>(m.w[0]) * 0x1p-64 + static_cast<double>(m.w[1])) * 0x1p-64 +
                       static_cast<double>(m.w[2])) * 0x1p-64 + static_cast<double>(m.w[3])) * 0x1p-64 +
                     static_cast<double>(m.w[4]);
    return is_negative(a) ? -v : v;
}

// 1/d for d > 0 with 2^-61 < d < 2^61: Newton's iteration y + y (1 - d y)
// from the double quotient, each step doubling the correct bits.
inline Fixed recip(const Fixed &d) noexcept {
    Fixed y = from_double(1.0 / approx(d));
    for (int i = 0; i < 4; ++i) y = add(y, mul(y, sub(FIXED_ONE, mul(d, y))));
    return y;
}

// sqrt(z) for 2^-120 < z <= 1 (to about 2^-240): Newton's iteration
// (t + z/t)/2 from the double square root.
inline Fixed sqrt_fixed(const Fixed &z) noexcept {
    Fixed t = from_double(detail::sqrt(approx(z)));
    for (int i = 0; i < 3; ++i) t = shr(add(t, mul(z, recip(t))), 1);
    return t;
}

// The double m 2^k, exact when it is representable (m <= 2^53, k >= -1074);
// overflows to inf.
inline double scale2(std::uint64_t m, int k) noexcept {
    double v = static_cast<double>(m);
    if (k > 900) {
        v *= 0x1p900;
        k -= 900;
    } else if (k < -900) {
        v *= 0x1p-900;
        k += 900;
    }
    return v * from_bits(static_cast<std::uint64_t>(k + 1023) << 52);
}

// n <= 64 bits of a from bit lo up (bits below bit 0 read as zero).
inline std::uint64_t field(const Fixed &a, int lo, int n) noexcept {
    if (n <= 0) return 0;
    if (lo < 0) return lo + n <= 0 ? 0 : field(a, 0, n + lo) << -lo;
    const int q = lo / 64, b = lo % 64;
    const std::uint64_t w0 = q < 5 ? a.w[q] : 0;
    const std::uint64_t w1 = q + 1 < 5 ? a.w[q + 1] : 0;
    const std::uint64_t v = b == 0 ? w0 : (w0 >> b) | (w1 << (64 - b));
    return n == 64 ? v : v & ((std::uint64_t{1} << n) - 1);
}

// Whether any bit of a below bit n is set.
inline bool any_below(const Fixed &a, int n) noexcept {
    for (int lo = 0; lo < n; lo += 64) {
        if (field(a, lo, n - lo < 64 ? n - lo : 64) != 0) return true;
    }
    return false;
}

// a 2^scale for a > 0, rounded to nearest even (subnormal results at their
// own precision, inf beyond the largest double). near_midpoint: a lies
// within 2^-100 ulp of the midpoint between trunc 2^lsb and
// (trunc + 1) 2^lsb, where an exact evaluation must decide.
struct FixedRounding {
    double value;
    bool near_midpoint;
    std::uint64_t trunc;
    int lsb;
};

inline FixedRounding round_fixed(const Fixed &a, int scale) noexcept {
    int top = -1;
    for (int i = 4; i >= 0; --i) {
        if (a.w[i] != 0) {
            top = 64 * i + 63 - std::countl_zero(a.w[i]);
            break;
        }
    }
    if (top < 0) return {0.0, false, 0, 0};
    const int e = top - 256 + scale;  // 2^e <= a 2^scale < 2^(e + 1)
    if (e > 1023) return {overflowed(), false, 0, 0};
    const int kept = e >= -1022 ? 53 : e + 1075;
    if (kept < 0) return {underflowed(), false, 0, 0};
    const int low = top - kept + 1;  // bit of a at the result's last place
    const std::uint64_t trunc = field(a, low, kept);
    const bool half = field(a, low - 1, 1) != 0;
    const bool sticky = any_below(a, low - 1);
    bool near = true;
    for (int b = low - 2; b >= low - 101 && b >= 0; --b) {
        if ((field(a, b, 1) != 0) == half) {
            near = false;
            break;
        }
    }
    const std::uint64_t m = trunc + ((half && (sticky || (trunc & 1) != 0)) ? 1 : 0);
    const int lsb = low - 256 + scale;
    return {scale2(m, lsb), near, trunc, lsb};
}

}  // namespace ext_tuq::math::detail

#endif
