// The elementary functions of the physics: ext_tuq::math::log, pow, sin,
// cos, tan, acos and fmod, and sincostan (sin, cos and tan of one angle).
//
// EXT_TUQ_MATH=portable (EXT_TUQ_MATH_PORTABLE defined): the library's own
// (portable.hpp), the same bits on every machine. EXT_TUQ_MATH=system: the
// C library's, called exactly as std::log etc. would be.
#ifndef EXT_TUQ_MATH_MATH_HPP
#define EXT_TUQ_MATH_MATH_HPP

#include "math/portable.hpp"

#ifdef EXT_TUQ_MATH_PORTABLE

namespace ext_tuq::math {
using portable::acos;
using portable::cos;
using portable::fmod;
using portable::log;
using portable::pow;
using portable::sin;
using portable::sincostan;
using portable::tan;
}  // namespace ext_tuq::math

#else

#include <cmath>

namespace ext_tuq::math {
inline double log(double x) noexcept { return std::log(x); }
inline double pow(double x, double y) noexcept { return std::pow(x, y); }
inline double sin(double x) noexcept { return std::sin(x); }
inline double cos(double x) noexcept { return std::cos(x); }
inline double tan(double x) noexcept { return std::tan(x); }
inline void sincostan(double x, double &sin, double &cos, double &tan) noexcept {
    sin = std::sin(x);
    cos = std::cos(x);
    tan = std::tan(x);
}
inline double acos(double x) noexcept { return std::acos(x); }
inline double fmod(double x, double y) noexcept { return std::fmod(x, y); }
}  // namespace ext_tuq::math

#endif

#endif
