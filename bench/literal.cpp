// Literal baselines: every formula evaluated on every call, in the grouping
// the library uses, with its own copy of the tables. Nothing is cached and
// nothing is vectorised; the generator is stepped one draw at a time.
#include "literal.hpp"

#include <cstdlib>

#include "math/math.hpp"

namespace ext_tuq::bench::literal {

namespace {

using ext_tuq::math::log;
using ext_tuq::math::pow;

constexpr double PI = 3.141592653589793;
constexpr double LAMBDA_I = 0.027;
constexpr double LAMBDA_G = 1.6;
constexpr double H = 0.6096;
constexpr double TWO_H = 2 * 0.6096;
constexpr double FOUR_H = 4 * 0.6096;
// Negative, about -0.967, because 0.027 is smaller than 1.6. Each term multiplied by SIGMA or
// TWO_SIGMA therefore works against the sign its formula shows.
constexpr double SIGMA = (0.027 - 1.6) / (0.027 + 1.6);
constexpr double TWO_SIGMA = 2 * SIGMA;
constexpr double KG = 2 * 0.027 / 1.6;

const double DP[17] = {0.0213, 0.0269, 0.0337, 0.0424, 0.0483, 0.0603, 0.0761, 0.0889, 0.1143,
                       0.1397, 0.1683, 0.2191, 0.273,  0.3239, 0.4064, 0.508,  0.61};
// Rows for series 4, 3, 2, 1.
const double PAIR_DC[68] = {
    0.116, 0.131, 0.131, 0.146, 0.146, 0.166, 0.186, 0.208, 0.2584, 0.2888, 0.3248, 0.4126,
    0.5176, 0.5776, 0.735, 0.829, 0.93,
    0.116, 0.131, 0.131, 0.146, 0.146, 0.166, 0.186, 0.208, 0.2584, 0.2888, 0.3248, 0.4126,
    0.4656, 0.5176, 0.651, 0.735, 0.829,
    0.116, 0.116, 0.116, 0.131, 0.131, 0.146, 0.166, 0.186, 0.232, 0.2578, 0.2888, 0.3662,
    0.4656, 0.5176, 0.651, 0.735, 0.829,
    0.096, 0.096, 0.096, 0.116, 0.116, 0.131, 0.146, 0.166, 0.208, 0.233, 0.2584, 0.3248,
    0.4126, 0.464, 0.5776, 0.651, 0.735};
// Rows for series 4, 3.
const double TWIN_DC[34] = {0.16, 0.16, 0.18, 0.2,  0.2,  0.25, 0.28, 0.315, 0.4,
                            0.5,  0.56, 0.71, 0.9,  0.9,  0.9,  0.9,  0.9,
                            0.125, 0.125, 0.14, 0.18, 0.18, 0.2, 0.25, 0.28, 0.315,
                            0.4,  0.45, 0.56, 0.71, 0.71, 0.71, 0.71, 0.71};

// Truncates toward zero after checking the range, since casting a double that does not fit is
// undefined. NaN fails both comparisons and becomes INT32_MIN, as do values out of range. Callers
// see a negative count, which runs no trials.
std::int32_t to_count(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
    return INT32_MIN;
}

// Multiplies the state by 48271 modulo 2147483647 without leaving 32 bits, by splitting x into
// 44488 * hi + lo. From 123456789, hi is 2775 and lo is 2589, so t is 115541394 and the draw about
// 0.0538. The state must stay within 1 .. 2147483646: from 0 it would move to 2147483647 and
// return 1.0 from then on.
double draw_uniform() {
    const std::int32_t x = state;
    const std::int32_t hi = x / 44488;
    const std::int32_t lo = x - hi * 44488;
    std::int32_t t = 48271 * lo - 3399 * hi;
    if (t <= 0) t += 2147483647;
    state = t;
    return static_cast<double>(t) / 2147483647.0;
}

// rand reduced to 0 .. 32767 as the library does on this runtime.
int rand15() {
    // Widened before adding 1, because RAND_MAX may equal INT_MAX. With a range of 2^31 the
    // divisor below is 65536, which keeps the top 15 bits.
    constexpr unsigned long long range = static_cast<unsigned long long>(RAND_MAX) + 1;
    if constexpr (range == 32768) {
        return std::rand();
    } else {
        return static_cast<int>(static_cast<unsigned long long>(std::rand()) / (range / 32768));
    }
}

// Counts the trials with p >= d. The caller supplies the first d, and a new one is drawn after
// every trial, the last included, so m trials advance the generator m times and the final draw is
// discarded. Skipping that draw would shift every later result. A NaN p counts nothing.
std::int32_t count(std::int32_t m, double p, double d) {
    std::int32_t c = 0;
    for (std::int32_t i = 0; i < m; ++i) {
        if (p >= d) ++c;
        d = draw_uniform();
    }
    return c;
}

}  // namespace

std::int32_t state = 123456789;

// Solves two coupled equations, T1 - Tg = R * q1 + Rm * q2 and its mirror image, in closed form.
// With R = 2, Rm = 1 and temperatures 80, 40 and 10, Fm and Fs are both 1/3 and the outputs are
// 36.67 and -3.33. R and Rm must differ, or N is zero.
void MPUK_(void *, void *, const double *in, const std::int32_t *, double *out, std::int32_t *) {
    const std::int32_t size = to_count(in[0]);
    const std::int32_t series = to_count(in[1]);
    const double T1 = in[2], T2 = in[3], Tg = in[4];
    const double Dp = DP[size];
    // Rows run from series 4 down to 1, so series 3 with size 5 reads entry 22, which is 0.166.
    // Nothing checks the selectors here: size must be 0 to 16 and series 1 to 4.
    const double Dc = PAIR_DC[(4 - series) * 17 + size];
    const double s = size < 7 ? 0.2 : size < 13 ? 0.25 : 0.3;
    const double E = Dc + s;
    const double Ri = log(Dc / Dp) * (1 / ((PI * 2) * LAMBDA_I));
    const double Rg = log(FOUR_H / Dc) * (1 / ((PI * 2) * LAMBDA_G));
    const double R = Rg + Ri;
    const double Rm = log(pow(TWO_H / E, 2) + 1) * (1 / ((PI * 4) * LAMBDA_G));
    const double N = pow(R, 2) - pow(Rm, 2);
    const double Fm = Rm / N;
    const double Fs = R / N - Fm;
    const double X = (T1 - T2) * Fm;
    out[0] = (T1 - Tg) * Fs + X;
    out[1] = (T2 - Tg) * Fs - X;
}

// Splits the problem into a symmetric part, driven by the mean of T1 and T2 above Tg, and an
// antisymmetric part, driven by half their difference. For 80, 40 and 10 these are 50 and 20. Each
// part has its own resistance, and the two flows are recombined at the end.
void MPUK(void *, void *, const double *in, const std::int32_t *, double *out, std::int32_t *) {
    const std::int32_t size = to_count(in[0]);
    const std::int32_t series = to_count(in[1]);
    const double T1 = in[2], T2 = in[3], Tg = in[4];
    const double Dp = DP[size];
    const double rp = Dp * 0.5;
    const double g = size < 2 ? 0.015 : size < 5 ? 0.019 : size < 7 ? 0.02 : size < 9 ? 0.025
                     : size < 10 ? 0.03 : size < 11 ? 0.04 : 0.045;
    // Half the distance between the pipe centres: size 0 gives (0.0213 + 0.015) / 2 = 0.01815.
    const double e = (Dp + g) * 0.5;
    // This table has rows for series 4 and 3 only, so series 3 with size 0 reads entry 17, 0.125,
    // and rc is 0.0625.
    const double rc = TWIN_DC[(4 - series) * 17 + size] * 0.5;

    const double gamma = ((1 - pow(SIGMA, 2)) * 2) / (1 - pow(rc / TWO_H, 2) * SIGMA);
    // Must be positive, so e has to stay below rc. M is a divisor in several terms and sits inside
    // a logarithm.
    const double M = pow(rc, 4) - pow(e, 4);
    const double u = (rp / e) * 0.5;

    const double Sg = log(TWO_H / rc) * KG;
    const double Sp = log(pow(rc, 2) / ((e * 2) * rp));
    const double Sc = log(pow(rc, 4) / M) * SIGMA;
    const double Ns = pow(u - (pow(e, 3) * (rp * TWO_SIGMA)) / M, 2);
    const double Ds = (pow(u, 2) + 1) + pow((((e * 2) * rp) * pow(rc, 2)) / M, 2) * SIGMA;
    const double Rs = ((Sg + Sp) + Sc) - Ns / Ds;
    const double Ws = ((((T2 + T1) * 0.5 - Tg) * 2) * PI) * LAMBDA_I;
    const double qs = (1 / Rs) * Ws;

    const double Na = pow((u - ((((gamma * e) * rp) * 0.25) / H) / H) +
                              (((rp * TWO_SIGMA) * pow(rc, 2)) * e) / M,
                          2);
    const double Da = ((1 - pow(u, 2)) - ((gamma * rp) * 0.5) / H) +
                      (((pow(rp, 2) * TWO_SIGMA) * pow(rc, 2)) * (pow(e, 4) + pow(rc, 4))) /
                          pow(M, 2);
    const double Ra = ((log((e * 2) / rp) +
                        log((pow(e, 2) + pow(rc, 2)) / (pow(rc, 2) - pow(e, 2))) * SIGMA) -
                       Na / Da) -
                      pow(e / TWO_H, 2) * gamma;
    const double Wa = ((((T1 - T2) * 0.5) * 2) * PI) * LAMBDA_I;
    const double qa = (1 / Ra) * Wa;

    // The antisymmetric flow cancels in the sum, so the first two outputs add up to 2 * qs. The
    // next three are parts of Rs only; the Ns / Ds correction is not among them.
    out[0] = qa + qs;
    out[1] = qs - qa;
    out[2] = Sg;
    out[3] = Sp;
    out[4] = Sc;
}

// Uses the same two-equation solution as MPUK_, but with Tb - T1 and Tb - T2 as the driving
// differences, so a flow is positive when Tb is the warmer side. A reduces to 1 / (R11 + R12). The
// formulas need E between 0 and Db, and R11 different from R12.
void BOREHOLE(void *, void *, const double *in, const std::int32_t *, double *out,
              std::int32_t *) {
    const double Tb = in[0], T1 = in[1], T2 = in[2], lp = in[3], lf = in[4], lg = in[5];
    const double Di = in[6], Dp = in[7], Db = in[8], E = in[9], h = in[10];
    const double sigma = (lf - lg) / (lg + lf);
    const double kf = 1 / ((PI * 2) * lf);
    const double R11 = (log(Dp / Di) * (1 / ((PI * 2) * lp)) + 1 / ((PI * Di) * h)) +
                       (log(Db / Dp) + log((Db * Db) / ((Db * Db) - (E * E))) * sigma) * kf;
    const double R12 = (log(Db / (E * 2)) + log((Db * Db) / ((Db * Db) + (E * E))) * sigma) * kf;
    const double Delta = R11 * R11 - R12 * R12;
    const double A = (R11 - R12) / Delta;
    const double B = R12 / Delta;
    const double coupling = (T2 - T1) * B;
    out[0] = (Tb - T1) * A + coupling;
    out[1] = (Tb - T2) * A - coupling;
    out[2] = R11;
    out[3] = R12;
}

void SOLAR_RADIATION(void *, void *, const double *in, const std::int32_t *active, double *out,
                     std::int32_t *echo) {
    if (*active != 0) {
        const double n = in[0], hour = in[1], latitude = in[2];
        const double E0 = ext_tuq::math::cos((((n * 360) / 365) * PI) / 180) * 0.033 + 1;
        // Day 81 makes the angle a full 360 degrees, so the declination is about zero there.
        const double delta_deg = ext_tuq::math::sin(((((n + 284) * 360) / 365) * PI) / 180) * 23.45;
        const double phi = (latitude * PI) / 180;
        const double delta = (delta_deg * PI) / 180;
        double c = -(ext_tuq::math::tan(phi) * ext_tuq::math::tan(delta));
        // Where the sun does not rise or set, c leaves -1 .. 1 and acos would return NaN. At
        // latitude 80 with a declination of 23.45, c is about -2.46; clamped to -1 it gives ws =
        // PI and N = 24. A c of 1 gives N = 0.
        if (c > 1) c = 1;
        if (c < -1) c = -1;
        const double ws = ext_tuq::math::acos(c);
        const double N = (((ws * 2) / 15) * 180) / PI;
        // Measured back from 18 h, so its sine is 1 at 12 h and zero at 18 h. The fmod lets a
        // running hour such as 36 count as 12.
        const double x_h = (((18 - ext_tuq::math::fmod(hour, 24)) * 15) * PI) / 180;
        const double S =
            (ext_tuq::math::cos(phi) * ext_tuq::math::cos(delta)) * ext_tuq::math::sin(x_h) + (ext_tuq::math::sin(phi) * ws) * ext_tuq::math::sin(delta);
        double G0 = ((E0 * 0.3183098861837907) * 1366) * S;
        double H0 = ((E0 * 7.639437268410976) * 1366) * S;
        if (G0 < 0) G0 = 0.0;
        if (H0 < 0) H0 = 0.0;
        out[0] = G0;
        out[1] = E0;
        out[2] = delta_deg;
        out[3] = H0;
        out[4] = N;
    } else {
        // Only the first output is written when inactive; the other four keep what the caller had
        // there.
        out[0] = 0.0;
    }
    *echo = *active;
}

void TUQ_TRANSM_IRRAD_CALC(void *, void *, const double *in, const std::int32_t *active,
                           double *out, std::int32_t *echo) {
    if (*active != 0) {
        const double tau = in[8];
        const double q0 = (in[0] * in[4]) * tau, q1 = (in[1] * in[5]) * tau;
        const double q2 = (in[2] * in[6]) * tau, q3 = (in[3] * in[7]) * tau;
        out[0] = q0;
        out[1] = q1;
        out[2] = q2;
        out[3] = q3;
        out[4] = ((q0 + q1) + q2) + q3;
    } else {
        for (int k = 0; k < 5; ++k) out[k] = 0.0;
    }
    *echo = *active;
}

void TRANSMRAD_4WALLDISTRIB(void *, void *, const double *in, const std::int32_t *active,
                            double *out, std::int32_t *echo) {
    if (*active != 0) {
        const double f = in[9];
        const double w = 1.0 - f;
        // Results are collected here first because in and out may be the same array: writing
        // out[0] early would destroy in[0], which k = 2 still needs.
        double r[5];
        for (int k = 0; k < 4; ++k) {
            // Each of the four outputs takes the input two places on, so 0 pairs with 2 and 1 with
            // 3. With in[2] = 300, f = 0.4 and in[4] = 12, output 0 is 300 * 0.6 / 12 = 15. A
            // divisor of 1e-7 or less is skipped, leaving the share undivided.
            const double share = in[(k + 2) % 4] * w;
            r[k] = in[4 + k] > 1e-7 ? share / in[4 + k] : share;
        }
        const double share = (((in[3] + in[2]) + in[0]) + in[1]) * f;
        r[4] = in[8] > 1e-7 ? share / in[8] : share;
        for (int k = 0; k < 5; ++k) out[k] = r[k];
    } else {
        for (int k = 0; k < 5; ++k) out[k] = 0.0;
    }
    *echo = *active;
}

void TUQ_RADIATOR_CALC(void *, void *, const double *in, const std::int32_t *active, double *out,
                       std::int32_t *echo) {
    if (*active != 0) {
        const double dT = in[0] - in[1];
        const double nominal = in[2], dTn = in[3], n = in[4];
        double phi = 0.0;
        // Written as a negated comparison so that a NaN dTn enters the branch and shows up in phi
        // instead of turning into 0.
        if (!(dTn < 1e-13)) {
            double r = dT / dTn;
            // A negative base with a fractional exponent would give NaN, so the ratio stays linear
            // there. With dT = -15, dTn = 60 and nominal 1000, phi is -250 and the third output is
            // 0.
            if (!(dT < 1e-13)) r = pow(r, n);
            phi = r * nominal;
        }
        out[0] = dT;
        out[1] = phi;
        out[2] = phi > 0 ? phi : 0.0;
    } else {
        out[0] = 0.0;
        out[1] = 0.0;
        out[2] = 0.0;
    }
    *echo = *active;
}

void EXT_TUQ1(void *, void *, const double *, const std::int32_t *active, double *out,
              std::int32_t *echo) {
    if (*active != 0) {
        out[0] = draw_uniform();
    } else {
        // Lies in 1.0 up to but not including 2.0: 16384 gives 1.5. It uses the runtime's rand, so
        // an inactive call leaves state untouched.
        out[0] = static_cast<double>(rand15()) * 0x1p-15 + 1.0;
    }
    *echo = *active;
}

void RANDOM_UNIFORM(void *, void *, const double *, const std::int32_t *active, double *out,
                    std::int32_t *echo) {
    if (*active != 0) {
        // Dividing by 32767 makes both 0.0 and 1.0 possible results. An inactive call does not
        // advance rand.
        out[0] = static_cast<double>(rand15()) / 32767.0;
    } else {
        out[0] = 1.0;
    }
    *echo = *active;
}

void WATER(void *, void *, const double *in, const std::int32_t *, double *out, std::int32_t *) {
    const std::int32_t N = to_count(in[0]);
    const double p1 = in[2], p2 = in[3];
    std::int32_t c1 = 0, c2 = 0;
    // This draw is discarded but still advances the generator, even when N is not positive. A call
    // uses 1 draw in that case and 3 + 2 * N otherwise, so N = 10 takes 23.
    draw_uniform();
    if (N > 0) {
        const double a = draw_uniform();
        const double b = draw_uniform();
        c1 = count(N, p1, a);
        c2 = count(N, p2, b);
    }
    out[0] = N;
    out[1] = c1;
    out[2] = c2;
}

void WATER2(void *, void *, const double *in, const std::int32_t *, double *out, std::int32_t *) {
    const std::int32_t N = to_count(in[0]);
    const double p1 = in[1], p2 = in[2];
    const std::int32_t k1 = to_count(in[3]), k2 = to_count(in[4]);
    std::int32_t c1 = 0, c2 = 0;
    draw_uniform();
    if (N > 0) {
        const double a = draw_uniform();
        const double b = draw_uniform();
        // Subtracted as unsigned so that an extreme k1, such as the INT32_MIN from a NaN input,
        // wraps instead of overflowing. With N = 10, k1 = 3 and k2 = 12, m1 is 7 and m2 is -2: the
        // second count stays 0 and the call uses 10 draws.
        const auto m1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(N) -
                                                  static_cast<std::uint32_t>(k1));
        const auto m2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(N) -
                                                  static_cast<std::uint32_t>(k2));
        if (m1 > 0) c1 = count(m1, p1, a);
        if (m2 > 0) c2 = count(m2, p2, b);
    }
    out[0] = N;
    out[1] = c1;
    out[2] = c2;
}

void EMPTY(void *, void *, const double *in, const std::int32_t *, double *out, std::int32_t *) {
    out[0] = in[0];
}

}  // namespace ext_tuq::bench::literal
