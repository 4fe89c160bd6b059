// tan(x): tangent of x radians.
//
// Method: sine and cosine as pairs from the joint kernel (trig.hpp), their
// quotient as a pair (one correction step of an approximate quotient, with
// the exact product q C from Dekker), rounded once. Neither pair is rounded on
// the way, so the quotient keeps the kernel's accuracy, also next to the
// poles (no double is a pole).
// Special cases: tan(+-0) = +-0, tan(+-inf) = NaN (invalid), tan(NaN) = NaN;
// |x| < 2^-27 gives x.
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

namespace {

// (sh + sl) / (ch + cl) as a pair: q = sh (1/ch), within 2 ulp, and one
// correction with the exact remainder sh - q ch (Dekker); one division.
inline detail::Double2 quotient(const detail::SinCos &k) noexcept {
    const double inv = 1.0 / k.c.hi;
    const double q = k.s.hi * inv;
    const detail::Double2 p = detail::two_prod(q, k.c.hi);
    const double rem = (((k.s.hi - p.hi) - p.lo) + k.s.lo) - q * k.c.lo;
    return detail::fast_two_sum(q, rem * inv);
}

}  // namespace

double tan(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(quotient(sincos_fast(red)), y)) return y;
    const Double2 q = quotient(sincos_dd(red));
    return q.hi + q.lo;
}

}  // namespace ext_tuq::math::portable
