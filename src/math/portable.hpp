// The portable elementary functions: the same bits on every IEEE-754
// double machine, whatever the compiler, processor or C library.
//
// Each is correctly rounded (round to nearest even) on every argument: a
// fast pass, a double-double pass where the fast one cannot tell the
// rounding, and a last pass in 320-bit fixed point where neither can
// (last.hpp); special cases follow C's Annex F. Built only from double +,
// -, *, /, sqrt and integer operations.
#ifndef EXT_TUQ_MATH_PORTABLE_HPP
#define EXT_TUQ_MATH_PORTABLE_HPP

namespace ext_tuq::math::portable {

double log(double x) noexcept;
double pow(double x, double y) noexcept;
double sin(double x) noexcept;
double cos(double x) noexcept;
double tan(double x) noexcept;
double acos(double x) noexcept;

// sin, cos and tan of one angle (one reduction for the three), each as the
// function of its name gives it.
void sincostan(double x, double &sin, double &cos, double &tan) noexcept;
double fmod(double x, double y) noexcept;

}  // namespace ext_tuq::math::portable

#endif
