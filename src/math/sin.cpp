// sin(x): sine of x radians.
//
// Method: reduction to k pi/256 + r and the joint kernel (trig.hpp), the
// sine part rounded once; the first pass's reduction and kernel, then,
// where its test fails, the double-double kernel from the same reduction
// (or, where that is not accurate, from x reduced again), which decides
// with a margin of 2^-67 (its error is below 2^-68.4),
// and where it cannot, the last pass (last.hpp).
// Special cases: sin(+-0) = +-0, sin(+-inf) = NaN (invalid), sin(NaN) = NaN; |x| < 2^-27 gives x.
#include "math/last.hpp"
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math {

// Out of line, so that the first pass stays a small function.
[[gnu::noinline]] double detail::sin_accurate(double x) noexcept {
    double y;
    if (rounds_within(sincos_dd(reduce_again(x)).s, 0x1p-67, y)) return y;
    return sin_last(x);
}

double portable::sin(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    double y;
    if (sin_fast_of(sincos_fast_of(reduce_fast(x)), y)) return y;
    return sin_accurate(x);
}

}  // namespace ext_tuq::math
