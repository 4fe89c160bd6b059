// The portable elementary functions over lanes of doubles (simd/vec.hpp):
// every lane is the double function's result, bit for bit.
//
// Method: the double function's first pass (log_fast_of, ...) in lanes, the
// same operations in the same order; its rounding test becomes a mask. A
// lane whose test fails, or whose argument is special (zero, negative,
// subnormal, infinite, NaN), takes the double function, which repeats the
// first pass on it and decides. For the library's own functions only
// (EXT_TUQ_MATH=portable); the platform's have no lane form with their
// bits.
#ifndef EXT_TUQ_MATH_LANES_HPP
#define EXT_TUQ_MATH_LANES_HPP

#include <type_traits>

#include "math/log_dd.hpp"
#include "math/math.hpp"
#include "math/portable.hpp"
#include "simd/vec.hpp"

namespace ext_tuq::math {

// Where `sure` is false, lane i of r becomes f(x[i]).
template <class V, class M, class F>
inline V fill_lanes(V r, M sure, const V &x, F f) noexcept {
    if (!simd::all(sure)) {
        for (int i = 0; i < simd::lanes<V>; ++i) {
            if (!sure[i]) r[i] = f(x[i]);
        }
    }
    return r;
}

// log over lanes: log.cpp's first pass and test for normal positive x.
template <class V>
inline V log_lanes(const V &x) noexcept {
    const auto normal = (x >= 0x1p-1022) & (x <= 0x1.fffffffffffffp1023);
    const detail::LogFastOf<V> b = detail::log_fast_of(x);
    const V u = b.hi + (b.lo + b.err);
    const V v = b.hi + (b.lo - b.err);
    return fill_lanes(u, (u == v) & normal, x, [](double a) { return portable::log(a); });
}

// math::log for double (the build's choice) or lanes (portable only).
template <class V>
inline V log_of(const V &x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return math::log(x);
    } else {
        return log_lanes(x);
    }
}

}  // namespace ext_tuq::math

#endif
