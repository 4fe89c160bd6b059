// log(x): natural logarithm.
//
// Method: log_dd (log_dd.hpp), rounded once.
// Special cases: log(+-0) = -inf (divide by zero), log(x < 0) = NaN
// (invalid), log(+inf) = +inf, log(NaN) = NaN; log(1) = +0.
#include "math/log_dd.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

double log(double x) noexcept {
    using namespace detail;
    const std::uint64_t ix = bits(x);
    if (ix - 0x0010000000000000u >= 0x7ff0000000000000u - 0x0010000000000000u) {
        if ((ix << 1) == 0) return -1.0 / (x * x);
        if (ix == 0x7ff0000000000000u) return x;
        if ((ix >> 63) != 0 || (ix << 1) > (std::uint64_t{0x7ff} << 53)) return (x - x) / (x - x);
        // Positive subnormal: log_dd scales it.
    }
    const Double2 r = log_dd(x);
    return r.hi + r.lo;
}

}  // namespace ext_tuq::math::portable
