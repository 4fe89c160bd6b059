// The temperature part of the buried-pipe heat losses, from the
// selector-only factors (pair_factors, twin_factors or factor_cache.hpp).
#ifndef EXT_TUQ_GROUND_PIPE_LOSS_HPP
#define EXT_TUQ_GROUND_PIPE_LOSS_HPP

#include "ground/ground.hpp"
#include "ground/tables.hpp"

namespace ext_tuq::ground {

// Heat losses from the factors and the three temperatures (degC):
// X = (T1 - T2) Fm, q1 = (T1 - Tg) Fs + X, q2 = (T2 - Tg) Fs - X.
// V is double (the export) or a vector of doubles (simd/vec.hpp), one
// selector pair's factors per lane; passed by reference, so that no vector
// crosses a call by value between code built for different instruction sets.
template <class V>
inline void pair_loss_of(const V &Fs, const V &Fm, const V &T1, const V &T2, const V &Tg, V &q1,
                         V &q2) noexcept {
    const V X = (T1 - T2) * Fm;
    q1 = (T1 - Tg) * Fs + X;
    q2 = (T2 - Tg) * Fs - X;
}

inline PairLoss pair_loss(const PairFactors &f, double T1, double T2, double Tg) noexcept {
    PairLoss q;
    pair_loss_of(f.Fs, f.Fm, T1, T2, Tg, q.q1, q.q2);
    return q;
}

// The two heat flows from the factors and the three temperatures (degC).
// The driving terms keep their factors 0.5 and 2 as separate
// multiplications; the flows multiply 1/R by the driving term.
template <class V>
inline void twin_loss_of(const V &inv_Rs, const V &inv_Ra, const V &T1, const V &T2, const V &Tg,
                         V &q1, V &q2) noexcept {
    const V Ws = ((((T2 + T1) * 0.5 - Tg) * 2.0) * PI) * LAMBDA_I;
    const V qs = inv_Rs * Ws;
    const V Wa = ((((T1 - T2) * 0.5) * 2.0) * PI) * LAMBDA_I;
    const V qa = inv_Ra * Wa;
    q1 = qa + qs;
    q2 = qs - qa;
}

inline TwinLoss twin_loss(const TwinFactors &f, double T1, double T2, double Tg) noexcept {
    TwinLoss q;
    twin_loss_of(f.inv_Rs, f.inv_Ra, T1, T2, Tg, q.q1, q.q2);
    return q;
}

}  // namespace ext_tuq::ground

#endif
