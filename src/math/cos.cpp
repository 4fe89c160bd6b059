// cos(x): cosine of x radians.
//
// Method: reduction to k pi/256 + r and the joint kernel (trig.hpp), the
// cosine part rounded once.
// The double-double kernel decides with a margin of 2^-67 (its error is below
// 2^-69), and where it cannot, the last pass (last.hpp).
// Special cases: cos(+-0) = 1, cos(+-inf) = NaN (invalid), cos(NaN) = NaN; |x| < 2^-27 gives 1.
#include "math/last.hpp"
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

namespace {

// Out of line, so that the first pass stays a small function.
[[gnu::noinline]] double cos_accurate(const detail::Reduced &red, double x) noexcept {
    using namespace detail;
    double y;
    if (rounds_within(sincos_dd(red).c, 0x1p-67, y)) return y;
    return cos_last(x);
}

}  // namespace

double cos(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return 1.0;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(sincos_fast(red).c, y)) return y;
    return cos_accurate(red, x);
}

}  // namespace ext_tuq::math::portable
