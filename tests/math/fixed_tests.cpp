// The fixed point of the last pass (src/math/fixed.hpp), on which its
// accuracy rests: reciprocals and square roots to 2^-240 relative or the
// last word, products and quotients by small integers exact where they
// must be, and the final rounding to nearest even, at ties, next to them
// and in the subnormal range. Prints each failure; exits 1 on any.
#include <cstdint>
#include <cstdio>

#include "math/fixed.hpp"

namespace {

using namespace ext_tuq::math::detail;

std::uint64_t state = 0x243f6a8885a308d3u;
std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

int failures = 0;
void check(bool ok, const char *what, double x) {
    if (!ok) {
        ++failures;
        if (failures < 20) std::printf("fixed point: %s fails at %a\n", what, x);
    }
}

// |a| <= bound, both fixed-point.
bool within(const Fixed &a, const Fixed &bound) { return !is_negative(sub(bound, magnitude(a))); }

// A positive fixed-point number with all 256 fraction bits in use, near x.
Fixed full(double x) {
    Fixed v = from_double(x);
    Fixed tail{{next(), next() >> 8, 0, 0, 0}};
    return add(v, shr(tail, 80));
}

}  // namespace

int main() {
    // 2^-240 and 2^-250 as fixed-point numbers.
    const Fixed eps240{{std::uint64_t{1} << 16, 0, 0, 0, 0}};
    const Fixed eps250{{std::uint64_t{1} << 6, 0, 0, 0, 0}};
    for (int i = 0; i < 20000; ++i) {
        const double x = static_cast<double>(next() >> 11) * 0x1p-53 + 0.5;
        const int e = static_cast<int>(next() % 100) - 50;
        const double d = x * from_bits(static_cast<std::uint64_t>(e + 1023) << 52);
        const Fixed fd = full(d);
        // d (1/d) = 1 to 2^-240 relative to d's reciprocal's last word.
        const Fixed y = recip(fd);
        check(within(sub(mul(fd, y), FIXED_ONE), e < 0 ? eps240 : shl(eps240, static_cast<unsigned>(e))),
              "recip", d);
        // sqrt(z)^2 = z to 2^-240, or 2^-250 below 2^-10 (z <= 1, where the
        // last pass takes square roots).
        if (e <= 0) {
            const Fixed t = sqrt_fixed(fd);
            const Fixed err = sub(mul(t, t), fd);
            const Fixed bound = e < -10 ? eps250 : eps240;
            check(within(err, bound), "sqrt", d);
        }
        // (a n)/n = a for n < 2^32, a n / n exact when a n fits.
        const std::uint64_t n = 1 + (next() >> 33);
        const Fixed a = e < 20 ? fd : from_double(x);
        check(is_zero(sub(div_small(mul_small(a, n), n), a)), "mul_small/div_small", d);
        check(is_zero(sub(div_small(neg(mul_small(a, n)), n), neg(a))), "div_small of a negative", d);
    }
    // Rounding: m 2^-52 with m = 2^52 + j, the midpoint (2m + 1) 2^-53 and
    // its neighbours 2^-256 away; the same scaled into the subnormal range.
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t m = (std::uint64_t{1} << 52) | (next() >> 12);
        const double lo = static_cast<double>(m) * 0x1p-52;
        const double hi = static_cast<double>(m + 1) * 0x1p-52;
        const Fixed mid256 = shl(Fixed{{2 * m + 1, 0, 0, 0, 0}}, 256 - 53);  // (2m + 1) 2^-53
        const Fixed ulp256{{1, 0, 0, 0, 0}};
        const double even = (m & 1) == 0 ? lo : hi;
        const FixedRounding at = round_fixed(mid256, 0);
        check(at.value == even && at.near_midpoint, "round_fixed at a tie", lo);
        check(round_fixed(add(mid256, ulp256), 0).value == hi, "round_fixed above a tie", lo);
        check(round_fixed(sub(mid256, ulp256), 0).value == lo, "round_fixed below a tie", lo);
        check(!round_fixed(shl(Fixed{{m, 0, 0, 0, 0}}, 256 - 52), 0).near_midpoint, "round_fixed on a double",
              lo);
        // top 2^-1075 (top of 15 bits): exact for even top, a tie between two
        // subnormals for odd top, rounded to the even one.
        const std::uint64_t top = m >> 38;
        const Fixed v = shl(Fixed{{top, 0, 0, 0, 0}}, 256 - 14);  // top 2^-14
        const std::uint64_t q = top >> 1;
        const std::uint64_t want = (top & 1) == 0 ? q : q + (q & 1);
        check(round_fixed(v, -1061).value == static_cast<double>(want) * 0x1p-1074,
              "round_fixed in the subnormal range", lo);
    }
    std::printf("fixed point: %d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
