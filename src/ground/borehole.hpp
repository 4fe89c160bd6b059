// Borehole heat exchanger with one U-pipe: resistances and leg heat flows.
//
// Method: line-source approximation for two legs placed symmetrically, E
// apart, in a grouted borehole of diameter Db, with one image source per leg
// for the contrast sigma = (lambda_f - lambda_g)/(lambda_g + lambda_f) between
// filling and ground:
//
//   R11 = ln(Dp/Di)/(2 pi lambda_p) + 1/(pi Di h)
//         + [ln(Db/Dp) + sigma ln(Db^2/(Db^2 - E^2))] / (2 pi lambda_f)
//   R12 = [ln(Db/(2E)) + sigma ln(Db^2/(Db^2 + E^2))] / (2 pi lambda_f)
//
// The two flows invert Tb - T1 = R11 q1 + R12 q2, Tb - T2 = R12 q1 + R11 q2
// through the delta-network conductances A = (R11 - R12)/Delta and
// B = R12/Delta, Delta = R11^2 - R12^2:
//
//   q1 = (Tb - T1) A + (T2 - T1) B,  q2 = (Tb - T2) A - (T2 - T1) B.
//
// (T2 - T1) B is formed once: exchanging T1 and T2 exchanges q1 and q2 bit
// for bit. Meaningful for positive conductivities and h, 0 < Di < Dp,
// Dp <= E and E + Dp <= Db; nothing is checked.
#ifndef EXT_TUQ_GROUND_BOREHOLE_HPP
#define EXT_TUQ_GROUND_BOREHOLE_HPP

#include "ground/ground.hpp"
#include "math/lanes.hpp"

namespace ext_tuq::ground {

namespace borehole_detail {
constexpr double PI = 3.141592653589793;
template <class V>
constexpr V square(V x) noexcept {
    return x * x;
}
}  // namespace borehole_detail

// The physics over V = double (the export) or lanes of doubles
// (simd/vec.hpp, with the library's own logarithm only): `In` is
// BoreholeInput or BoreholeInputOf<V>, one row per lane; the logarithm
// is math::log_of.
template <class V>
struct BoreholeInputOf {
    V Tb, T1, T2, lambda_p, lambda_f, lambda_g, Di, Dp, Db, E, h;
};
template <class V>
struct BoreholeResultOf {
    V q1, q2, R11, R12;
};

template <class V, class In>
inline BoreholeResultOf<V> borehole_of(const In &in) noexcept {
    using borehole_detail::PI;
    using borehole_detail::square;
    using math::log_of;
    const V L_self = log_of(square(in.Db) / (square(in.Db) - square(in.E)));
    const V sigma = (in.lambda_f - in.lambda_g) / (in.lambda_g + in.lambda_f);
    const V I_self = L_self * sigma;
    const V kf = 1 / ((PI * 2) * in.lambda_f);
    const V R_wall = log_of(in.Dp / in.Di) * (1 / ((PI * 2) * in.lambda_p));
    const V R_film = 1 / ((PI * in.Di) * in.h);
    const V R11 = (R_wall + R_film) + (log_of(in.Db / in.Dp) + I_self) * kf;
    const V L_mut = log_of(square(in.Db) / (square(in.Db) + square(in.E)));
    const V I_mut = L_mut * sigma;
    const V R12 = (log_of(in.Db / (in.E * 2)) + I_mut) * kf;
    const V Delta = R11 * R11 - square(R12);
    const V A = (R11 - R12) / Delta;
    const V B = R12 / Delta;
    const V coupling = (in.T2 - in.T1) * B;
    const V q1 = (in.Tb - in.T1) * A + coupling;
    const V q2 = (in.Tb - in.T2) * A - coupling;
    return {q1, q2, R11, R12};
}

inline BoreholeResult borehole(const BoreholeInput &in) noexcept {
    const BoreholeResultOf<double> r = borehole_of<double>(in);
    return {r.q1, r.q2, r.R11, r.R12};
}

}  // namespace ext_tuq::ground

#endif
