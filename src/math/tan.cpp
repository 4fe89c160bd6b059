// tan(x): tangent of x radians.
//
// Method: sine and cosine as pairs from the joint kernel (trig.hpp), their
// quotient as a pair (one correction step of an approximate quotient, with
// the exact product q C from Dekker), rounded once. Neither pair is rounded on
// the way, so the quotient keeps the kernel's accuracy, also next to the
// poles (no double is a pole). The first pass's reduction and kernel, then,
// where its test fails, the double-double kernel from the same reduction
// (or, where that is not accurate, from x reduced again), which decides
// with a margin of 2^-66 (its error is below 2^-67.4),
// and where it cannot, the last pass (last.hpp).
// Special cases: tan(+-0) = +-0, tan(+-inf) = NaN (invalid), tan(NaN) = NaN;
// |x| < 2^-27 gives x.
#include "math/last.hpp"
#include "math/portable.hpp"
#include "math/trig.hpp"

namespace ext_tuq::math {

// Out of line, so that the first pass stays a small function.
[[gnu::noinline]] double detail::tan_accurate(double x) noexcept {
    double y;
    if (rounds_within(quotient(sincos_dd(reduce_again(x))), 0x1p-66, y)) return y;
    return tan_last(x);
}

namespace {

// |x| >= 2^23, infinities and NaN: out of line, so that the common path
// keeps its registers free of the integer reduction's.
[[gnu::noinline]] double tan_large(double x) noexcept {
    using namespace detail;
    if (not_finite(x)) return x - x;
    double y;
    if (tan_fast_of(sincos_fast_of(reduce_fast(x)), y)) return y;
    return tan_accurate(x);
}

}  // namespace

double portable::tan(double x) noexcept {
    using namespace detail;
    const std::uint64_t ax = bits(x) & 0x7fffffffffffffffu;
    if (ax < bits(0x1p-27)) return x;
    if (ax >= bits(0x1p23)) return tan_large(x);
    const FastReducedOf<double> red = ax < bits(0x1p10) ? reduce_narrow(x) : reduce_wide_of(x);
    double y;
    if (tan_fast_of(sincos_fast_of(red), y)) return y;
    return tan_accurate(x);
}

namespace {

// sin, cos and tan of x from its first pass's reduction.
inline void sincostan_of(double x, const detail::FastReducedOf<double> &red, double &sin,
                         double &cos, double &tan) noexcept {
    using namespace detail;
    const FastOf<double> f = sincos_fast_of(red);
    double s, c, t;
    if (!sin_fast_of(f, s)) s = sin_accurate(x);
    if (!cos_fast_of(f, c)) c = cos_accurate(x);
    if (!tan_fast_of(f, t)) t = tan_accurate(x);
    sin = s;
    cos = c;
    tan = t;
}

// |x| >= 2^23, infinities and NaN, out of line as for tan.
[[gnu::noinline]] void sincostan_large(double x, double &sin, double &cos, double &tan) noexcept {
    using namespace detail;
    if (not_finite(x)) {
        sin = cos = tan = x - x;
        return;
    }
    sincostan_of(x, reduce_fast(x), sin, cos, tan);
}

}  // namespace

// sin, cos and tan of one angle from one reduction and one first pass;
// each value as the function of its name gives it.
void portable::sincostan(double x, double &sin, double &cos, double &tan) noexcept {
    using namespace detail;
    const std::uint64_t ax = bits(x) & 0x7fffffffffffffffu;
    if (ax < bits(0x1p-27)) {
        sin = x;
        cos = 1.0;
        tan = x;
        return;
    }
    if (ax >= bits(0x1p23)) {
        sincostan_large(x, sin, cos, tan);
        return;
    }
    sincostan_of(x, ax < bits(0x1p10) ? reduce_narrow(x) : reduce_wide_of(x), sin, cos, tan);
}

}  // namespace ext_tuq::math
