// log(x): natural logarithm.
//
// Method: first the pass of log_fast.hpp (a table of 512 reciprocals, the
// exact reduced argument r, |r| < 2^-9, and a polynomial of degree 6), whose
// pair hi + lo is within 2^-68 of log(x) everywhere: where hi + lo rounds
// the same at both ends of that margin, that is the correctly rounded
// result. Else the pass's own bound err(x) (2^-50 r^2 + 2^-83 |hi|, much
// smaller near 1) decides; else log_dd (log_dd.hpp, below 2^-67 relative)
// with a margin of 2^-65; and where that does not round surely either, the
// last pass (last.hpp).
// Special cases: log(+-0) = -inf (divide by zero), log(x < 0) = NaN
// (invalid), log(+inf) = +inf, log(NaN) = NaN; log(1) = +0.
#include "math/last.hpp"
#include "math/log_dd.hpp"
#include "math/log_fast.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

namespace {

using namespace detail;

// hi + lo from log_first_of(x), whose test with the fixed margin failed.
[[gnu::noinline]] double log_second(double x, double hi, double lo, double r2) noexcept {
    const LogFirstOf<double> f{hi, lo, r2};
    const double e = log_err(f);
    const double u = f.hi + (f.lo + e);
    if (u == f.hi + (f.lo - e)) return u;
    double out;
    if (rounds_within(log_dd(x), 0x1p-65, out)) return out;
    return log_last(x);
}

inline double log_normal(double x, std::uint64_t ix) noexcept {
    const LogFirstOf<double> f = log_first_of<double>(ix);
    const double u = f.hi + (f.lo + LOG_FAST_MARGIN);
    if (u == f.hi + (f.lo - LOG_FAST_MARGIN)) return u;
    return log_second(x, f.hi, f.lo, f.r2);
}

// Zeros, negative numbers, infinities, NaN and positive subnormals.
[[gnu::noinline]] double log_special(double x) noexcept {
    const std::uint64_t ix = bits(x);
    if ((ix << 1) == 0) return -1.0 / (x * x);
    if (ix == 0x7ff0000000000000u) return x;
    if ((ix >> 63) != 0 || (ix << 1) > (std::uint64_t{0x7ff} << 53)) return (x - x) / (x - x);
    // Positive subnormal: x 2^52 with 52 taken from the exponent field,
    // which the reduction reads as 2^(k - 52) z.
    return log_normal(x, bits(x * 0x1p52) - (std::uint64_t{52} << 52));
}

}  // namespace

double log(double x) noexcept {
    const std::uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u) [[unlikely]] {
        return log_special(x);
    }
    return log_normal(x, ix);
}

}  // namespace ext_tuq::math::portable
