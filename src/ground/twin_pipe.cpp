// Heat loss of a buried twin pipe: two service pipes in one casing.
//
// Method: first-order multipole solution of the twin-pipe cross-section, split
// into a symmetric part (both pipes at the mean temperature) and an
// antisymmetric part (plus and minus half the difference). Pipes of radius rp
// lie e = (Dp + g)/2 either side of the casing axis; the casing of radius rc
// sits at depth H in ground of conductivity lambda_g. sigma is the contrast
// (lambda_i - lambda_g)/(lambda_i + lambda_g), kg = 2 lambda_i / lambda_g.
//
//   gamma = 2 (1 - sigma^2) / (1 - (rc / 2H)^2 sigma)
//   M = rc^4 - e^4,  u = rp / (2e)
//   Sg = kg ln(2H / rc)                 Sp = ln(rc^2 / (2 e rp))
//   Sc = sigma ln(rc^4 / M)
//   Rs = Sg + Sp + Sc - Ns / Ds
//   Ra = ln(2e / rp) + sigma ln((e^2 + rc^2)/(rc^2 - e^2)) - Na / Da
//        - gamma (e / 2H)^2
//   qs = 2 pi lambda_i ((T1 + T2)/2 - Tg) / Rs,  qa = 2 pi lambda_i (T1 - T2)/2 / Ra
//   q1 = qs + qa,  q2 = qs - qa
//
// with Ns, Ds, Na, Da the multipole corrections below. Every expression keeps
// the grouping shown in the code; a square is one multiplication, cubes and
// fourth powers one call of pow each; the flows multiply 1/R by the driving
// term.
//
// Valid selectors: size 0 .. 16, series 3 or 4, and the pair must fit inside
// the casing (e + rp < rc). With the tabulated gap the pipes are wider than
// the casing at sizes 14 .. 16 in series 3 and 15 .. 16 in series 4: those
// geometries cannot exist (the formulas would report a negative loss from hot
// pipes), so they are rejected like an out-of-table selector.
#include "ground/ground.hpp"
#include "ground/tables.hpp"
#include "math/math.hpp"

namespace ext_tuq::ground {

TwinFactors twin_factors(std::int32_t size, std::int32_t series) noexcept {
    using math::log;
    using math::pow;
    const TwinGeometry geo = twin_geometry(size, series);
    const double rp = geo.rp;
    const double e = geo.e;
    const double rc = geo.rc;

    // Common coefficients.
    const double d = rc / TWO_H;
    const double gamma = ((1 - SIGMA * SIGMA) * 2) / (1 - (d * d) * SIGMA);
    const double rc2 = rc * rc;
    const double rc4 = pow(rc, 4);
    const double e2 = e * e;
    const double e4 = pow(e, 4);
    const double M = rc4 - e4;
    const double u = (rp / e) * 0.5;

    // Symmetric part.
    const double Sg = log(TWO_H / rc) * KG;
    const double Sp = log(rc2 / ((e * 2) * rp));
    const double Sc = log(rc4 / M) * SIGMA;
    const double ns = u - (pow(e, 3) * (rp * TWO_SIGMA)) / M;
    const double Ns = ns * ns;
    const double ds = (((e * 2) * rp) * rc2) / M;
    const double Ds = (u * u + 1) + (ds * ds) * SIGMA;
    const double Rs = ((Sg + Sp) + Sc) - Ns / Ds;

    // Antisymmetric part. The ground-surface terms divide by H twice and by
    // the constant 2H before squaring, as written.
    const double na = (u - ((((gamma * e) * rp) * 0.25) / H) / H) + (((rp * TWO_SIGMA) * rc2) * e) / M;
    const double Na = na * na;
    const double Da = ((1 - u * u) - ((gamma * rp) * 0.5) / H) +
                      ((((rp * rp) * TWO_SIGMA) * rc2) * (e4 + rc4)) / (M * M);
    const double f = e / TWO_H;
    const double Ra = ((log((e * 2) / rp) + log((e2 + rc2) / (rc2 - e2)) * SIGMA) - Na / Da) -
                      (f * f) * gamma;

    return {1 / Rs, 1 / Ra, Sg, Sp, Sc};
}

}  // namespace ext_tuq::ground
