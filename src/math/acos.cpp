// acos(x): arc cosine in [0, pi].
//
// Method: with A(t) = asin(t) for 0 <= |t| <= 1/2,
//   |x| <= 1/2:  acos(x) = pi/2 - A(x)
//   x > 1/2:     acos(x) = 2 A(sqrt((1 - x)/2))
//   x < -1/2:    acos(x) = pi - 2 A(sqrt((1 + x)/2))
// (1 -+ x)/2 is exact; its square root is taken as a pair (the remainder
// z - s^2 is exact by Dekker), and the low part enters A to first order,
// t_lo / sqrt(1 - z). A(t) = t + t w R(w), w = t^2 exact as a pair, R a
// polynomial of degree 16 fitted to (asin(sqrt w) - sqrt w)/w^(3/2) on
// [0, 1/4] (error 2.8e-22). First pass (acos_fast.hpp): R = c0 + w R1, R1 in double, error
// below 2^-60 relative; when the pair rounds the same at both ends of a
// 2^-58 margin that is the correctly rounded result. Else (about one call
// in 100) the second pass keeps R's first five coefficients and the steps
// that use them in pairs: below 2^-70 relative before the final rounding,
// decided with a 2^-68 margin; where that cannot, the last pass (last.hpp).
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
    if (ax >= 0x3fe0000000000000u) {  // |x| >= 1/2, or NaN
        if (ax >= 0x3ff0000000000000u) {
            if (x == 1.0) return 0.0;
            if (x == -1.0) return PI_HI + PI_LO;
            return (x - x) / (x - x);
        }
    }
    const bool large = ax >= 0x3fe0000000000000u;
    const Double2 r = acos_pair_of(x, large, [](double t) { return asin_fast_of(t); });
    const double e = r.hi * 0x1p-58;
    const double u = r.hi + (r.lo + e);
    const double v = r.hi + (r.lo - e);
    if (u == v) return u;
    return acos_accurate(x, large);
}

}  // namespace ext_tuq::math::portable
