// cos(x): cosine of x radians.
//
// Method: reduction to k pi/256 + r and the joint kernel (trig.hpp), the
// cosine part rounded once.
// Special cases: cos(+-0) = 1, cos(+-inf) = NaN (invalid), cos(NaN) = NaN; |x| < 2^-27 gives 1.
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

double cos(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return 1.0;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(sincos_fast(red).c, y)) return y;
    const SinCos k = sincos_dd(red);
    return k.c.hi + k.c.lo;
}

}  // namespace ext_tuq::math::portable
