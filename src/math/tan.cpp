// tan(x): tangent of x radians.
//
// Method: sine and cosine as pairs from the joint kernel (trig.hpp), their
// quotient as a pair (one correction step of an approximate quotient, with
// the exact product q C from Dekker), rounded once. Neither pair is rounded on
// the way, so the quotient keeps the kernel's accuracy, also next to the
// poles (no double is a pole).
// The double-double kernel decides with a margin of 2^-66 (its error is below
// 2^-68), and where it cannot, the last pass (last.hpp).
// Special cases: tan(+-0) = +-0, tan(+-inf) = NaN (invalid), tan(NaN) = NaN;
// |x| < 2^-27 gives x.
#include "math/last.hpp"
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math::portable {

namespace {

// Out of line, so that the first pass stays a small function.
[[gnu::noinline]] double tan_accurate(const detail::Reduced &red, double x) noexcept {
    using namespace detail;
    double y;
    if (rounds_within(quotient(sincos_dd(red)), 0x1p-66, y)) return y;
    return tan_last(x);
}

}  // namespace

double tan(double x) noexcept {
    using namespace detail;
    if (trig_tiny(x)) return x;
    if (not_finite(x)) return x - x;
    const Reduced red = reduce(x);
    double y;
    if (rounds_surely(quotient(sincos_fast(red)), y)) return y;
    return tan_accurate(red, x);
}

}  // namespace ext_tuq::math::portable
