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
#ifndef EXT_TUQ_SOLAR_SOLAR_RADIATION_HPP
#define EXT_TUQ_SOLAR_SOLAR_RADIATION_HPP

#include "math/lanes.hpp"
#include "simd/vec.hpp"
#include "solar/solar.hpp"

namespace ext_tuq::solar {

inline constexpr double INV_PI = 0.3183098861837907;
inline constexpr double HOURS_PER_PI = 7.639437268410976;
inline constexpr double SOLAR_CONSTANT = 1366;  // W/m^2
// The eccentricity factor's amplitude about 1.
inline constexpr double ECCENTRICITY_AMPLITUDE = 0.033;

// V is double (the export) or lanes of doubles (with the library's own
// elementary functions only), one row per lane; the clamps are lane
// selections, false for NaN as the comparisons are. F gives the elementary
// functions (math::Elementary: the library's).
template <class V>
struct SolarResultOf {
    V G0;
    V E0;
    V delta;
    V H0;
    V N;
};

// The day's part, which depends on n only: the eccentricity factor, the
// declination (degrees) and the sine, cosine and tangent of the
// declination in radians.
template <class V>
struct SolarDayOf {
    V E0;
    V delta_deg;
    V sin_delta;
    V cos_delta;
    V tan_delta;
};

// The eccentricity factor of day n.
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE V eccentricity_of(V n, F &&f = F{}) noexcept {
    const V x_e = (((n * 360.0) / 365.0) * PI) / 180.0;
    return f.cos(x_e) * ECCENTRICITY_AMPLITUDE + 1.0;
}

// The declination in radians.
template <class V>
EXT_TUQ_LANES_INLINE V declination_radians(V delta_deg) noexcept {
    return (delta_deg * PI) / 180.0;
}

// The day part from the eccentricity factor and the declination in degrees
// and in radians.
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE SolarDayOf<V> solar_day_of(V E0, V delta_deg, V delta, F &&f = F{}) noexcept {
    const math::TrigOf<V> td = f.trig(delta);
    return {E0, delta_deg, td.sin, td.cos, td.tan};
}

template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE SolarDayOf<V> solar_day_of(V n, F &&f = F{}) noexcept {
    const V delta_deg = declination_degrees(n, f);
    return solar_day_of(eccentricity_of(n, f), delta_deg, declination_radians(delta_deg), f);
}

// The latitude's part: the sine, cosine and tangent of phi.
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE math::TrigOf<V> solar_latitude_of(V latitude, F &&f = F{}) noexcept {
    const V phi = (latitude * PI) / 180.0;
    return f.trig(phi);
}

// The rest, from the day's and the latitude's parts.
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE SolarResultOf<V> solar_radiation_of(const SolarDayOf<V> &day,
                                                         const math::TrigOf<V> &tp, V hour,
                                                         F &&f = F{}) noexcept {
    using simd::select;
    // sunset_cosine's angles are phi and delta. The product is formed,
    // then its sign flipped; the clamp keeps NaN.
    V c = sunset_cosine_of_tangents(tp.tan, day.tan_delta);
    c = select(c > 1.0, V{} + 1.0, c);
    c = select(c < -1.0, V{} - 1.0, c);
    const V omega_s = f.acos(c);

    const V N = (((omega_s * 2.0) / 15.0) * 180.0) / PI;
    const V t = f.fmod(hour, 24.0);
    const V x_h = (((18.0 - t) * 15.0) * PI) / 180.0;
    const V S = (tp.cos * day.cos_delta) * f.sin(x_h) + (tp.sin * omega_s) * day.sin_delta;

    V G0 = ((day.E0 * INV_PI) * SOLAR_CONSTANT) * S;
    V H0 = ((day.E0 * HOURS_PER_PI) * SOLAR_CONSTANT) * S;
    G0 = select(G0 < 0.0, V{}, G0);
    H0 = select(H0 < 0.0, V{}, H0);
    return {G0, day.E0, day.delta_deg, H0, N};
}

// The whole row. The declination in radians is formed before the
// latitude's part and its sine, cosine and tangent after it: for one double
// the calls then overlap, as the latter wait for the declination's sine and
// the former do not.
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE SolarResultOf<V> solar_radiation_of(V n, V hour, V latitude,
                                                         F &&f = F{}) noexcept {
    const V E0 = eccentricity_of(n, f);
    const V delta_deg = declination_degrees(n, f);
    const V delta = declination_radians(delta_deg);
    const math::TrigOf<V> tp = solar_latitude_of(latitude, f);
    return solar_radiation_of(solar_day_of(E0, delta_deg, delta, f), tp, hour, f);
}

}  // namespace ext_tuq::solar

#endif
