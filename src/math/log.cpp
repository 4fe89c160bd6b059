// log(x): natural logarithm.
//
// Method: the reduction of log_dd.hpp, x = 2^k z, r = z invc - 1 exact, then
// first a fast evaluation in double,
//   hi + lo = (k ln2_hi + logc_hi + r) + (the low parts - r^2/2 + r^3 P(r)),
// P to r^10/10, whose error is below 2^-60 |log x| (r^2 rounded near 1;
// elsewhere the table's pairs and P). When hi + lo rounds the same at both
// ends of a 2^-58 |hi| margin, that is the correctly rounded result; else
// (about one call in 100 near 1, fewer elsewhere) log_dd decides.
// Special cases: log(+-0) = -inf (divide by zero), log(x < 0) = NaN
// (invalid), log(+inf) = +inf, log(NaN) = NaN; log(1) = +0.
#include "math/log_dd.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

namespace {

using namespace detail;

[[gnu::noinline]] double log_accurate(double x) noexcept {
    const Double2 r = log_dd(x);
    return r.hi + r.lo;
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
    const LogReduced red = log_reduce(x);
    const double r = red.r;
    const double r2 = r * r;
    // P(r) = 1/3 - r/4 + ... - r^7/10.
    const double p01 = 0x1.5555555555555p-2 + r * -0.25;
    const double p23 = 0x1.999999999999ap-3 + r * -0x1.5555555555555p-3;
    const double p45 = 0x1.2492492492492p-3 + r * -0.125;
    const double p67 = 0x1.c71c71c71c71cp-4 + r * -0.1;
    const double p = (p01 + r2 * p23) + (r2 * r2) * (p45 + r2 * p67);
    const Double2 a = fast_two_sum(red.kd * LN2_HI, red.t->logc_hi);
    const Double2 b = two_sum(a.hi, r);
    const double lo = (a.lo + b.lo) + (red.kd * LN2_LO + red.t->logc_lo) +
                      (r2 * -0.5 + (r2 * r) * p);
    const double e = b.hi * 0x1p-58;
    const double u = b.hi + (lo + e);
    const double v = b.hi + (lo - e);
    if (u == v) return u;
    return log_accurate(x);
}

}  // namespace ext_tuq::math::portable
