// The temperature part of the buried-pipe heat losses, from the
// selector-only factors (pair_factors, twin_factors or factor_cache.hpp).
#ifndef EXT_TUQ_GROUND_PIPE_LOSS_HPP
#define EXT_TUQ_GROUND_PIPE_LOSS_HPP

#include "ground/ground.hpp"
#include "ground/tables.hpp"

namespace ext_tuq::ground {

// Heat losses from the factors and the three temperatures (degC):
// X = (T1 - T2) Fm, q1 = (T1 - Tg) Fs + X, q2 = (T2 - Tg) Fs - X.
inline PairLoss pair_loss(const PairFactors &f, double T1, double T2, double Tg) noexcept {
    const double X = (T1 - T2) * f.Fm;
    const double q1 = (T1 - Tg) * f.Fs + X;
    const double q2 = (T2 - Tg) * f.Fs - X;
    return {q1, q2};
}

// The two heat flows from the factors and the three temperatures (degC).
// The driving terms keep their factors 0.5 and 2 as separate
// multiplications; the flows multiply 1/R by the driving term.
inline TwinLoss twin_loss(const TwinFactors &f, double T1, double T2, double Tg) noexcept {
    const double Ws = ((((T2 + T1) * 0.5 - Tg) * 2) * PI) * LAMBDA_I;
    const double qs = f.inv_Rs * Ws;
    const double Wa = ((((T1 - T2) * 0.5) * 2) * PI) * LAMBDA_I;
    const double qa = f.inv_Ra * Wa;
    return {qa + qs, qs - qa};
}

}  // namespace ext_tuq::ground

#endif
