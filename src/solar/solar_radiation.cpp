// Extraterrestrial solar radiation on a horizontal surface.
//
// Method (eccentricity factor and Cooper's declination, with a solar
// constant of 1366 W/m^2; angles in radians internally, degrees at the
// interface):
//
//   x_e = n 360/365 pi/180            E0 = 0.033 cos(x_e) + 1
//   x_d = (n + 284) 360/365 pi/180    delta = 23.45 sin(x_d)   (degrees)
//   omega_s = arccos(-tan(phi) tan(delta))   sunset hour angle
//   N = 2 omega_s / 15 * 180/pi             day length, h
//   t = fmod(hour, 24),  x_h = (18 - t) 15 pi/180
//   S = cos(phi) cos(delta) sin(x_h) + omega_s sin(phi) sin(delta)
//   G0 = E0 (1/pi) 1366 S,  H0 = E0 (24/pi) 1366 S, each clamped below at 0
//
// S adds the hour term cos(phi) cos(delta) sin(x_h) (+1 times cos(phi)
// cos(delta) at noon, -1 times at midnight) to the day's sunset-angle term
// omega_s sin(phi) sin(delta). G0 is thus not the instantaneous irradiance
// G_on cos(theta_z): it is positive at summer midnight at high latitudes
// (n 172, hour 0, latitude 50: about 23 W/m^2), and H0 = 24 G0 changes with
// the hour.
//
// Special cases:
// - The clamps are strict (< 0): a NaN or a negative zero passes.
// - Polar day and night: where |tan(phi) tan(delta)| > 1 the arc cosine's
//   argument is clamped to [-1, 1] first, so omega_s is 0 (polar night, N = 0)
//   or pi (polar day, N = 24) instead of NaN. A NaN argument stays NaN.
//   N is then exactly 0 or exactly 24 ((((pi 2) / 15) 180) / pi rounds to
//   24). The clamp removes only the sunset-angle term in polar night: the
//   hour term remains, so at 80 N on day 355 G0 is about 71.5 W/m^2 at noon
//   (0 at midnight), and at 80 N on day 172 about 585 W/m^2 at noon and
//   451 W/m^2 at midnight. At +-90 degrees cos(phi) is about 6e-17, not 0,
//   so polar-night noon gives a few 1e-14 W/m^2.
// - The hour is reduced with fmod, so the remainder keeps the sign of the
//   hour (-5 stays -5) and whole days are removed exactly.
//
// Constants 1/pi = 0.3183098861837907 and 24/pi = 7.639437268410976 are
// stored and multiplied; every expression keeps the grouping written below.
#include "math/math.hpp"
#include "solar/solar.hpp"

namespace ext_tuq::solar {

namespace {
constexpr double INV_PI = 0.3183098861837907;
constexpr double HOURS_PER_PI = 7.639437268410976;
constexpr double SOLAR_CONSTANT = 1366;  // W/m^2
}  // namespace

SolarResult solar_radiation(double n, double hour, double latitude) noexcept {
    using math::cos;
    using math::sin;
    const double x_e = (((n * 360) / 365) * PI) / 180;
    const double E0 = cos(x_e) * 0.033 + 1;
    const double delta_deg = declination_degrees(n);
    const double phi = (latitude * PI) / 180;
    const double delta = (delta_deg * PI) / 180;

    // The product is formed, then its sign flipped; the clamp keeps NaN.
    double c = sunset_cosine(latitude, delta_deg);
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const double omega_s = math::acos(c);

    const double N = (((omega_s * 2) / 15) * 180) / PI;
    const double t = math::fmod(hour, 24);
    const double x_h = (((18 - t) * 15) * PI) / 180;
    const double S = (cos(phi) * cos(delta)) * sin(x_h) + (sin(phi) * omega_s) * sin(delta);

    double G0 = ((E0 * INV_PI) * SOLAR_CONSTANT) * S;
    double H0 = ((E0 * HOURS_PER_PI) * SOLAR_CONSTANT) * S;
    if (G0 < 0) G0 = 0.0;
    if (H0 < 0) H0 = 0.0;
    return {G0, E0, delta_deg, H0, N};
}

}  // namespace ext_tuq::solar
