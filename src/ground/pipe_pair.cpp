// Heat loss of a pair of single pre-insulated pipes in one trench.
//
// Method: each pipe is a line source in its insulation (conductivity
// lambda_i, from the service pipe Dp to the casing Dc) and in a semi-infinite
// ground (lambda_g) whose surface is an isotherm at Tg, taken into account by
// a mirror image at 2H. With the pipe axes E = Dc + s apart,
//
//   Ri = ln(Dc / Dp) / (2 pi lambda_i)          insulation
//   Rg = ln(4H / Dc) / (2 pi lambda_g)          ground to the surface
//   R  = Rg + Ri                                one pipe in total
//   Rm = ln((2H / E)^2 + 1) / (4 pi lambda_g)   mutual (one pipe on the other)
//
// and the two losses solve T1 - Tg = R q1 + Rm q2, T2 - Tg = Rm q1 + R q2:
//
//   N = R^2 - Rm^2,  Fm = Rm / N,  Fs = R / N - Fm,
//   q1 = (T1 - Tg) Fs + (T1 - T2) Fm,  q2 = (T2 - Tg) Fs - (T1 - T2) Fm.
//
// Order of operations fixes the last bits: each 1 / (2 pi lambda) is formed on
// its own (pi times 2, times lambda, reciprocal) and multiplied by its
// logarithm; a square is one multiplication. Fs and Fm depend on the
// selectors only (factor_cache.hpp keeps them); pair_loss (pipe_loss.hpp)
// applies the temperatures.
//
// Valid selectors: size 0 .. 16, series 1 .. 4. For those, every logarithm's
// argument is positive and R exceeds Rm by more than 1 m K/W.
#include "ground/ground.hpp"
#include "ground/tables.hpp"
#include "math/math.hpp"

namespace ext_tuq::ground {

PairFactors pair_factors(std::int32_t size, std::int32_t series) noexcept {
    const double Dp = SERVICE_PIPE_DIAMETER[size];
    const double Dc = PAIR_CASING_DIAMETER[casing_index(series, size)];
    const double s = PAIR_CLEAR_DISTANCE(size);
    const double E = Dc + s;

    const double Ri = math::log(Dc / Dp) * (1 / ((PI * 2) * LAMBDA_I));
    const double Rg = math::log(FOUR_H / Dc) * (1 / ((PI * 2) * LAMBDA_G));
    const double R = Rg + Ri;
    const double a = TWO_H / E;
    const double Rm = math::log(a * a + 1) * (1 / ((PI * 4) * LAMBDA_G));

    const double N = R * R - Rm * Rm;
    const double Fm = Rm / N;
    const double Fs = R / N - Fm;
    return {Fs, Fm};
}

}  // namespace ext_tuq::ground
