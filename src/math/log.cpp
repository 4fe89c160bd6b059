// log(x): natural logarithm.
//
// Method: the reduction of log_dd.hpp, x = 2^k z, r = z invc - 1 exact, then
// first a fast evaluation in double (log_fast),
//   hi + lo = (k ln2_hi + logc_hi + r) + (the low parts - r^2/2 + r^3 P(r)),
// P to r^10/10, with a bound on its error (2^-50 r^2 + 2^-80 |log x|, r^2
// rounded being the main part). When hi + lo rounds the same at both ends
// of that margin, that is the correctly rounded result; else (about one
// call in 500 over [0.5, 3], more within 2^-7 of 1) log_dd (below 2^-67
// relative) with a margin of 2^-65, and where that does not round surely
// either, the last pass (last.hpp).
// Special cases: log(+-0) = -inf (divide by zero), log(x < 0) = NaN
// (invalid), log(+inf) = +inf, log(NaN) = NaN; log(1) = +0.
#include "math/last.hpp"
#include "math/log_dd.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

namespace {

using namespace detail;

[[gnu::noinline]] double log_accurate(double x) noexcept {
    const Double2 r = log_dd(x);
    double out;
    if (rounds_within(r, 0x1p-65, out)) return out;
    return log_last(x);
}

}  // namespace

double log(double x) noexcept {
    const std::uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u) {
        if ((ix << 1) == 0) return -1.0 / (x * x);
        if (ix == 0x7ff0000000000000u) return x;
        if ((ix >> 63) != 0 || (ix << 1) > (std::uint64_t{0x7ff} << 53)) return (x - x) / (x - x);
        // Positive subnormal: log_reduce scales it.
    }
    const LogFast b = log_fast(x);
    const double u = b.hi + (b.lo + b.err);
    const double v = b.hi + (b.lo - b.err);
    if (u == v) return u;
    return log_accurate(x);
}

}  // namespace ext_tuq::math::portable
