// First pass of pow for a positive base ax (normal or, for double,
// subnormal) and y finite and nonzero: log_fast with its error bound, then
// exp_fast (below 2^-67 relative), the result decided with a relative
// margin of |y| err_log + 2^-66 (+ 2^-100 |y log|x|| for the product's
// rounding). V is double or a vector of doubles (simd/vec.hpp), lane by lane
// the same operations; out is set where the mask (bool) is true, elsewhere
// log_dd and exp_dd decide. negative (double only): the sign of an odd
// power of a negative base.
#ifndef EXT_TUQ_MATH_POW_FAST_HPP
#define EXT_TUQ_MATH_POW_FAST_HPP

#include <type_traits>

#include "math/dd.hpp"
#include "math/exp_dd.hpp"
#include "math/log_dd.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math::detail {

template <class V>
EXT_TUQ_LANES_INLINE simd::MaskOf<V> pow_fast_of(V ax, V y, bool negative,
                                                          V &out) noexcept {
    const LogFastOf<V> lf = log_fast_of(ax);
    const V yh = y * lf.hi;
    const auto in_range = simd::lane_and(yh < 700.0, yh > -700.0);
    if constexpr (std::is_same_v<V, double>) {
        if (!in_range) return false;
    }
    Pair<V> e = two_prod(y, lf.hi);
    e = fast_two_sum(e.hi, e.lo + y * lf.lo);
    const V ay = simd::select(y < 0.0, -y, y);
    const V margin = (ay * lf.err + 0x1p-66) + simd::select(yh < 0.0, -yh, yh) * 0x1p-100;
    return simd::lane_and(exp_fast_of(e.hi, e.lo, margin, negative, out), in_range);
}

}  // namespace ext_tuq::math::detail

#endif
