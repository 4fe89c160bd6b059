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
#include "math/math.hpp"

namespace ext_tuq::ground {

namespace borehole_detail {
constexpr double PI = 3.141592653589793;
constexpr double square(double x) noexcept { return x * x; }
}  // namespace borehole_detail

inline BoreholeResult borehole(const BoreholeInput &in) noexcept {
    using borehole_detail::PI;
    using borehole_detail::square;
    using math::log;
    const double L_self = log(square(in.Db) / (square(in.Db) - square(in.E)));
    const double sigma = (in.lambda_f - in.lambda_g) / (in.lambda_g + in.lambda_f);
    const double I_self = L_self * sigma;
    const double kf = 1 / ((PI * 2) * in.lambda_f);
    const double R_wall = log(in.Dp / in.Di) * (1 / ((PI * 2) * in.lambda_p));
    const double R_film = 1 / ((PI * in.Di) * in.h);
    const double R11 = (R_wall + R_film) + (log(in.Db / in.Dp) + I_self) * kf;
    const double L_mut = log(square(in.Db) / (square(in.Db) + square(in.E)));
    const double I_mut = L_mut * sigma;
    const double R12 = (log(in.Db / (in.E * 2)) + I_mut) * kf;
    const double Delta = R11 * R11 - square(R12);
    const double A = (R11 - R12) / Delta;
    const double B = R12 / Delta;
    const double coupling = (in.T2 - in.T1) * B;
    const double q1 = (in.Tb - in.T1) * A + coupling;
    const double q2 = (in.Tb - in.T2) * A - coupling;
    return {q1, q2, R11, R12};
}

}  // namespace ext_tuq::ground

#endif
