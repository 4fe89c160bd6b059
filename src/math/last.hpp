// The last pass of the portable elementary functions (last.cpp): taken only
// where the double-double evaluation cannot tell which way its result
// rounds. Each evaluates in the fixed point of fixed.hpp to about 2^-240
// absolute, beyond the closest any exact value of these functions on a
// double comes to a midpoint between two doubles, and rounds once; pow
// also settles the exact midpoints (x^y with 54 significant bits) exactly.
#ifndef EXT_TUQ_MATH_LAST_HPP
#define EXT_TUQ_MATH_LAST_HPP

namespace ext_tuq::math::detail {

// x > 0 finite (subnormal allowed).
double log_last(double x) noexcept;
// |x|^y for ax = |x| > 0 finite, y finite nonzero, |y log ax| < 746;
// negative: the result's sign (odd y, negative x).
double pow_last(double ax, double y, bool negative) noexcept;
// x finite, |x| >= 2^-27.
double sin_last(double x) noexcept;
double cos_last(double x) noexcept;
double tan_last(double x) noexcept;
// |x| < 1.
double acos_last(double x) noexcept;

}  // namespace ext_tuq::math::detail

#endif
