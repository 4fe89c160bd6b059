// acos(x): arc cosine in [0, pi].
//
// First pass (acos_fast.hpp), a table of 129 points u_j = j/128 over
// [-1/2, 1/2], 130 points u_j = j/256 over 1/2 <= |u| <= 3/4, 130 points
// u_j = j/512 over 3/4 <= |u| <= 7/8 and 130 points u_j = j/1024 over
// 7/8 <= |u| <= 15/16 (src/math/gen/tables.py; the
// step halves as the distance to the singularity at 1 does, so that every
// interval is as far inside the radius of convergence of acos's series):
// with u the argument or t below, u_j the nearest point and d = u - u_j
// (exact, |d| <= 2^-8, 2^-9, 2^-10 or 2^-11),
//   acos(u) = T - B d - d Q(d),  asin(u) = (pi/2 - T) + B d + d Q(d),
// T = acos(u_j) as a pair, B near asin'(u_j) with so few bits that B d is
// exact, Q of degree 6 (so that |d Q| < 2^-13) in double by Estrin's
// scheme.
//   |x| <= 15/16:  acos(x) directly;
//   x < -15/16:    acos(x) = 2 acos(t),  x > 15/16: acos(x) = 2 asin(t),
//                t = sqrt(z), z = (1 -+ x)/2 exact, t = th + tl with th the
//                rounded square root and tl = r/(2 th), r = z - th^2 exact
//                (Dekker's product; the remainder of a correctly rounded
//                square root is a double); tl enters as tl k, k = B + c1 +
//                2 c2 d the derivative asin'(t) to 2^-14.
// T - B d is formed exactly (fast_two_sum, |T| > |B d|; for the asin form
// pi/2 - T_hi is exact by Sterbenz, and 0 at j = 0, where Q is asin's own
// series so that asin(t) - t keeps its relative accuracy as t goes to 0);
// d Q, the low parts and tl k go into the low word.
// Error bound (the script checks it per interval and fails above the
// margins): the polynomial's error against acos on a grid of the interval
// (times 9/8 for between its points), the rounding errors of d Q(d)
// bounded node by node (with u = 2^-53, a product of sizes Ma, Mb and
// errors Ea, Eb errs by Ea Mb + Ma Eb + Ea Eb + u Ma Mb, a sum by Ea + Eb +
// u (Ma + Mb)), the low word's two
// additions (u times its size, below 2^-50), tl k's error (|tl| <= u |t|
// times k's error and four roundings), the pairs T and pi/2 (2^-104):
// below 2^-65.08 of acos in the acos form, below 2^-62.04 of asin in the asin
// form (where the low word weighs most against a small result). The test
// is hi + (lo +- m) with m = 2^-64 |hi| (acos form) or 2^-62 |hi| (asin
// form); when both round alike that is the correctly rounded result.
// Else (about one call in 1000) the second pass: A(t) = asin(t) for |t| <=
// 1/2 as t + t w R(w), w = t^2 exact as a pair, R a polynomial of degree
// 16 fitted to (asin(sqrt w) - sqrt w)/w^(3/2) on [0, 1/4] (error
// 2.8e-22), its first five coefficients and the steps that use them in
// pairs, onto acos as pi/2 - A(x) (|x| < 1/2), 2 A(sqrt((1 - x)/2)) (x >=
// 1/2), pi - 2 A(sqrt((1 + x)/2)) (x <= -1/2): below 2^-70 relative before
// the final rounding, decided with a 2^-68 margin; where that cannot, the
// last pass (last.hpp).
// Special cases: acos(1) = +0, acos(-1) = pi rounded, |x| > 1 and NaN give
// NaN (invalid where no NaN came in).
#include "math/acos_fast.hpp"
#include "math/constants.hpp"
#include "math/dd.hpp"
#include "math/last.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

namespace {

using namespace detail;

[[gnu::noinline]] double acos_accurate(double x, bool large) noexcept {
    const Double2 r = acos_pair_of(x, large, [](double t) { return asin_dd_of(t); });
    double out;
    if (rounds_within(r, 0x1p-68, out)) return out;
    return acos_last(x);
}

}  // namespace

double acos(double x) noexcept {
    const std::uint64_t ax = bits(x) & 0x7fffffffffffffffu;
    if (ax >= 0x3ff0000000000000u) {  // |x| >= 1, or NaN
        if (x == 1.0) return 0.0;
        if (x == -1.0) return PI_HI + PI_LO;
        return (x - x) / (x - x);
    }
    const bool large = ax > 0x3fee000000000000u;                     // |x| > 15/16
    const bool rim = !large && ax > 0x3fec000000000000u;             // |x| > 7/8
    const bool outer = !large && !rim && ax > 0x3fe8000000000000u;   // |x| > 3/4
    const bool wide = !large && !rim && !outer && ax > 0x3fe0000000000000u;  // |x| > 1/2
    const AcosFastOf<double> r = acos_fast_of(x, wide, outer, rim, large);
    const double u = r.hi + (r.lo + r.err);
    const double v = r.hi + (r.lo - r.err);
    if (u == v) return u;
    return acos_accurate(x, ax >= 0x3fe0000000000000u);
}

}  // namespace ext_tuq::math::portable
