// tan(x): tangent of x radians.
//
// Method: sine and cosine as pairs from the joint kernel (trig.hpp), their
// quotient as a pair (one correction step of the double quotient, with the
// exact product q C from Dekker), rounded once. Neither pair is rounded on
// the way, so the quotient keeps the kernel's accuracy, also next to the
// poles (no double is a pole).
// Special cases: tan(+-0) = +-0, tan(+-inf) = NaN (invalid), tan(NaN) = NaN;
// |x| < 2^-27 gives x.
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

double tan(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    const SinCos k = sincos_dd(reduce(x));
    const double q = k.s.hi / k.c.hi;
    const Double2 p = two_prod(q, k.c.hi);
    const double rem = (((k.s.hi - p.hi) - p.lo) + k.s.lo) - q * k.c.lo;
    return q + rem / k.c.hi;
}

}  // namespace ext_tuq::math::portable
