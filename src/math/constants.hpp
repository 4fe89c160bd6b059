// Constants of the portable elementary functions, written by
// src/math/gen/tables.py. Do not edit by hand.
#ifndef EXT_TUQ_MATH_CONSTANTS_HPP
#define EXT_TUQ_MATH_CONSTANTS_HPP

namespace ext_tuq::math::detail {

inline constexpr double LN2_HI = 0x1.62e42fefa3800p-1;  // 0.6931471805598903
inline constexpr double LN2_LO = 0x1.ef35793c76730p-45;  // 5.497923018708371e-14
inline constexpr double LN2_128_HI = 0x1.62e42fef80000p-8;  // 0.005415212347998022
inline constexpr double LN2_128_LO = 0x1.1cf79abc9e3b4p-43;  // 1.2655086083325438e-13
inline constexpr double INV_LN2_128 = 0x1.71547652b82fep+7;  // 184.6649652337873
// log1p(r) = r + r^2 Q(r) on |r| <= 2^-9: error of Q below 2^-51.8
inline constexpr double LOG_Q2 = -0x1.0000000000000p-1;  // -0.5
inline constexpr double LOG_Q3 = 0x1.555555555279ep-2;  // 0.33333333333268367
inline constexpr double LOG_Q4 = -0x1.fffffffffb000p-3;  // -0.24999999999943157
inline constexpr double LOG_Q5 = 0x1.9999f507623c2p-3;  // 0.20000068119796138
inline constexpr double LOG_Q6 = -0x1.5555a55565556p-3;  // -0.16666726271493343
inline constexpr double PI_256_1 = 0x1.921fb54400000p-7;  // 0.012271846302610356
inline constexpr double PI_256_2 = 0x1.0b4611a600000p-41;  // 4.747734770549973e-13
inline constexpr double PI_256_3 = 0x1.3198a2e000000p-76;  // 1.5798955068055988e-23
inline constexpr double PI_256_4 = 0x1.b839a252049c1p-111;  // 6.623771609663203e-34
inline constexpr double PI_256_W1 = 0x1.921fb40000000p-7;  // 0.01227184571325779
inline constexpr double PI_256_W2 = 0x1.4442d00000000p-31;  // 5.898272981141872e-10
inline constexpr double PI_256_W3 = 0x1.8469880000000p-55;  // 4.211173851529504e-17
inline constexpr double PI_256_W4 = 0x1.8cc51701b839ap-79;  // 2.5640652678699222e-24
inline constexpr double PI_256_N1 = 0x1.921fb54440000p-7;  // 0.012271846303065104
inline constexpr double PI_256_N2 = 0x1.68c234c4c0000p-46;  // 2.0026126184249655e-14
inline constexpr double PI_256_N3 = 0x1.98a2e03707345p-84;  // 8.252343021083928e-26
inline constexpr double PI_256_HI = 0x1.921fb54442d18p-7;  // 0.01227184630308513
inline constexpr double PI_256_LO = 0x1.1a62633145c07p-61;  // 4.783776559169348e-19
inline constexpr double INV_PI_256 = 0x1.45f306dc9c883p+6;  // 81.48733086305042
inline constexpr double PI_2_HI = 0x1.921fb54442d18p+0;  // 1.5707963267948966
inline constexpr double PI_2_LO = 0x1.1a62633145c07p-54;  // 6.123233995736766e-17
inline constexpr double PI_HI = 0x1.921fb54442d18p+1;  // 3.141592653589793
inline constexpr double PI_LO = 0x1.1a62633145c07p-53;  // 1.2246467991473532e-16
// R(w) fitted on [0, 1/4] with degree 16, max error 2.76e-22
inline constexpr double ASIN_C0_HI = 0x1.5555555555555p-3;  // 0.16666666666666666
inline constexpr double ASIN_C0_LO = 0x1.555755a2abed6p-57;  // 9.252070421726478e-18
inline constexpr double ASIN_C1_HI = 0x1.3333333333333p-4;  // 0.075
inline constexpr double ASIN_C1_LO = 0x1.515624f7aa431p-59;  // 2.2858810491872277e-18
inline constexpr double ASIN_C2_HI = 0x1.6db6db6db6dd2p-5;  // 0.04464285714285733
inline constexpr double ASIN_C2_LO = -0x1.94f7e77755b35p-61;  // -6.860431135316585e-19
inline constexpr double ASIN_C3_HI = 0x1.f1c71c71c51c8p-6;  // 0.030381944444416026
inline constexpr double ASIN_C3_LO = 0x1.26308f54697b2p-61;  // 4.983767153275487e-19
inline constexpr double ASIN_C4_HI = 0x1.6e8ba2e959486p-6;  // 0.02237215909317005
inline constexpr double ASIN_C4_LO = 0x1.2716b50c6a186p-60;  // 9.997994053234476e-19
inline constexpr double ASIN_C5 = 0x1.1c4ec4ce5edf7p-6;  // 0.017352764314166404
inline constexpr double ASIN_C6 = 0x1.c999a102d9adep-7;  // 0.013964847201078209
inline constexpr double ASIN_C7 = 0x1.7a86e4c02a39dp-7;  // 0.011551725096369309
inline constexpr double ASIN_C8 = 0x1.3fe85421a1741p-7;  // 0.00976280315377276
inline constexpr double ASIN_C9 = 0x1.127bcc5d7b15ep-7;  // 0.008376574313807946
inline constexpr double ASIN_C10 = 0x1.e6ee29c5a2410p-8;  // 0.007429967115634831
inline constexpr double ASIN_C11 = 0x1.75d0fe427ea3ap-8;  // 0.005703985285885832
inline constexpr double ASIN_C12 = 0x1.2d74c86c45ea9p-7;  // 0.009199712622417993
inline constexpr double ASIN_C13 = -0x1.a650d4cec58ccp-8;  // -0.006444026904111232
inline constexpr double ASIN_C14 = 0x1.0208dc5976d84p-5;  // 0.031498365755136454
inline constexpr double ASIN_C15 = -0x1.1ff0ce3d8bce9p-5;  // -0.03514900475817646
inline constexpr double ASIN_C16 = 0x1.13ea2abace3cfp-5;  // 0.03368099542280555

}  // namespace ext_tuq::math::detail

#endif
