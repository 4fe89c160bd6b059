// sin(x): sine of x radians.
//
// Method: reduction to k pi/256 + r and the joint kernel (trig.hpp), the
// sine part rounded once.
// Special cases: sin(+-0) = +-0, sin(+-inf) = NaN (invalid), sin(NaN) = NaN; |x| < 2^-27 gives x.
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

double sin(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(sincos_fast(red).s, y)) return y;
    const SinCos k = sincos_dd(red);
    return k.s.hi + k.s.lo;
}

}  // namespace ext_tuq::math::portable
