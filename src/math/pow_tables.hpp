// Tables and constants of pow's first pass (pow_fast.hpp), written by
// src/math/gen/pow_tables.py. Do not edit by hand.
#ifndef EXT_TUQ_MATH_POW_TABLES_HPP
#define EXT_TUQ_MATH_POW_TABLES_HPP

namespace ext_tuq::math::detail {

// log: for z in the i-th of 512 intervals of [0x1.6p-1, 0x1.6p0), invc
// close to 1/z with 10 significant bits (1 for the two intervals around 1),
// -log(invc) = logc_hi + logc_lo with logc_hi a multiple of 2^-42;
// |z invc - 1| < 0.00195313 over every interval.
extern const double POW_LOG_INVC[512];
extern const double POW_LOG_LOGC_HI[512];
extern const double POW_LOG_LOGC_LO[512];

// 2^(j/512) = hi + lo, hi with 26 significant bits; full: the value rounded.
extern const double POW_EXP_HI[512];
extern const double POW_EXP_LO[512];
extern const double POW_EXP_FULL[512];

// ln 2 = POW_LN2_HI + POW_LN2_LO, the high part a multiple of 2^-42.
inline constexpr double POW_LN2_HI = 0x1.62e42fefa3800p-1;
inline constexpr double POW_LN2_LO = 0x1.ef35793c76730p-45;
// ln 2/512 = POW_LN2_512_HI + POW_LN2_512_LO, the high part of 34 bits.
inline constexpr double POW_LN2_512_HI = 0x1.62e42fef80000p-10;
inline constexpr double POW_LN2_512_LO = 0x1.1cf79abc9e3b4p-45;
inline constexpr double POW_INV_LN2_512 = 0x1.71547652b82fep+9;

}  // namespace ext_tuq::math::detail

#endif
