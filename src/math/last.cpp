// The last pass (last.hpp), in the fixed point of fixed.hpp.
//
// log:  x = 2^k z, z in [0x1.6p-1, 0x1.6p0) as in log_dd.hpp; log z =
//       2 atanh(s), s = (z - 1)/(z + 1), |s| < 0.19, by its series
//       s + s^3/3 + s^5/5 + ... until the terms vanish; plus k ln 2.
// pow:  t = y log x (y is exact in the fixed point: |y| < 746 2^53 < 2^63
//       since |y log x| < 746 and |log x| > 2^-53 for x != 1); exp t = 2^k exp(r), r = t - k ln 2,
//       exp r = (exp(r/2^12))^(2^12), the inner one by its Taylor series.
//       The result is rounded at its own precision, subnormals included;
//       within 2^-100 ulp of a midpoint an exact test on the integers
//       decides whether x^y is that midpoint.
// sin, cos, tan: x = q pi/2 + r, |r| <= pi/4 (Payne-Hanek with a window of
//       384 bits of 1/(2 pi), for every |x| >= 0.78; no reduction below),
//       sin r and cos r by their Taylor series, the quadrant q mod 4
//       choosing and signing them; tan as their quotient.
// acos: as in acos.cpp, onto asin(t) = t sum a_n t^2n, |t| <= 1/2, with
//       a_0 = 1, a_(n+1) = a_n (2n + 1)^2/((2n + 2)(2n + 3)); t^2 = (1 -+ x)/2
//       is exact, t its square root by Newton's iteration.
#include "math/last.hpp"

#include <bit>
#include <cstdint>

#include "math/dd.hpp"
#include "math/fixed.hpp"
#include "math/tables.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::detail {

namespace {

Fixed log_fixed(double x) noexcept {
    std::uint64_t ix = bits(x);
    std::int64_t k = 0;
    if (ix < 0x0010000000000000u) {
        ix = bits(x * 0x1p52);
        k = -52;
    }
    const std::uint64_t tmp = ix - 0x3fe6000000000000u;
    k += static_cast<std::int64_t>(tmp) >> 52;
    const double z = from_bits(ix - (tmp & (std::uint64_t{0xfff} << 52)));
    // z - 1 is exact (Sterbenz); z + 1 is formed in the fixed point.
    const Fixed s = mul(from_double(z - 1.0), recip(add(from_double(z), FIXED_ONE)));
    const Fixed s2 = mul(s, s);
    Fixed term = s;
    Fixed sum = s;
    for (std::uint64_t n = 3;; n += 2) {
        term = mul(term, s2);
        if (is_zero(term)) break;
        sum = add(sum, div_small(term, n));
    }
    return add(shl(sum, 1), mul_int(fixed_from(LN2_FIXED), k));
}

// The rounding of a (signed) with its sign.
double round_signed(const Fixed &a, int scale) noexcept {
    const double v = round_fixed(magnitude(a), scale).value;
    return is_negative(a) ? -v : v;
}

std::uint64_t isqrt(std::uint64_t v) noexcept {
    std::uint64_t r = static_cast<std::uint64_t>(detail::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Whether ax^y equals the midpoint (2 trunc + 1) 2^(lsb - 1), on the
// integers. With ax = mx 2^e and the midpoint mm 2^f, mx and mm odd:
// ax^y = mm 2^f needs mx^y = mm and e y = f. For mx = 1 that is mm = 1
// and e y = f. Otherwise y = p/2^s > 0 with p odd: mx^p = mm^(2^s), so
// mx = b^(2^s) and mm = b^p for an odd b >= 3; mm < 2^54 bounds p <= 34
// and mx < 2^53 bounds s <= 5. (y an integer n: s = 0, p = n.)
bool is_exact_midpoint(double ax, double y, std::uint64_t trunc, int lsb) noexcept {
    const std::uint64_t mm = 2 * trunc + 1;
    const std::int64_t f = lsb - 1;
    const std::uint64_t ix = bits(ax);
    std::uint64_t mx = ix & 0x000fffffffffffffu;
    std::int64_t e = -1074;
    if ((ix >> 52) != 0) {
        mx |= 0x0010000000000000u;
        e = static_cast<std::int64_t>(ix >> 52) - 1075;
    }
    const int tz = std::countr_zero(mx);
    mx >>= tz;
    e += tz;
    if (mx == 1) {
        if (mm != 1) return false;
        const Double2 p = two_prod(y, static_cast<double>(e));
        return p.lo == 0 && p.hi == static_cast<double>(f);
    }
    if (!(y > 0)) return false;
    const std::uint64_t iy = bits(y);
    std::uint64_t my = (iy & 0x000fffffffffffffu) | 0x0010000000000000u;
    std::int64_t ey = static_cast<std::int64_t>((iy >> 52) & 0x7ff) - 1075;
    if ((iy >> 52) == 0) return false;  // subnormal y: not p/2^s with p <= 34
    const int tzy = std::countr_zero(my);
    my >>= tzy;
    ey += tzy;  // y = my 2^ey, my odd
    std::uint64_t p = my;
    int s = 0;
    if (ey >= 0) {
        if (ey > 5) return false;
        p = my << ey;
    } else {
        if (ey < -5) return false;
        s = static_cast<int>(-ey);
    }
    if (p > 34) return false;
    std::uint64_t b = mx;
    for (int i = 0; i < s; ++i) {
        const std::uint64_t r = isqrt(b);
        if (r * r != b) return false;
        b = r;
    }
    Wide power = 1;
    for (std::uint64_t i = 0; i < p; ++i) {
        power *= b;
        if (power > (Wide{1} << 54)) return false;
    }
    if (power != mm) return false;
    return e * static_cast<std::int64_t>(p) == f * (std::int64_t{1} << s);
}

struct ReducedFixed {
    Fixed r;
    unsigned q;  // quadrant mod 4
};

// |x| = q pi/2 + r with r rounded to the nearest quadrant.
ReducedFixed reduce_fixed(double x) noexcept {
    const double a = x < 0 ? -x : x;
    Fixed r;
    unsigned q = 0;
    if (a < 0.78) {
        r = from_double(a);
    } else {
        // a = m 2^e; bit i of 1/(2 pi) (weight 2^-i) is bit i + 63 of the
        // table. a 2/pi mod 4 takes the bits i >= e + 1: with the window W
        // of bits e + 1 .. e + 384, a 2/pi = m W 2^-382 mod 4, the bits
        // beyond adding less than 2^-329.
        const std::uint64_t ia = bits(a);
        const int e = static_cast<int>(ia >> 52) - 1075;
        const std::uint64_t m = (ia & 0x000fffffffffffffu) | 0x0010000000000000u;
        const unsigned j0 = static_cast<unsigned>(e + 64);
        const unsigned t = j0 >> 6, sh = j0 & 63;
        std::uint64_t p[7];
        std::uint64_t carry = 0;
        for (unsigned i = 0; i < 6; ++i) {
            const Wide v = static_cast<Wide>(m) * window_word(t + 5 - i, sh) + carry;
            p[i] = static_cast<std::uint64_t>(v);
            carry = static_cast<std::uint64_t>(v >> 64);
        }
        p[6] = carry;
        q = static_cast<unsigned>(p[5] >> 62) & 3;
        // The fraction's top 256 bits (bits 126 .. 381) as a fixed-point
        // fraction; from 1/2 on it is taken as the negative one of the
        // next quadrant.
        Fixed f{};
        for (int i = 0; i < 4; ++i) {
            const int lo = 126 + 64 * i;
            const int wq = lo / 64, wb = lo % 64;
            f.w[i] = (p[wq] >> wb) | (wb == 0 ? 0 : p[wq + 1] << (64 - wb));
        }
        if (((p[5] >> 61) & 1) != 0) {
            q = (q + 1) & 3;
            f = sub(f, FIXED_ONE);
        }
        r = mul(f, fixed_from(HALF_PI_FIXED));
    }
    return {r, q};
}

// sin r and cos r by their Taylor series, |r| <= pi/4.
Fixed sin_series(const Fixed &r) noexcept {
    const Fixed r2 = mul(r, r);
    Fixed term = r;
    Fixed s = r;
    for (std::uint64_t n = 2;; n += 2) {
        term = neg(div_small(mul(term, r2), n * (n + 1)));
        if (is_zero(term)) break;
        s = add(s, term);
    }
    return s;
}

Fixed cos_series(const Fixed &r) noexcept {
    const Fixed r2 = mul(r, r);
    Fixed term = FIXED_ONE;
    Fixed c = FIXED_ONE;
    for (std::uint64_t n = 1;; n += 2) {
        term = neg(div_small(mul(term, r2), n * (n + 1)));
        if (is_zero(term)) break;
        c = add(c, term);
    }
    return c;
}

Fixed asin_series(const Fixed &t, const Fixed &z) noexcept {
    Fixed term = t;
    Fixed sum = t;
    for (std::uint64_t n = 0;; ++n) {
        term = div_small(mul_small(mul(term, z), (2 * n + 1) * (2 * n + 1)), (2 * n + 2) * (2 * n + 3));
        if (is_zero(term)) break;
        sum = add(sum, term);
    }
    return sum;
}

}  // namespace

double log_last(double x) noexcept { return round_signed(log_fixed(x), 0); }

double pow_last(double ax, double y, bool negative) noexcept {
    const double ay = y < 0 ? -y : y;
    // |y log x| < 2^-140: x^y rounds to 1 whichever way it lies.
    if (ay < 0x1p-150) return negative ? -1.0 : 1.0;
    const Fixed t = mul(from_double(y), log_fixed(ax));
    const double shift = 0x1.8p52;
    const double kd = (approx(t) * 0x1.71547652b82fep0 + shift) - shift;
    const std::int64_t k = static_cast<std::int64_t>(kd);
    const Fixed r = sub(t, mul_int(fixed_from(LN2_FIXED), k));
    const Fixed rs = shr(r, 12);
    Fixed term = FIXED_ONE;
    Fixed e = FIXED_ONE;
    for (std::uint64_t n = 1;; ++n) {
        term = div_small(mul(term, rs), n);
        if (is_zero(term)) break;
        e = add(e, term);
    }
    for (int i = 0; i < 12; ++i) e = mul(e, e);
    const FixedRounding rd = round_fixed(e, static_cast<int>(k));
    double v = rd.value;
    if (rd.near_midpoint && is_exact_midpoint(ax, y, rd.trunc, rd.lsb)) {
        v = scale2(rd.trunc + (rd.trunc & 1), rd.lsb);
    }
    return negative ? -v : v;
}

double sin_last(double x) noexcept {
    const ReducedFixed k = reduce_fixed(x);
    Fixed v = (k.q & 1) != 0 ? cos_series(k.r) : sin_series(k.r);
    if ((k.q & 2) != 0) v = neg(v);
    if (x < 0) v = neg(v);
    return round_signed(v, 0);
}

double cos_last(double x) noexcept {
    const ReducedFixed k = reduce_fixed(x);
    Fixed v = (k.q & 1) != 0 ? neg(sin_series(k.r)) : cos_series(k.r);
    if ((k.q & 2) != 0) v = neg(v);
    return round_signed(v, 0);
}

double tan_last(double x) noexcept {
    const ReducedFixed k = reduce_fixed(x);
    const Fixed s = sin_series(k.r);
    const Fixed c = cos_series(k.r);
    // tan = s/c in quadrants 0 and 2, -c/s in 1 and 3. The divisor is
    // scaled into [1/2, 1) by 2^sh, and the quotient by 2^sh back.
    Fixed num = (k.q & 1) != 0 ? c : s;
    Fixed den = (k.q & 1) != 0 ? s : c;
    bool negative = ((k.q & 1) != 0) != (x < 0);
    if (is_negative(num)) {
        num = neg(num);
        negative = !negative;
    }
    if (is_negative(den)) {
        den = neg(den);
        negative = !negative;
    }
    int sh = 0;
    while (den.w[4] == 0 && (den.w[3] >> 63) == 0 && sh < 300) {
        den = shl(den, 1);
        ++sh;
    }
    const double v = round_fixed(mul(num, recip(den)), sh).value;
    return negative ? -v : v;
}

double acos_last(double x) noexcept {
    const double ax = x < 0 ? -x : x;
    const Fixed half_pi = fixed_from(HALF_PI_FIXED);
    Fixed v;
    if (ax <= 0.5) {
        const Fixed t = from_double(x);
        v = sub(half_pi, asin_series(t, mul(t, t)));
    } else {
        const Fixed z = from_double((1.0 - ax) * 0.5);
        const Fixed a2 = shl(asin_series(sqrt_fixed(z), z), 1);
        v = x > 0 ? a2 : sub(shl(half_pi, 1), a2);
    }
    return round_fixed(v, 0).value;
}

}  // namespace ext_tuq::math::detail
