// Solar radiation and room heat gains. Plain typed functions; the export
// layer unpacks the host's vectors and handles the active word.
#ifndef EXT_TUQ_SOLAR_SOLAR_HPP
#define EXT_TUQ_SOLAR_SOLAR_HPP

#include "math/lanes.hpp"
#include "math/math.hpp"

namespace ext_tuq::solar {

// ---- Extraterrestrial radiation on a horizontal surface -----------------

inline constexpr double PI = 3.141592653589793;

// Amplitude of Cooper's declination, degrees: |delta| never exceeds it.
inline constexpr double DECLINATION_AMPLITUDE = 23.45;

// Cooper's declination in degrees for day n (real):
// 23.45 sin(x_d), x_d = (n + 284) 360/365 pi/180.
// V is double (the export) or lanes of doubles (math/lanes.hpp).
template <class V, class F = math::Elementary>
EXT_TUQ_LANES_INLINE V declination_degrees(V n, F &&f = F{}) noexcept {
    const V x_d = ((((n + 284.0) * 360.0) / 365.0) * PI) / 180.0;
    return f.sin(x_d) * DECLINATION_AMPLITUDE;
}

// The argument -tan(phi) tan(delta) of the sunset hour angle's arc cosine,
// before its clamp to [-1, 1]: above 1 is polar night, below -1 polar day.
// Latitude and declination in degrees.
// From the two tangents:
template <class V>
inline V sunset_cosine_of_tangents(V tan_phi, V tan_delta) noexcept {
    return -(tan_phi * tan_delta);
}
template <class V>
inline V sunset_cosine(V latitude, V delta_deg) noexcept {
    const V phi = (latitude * PI) / 180.0;
    const V delta = (delta_deg * PI) / 180.0;
    return sunset_cosine_of_tangents(math::tan_of(phi), math::tan_of(delta));
}

struct SolarResult {
    double G0;     // irradiance, clamped at 0, W/m^2
    double E0;     // eccentricity factor, dimensionless
    double delta;  // declination, degrees
    double H0;     // daily radiation, clamped at 0, Wh/m^2
    double N;      // day length, h
};

// n: day of the year (real), hour: time of day in h, latitude in degrees.
SolarResult solar_radiation(double n, double hour, double latitude) noexcept;

// ---- Window transmission and its distribution over a room ---------------

struct Facades {
    double v[4];  // one value per facade 0 .. 3
};

struct Transmitted {
    double facade[4];  // radiation through the windows of each facade, W
    double total;      // sum of the four, W
};

// Smallest area that is divided by; smaller, zero, negative or NaN areas
// return the share undivided.
inline constexpr double SMALLEST_AREA = 1e-7;

// ---- Radiator characteristic ----------------------------------------------

// Smallest usable temperature difference, K.
inline constexpr double SMALLEST_DIFFERENCE = 1e-13;

struct RadiatorResult {
    double dT;        // water minus room temperature, K
    double phi;       // output with its sign, unit of the nominal output
    double phi_plus;  // output clamped at zero (never NaN)
};

}  // namespace ext_tuq::solar

#endif
