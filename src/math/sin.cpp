// sin(x): sine of x radians.
//
// Method: reduction to k pi/256 + r and the joint kernel (trig.hpp), the
// sine part rounded once.
// The double-double kernel decides with a margin of 2^-67 (its error is below
// 2^-69), and where it cannot, the last pass (last.hpp).
// Special cases: sin(+-0) = +-0, sin(+-inf) = NaN (invalid), sin(NaN) = NaN; |x| < 2^-27 gives x.
#include "math/last.hpp"
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

namespace {

// Out of line, so that the first pass stays a small function.
[[gnu::noinline]] double sin_accurate(const detail::Reduced &red, double x) noexcept {
    using namespace detail;
    double y;
    if (rounds_within(sincos_dd(red).s, 0x1p-67, y)) return y;
    return sin_last(x);
}

}  // namespace

double sin(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(sincos_fast(red).s, y)) return y;
    return sin_accurate(red, x);
}

}  // namespace ext_tuq::math::portable
