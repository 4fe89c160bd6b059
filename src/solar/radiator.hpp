// Radiator output from the radiator characteristic.
//
//   Phi = Phi_n (dT / dT_n)^n   with dT = T_water - T_room
//
// Guards, both strict comparisons with 1e-13 K:
// - dT_n < 1e-13 (zero, negative, tiny): no division; Phi = Phi+ = 0.
// - dT < 1e-13: the exponent is not applied, Phi = Phi_n (dT / dT_n), linear
//   in dT; pow therefore never sees a negative ratio.
// The ratio is formed before the exponent. A NaN passes both guards (it is
// not less than 1e-13) into the division and pow. Phi+ is Phi when Phi > 0
// and +0.0 otherwise, so it is never NaN and never negative.
#ifndef EXT_TUQ_SOLAR_RADIATOR_HPP
#define EXT_TUQ_SOLAR_RADIATOR_HPP

#include "math/math.hpp"
#include "solar/solar.hpp"

namespace ext_tuq::solar {

inline RadiatorResult radiator(double water, double room, double nominal_output,
                               double nominal_difference, double exponent) noexcept {
    const double dT = water - room;
    if (nominal_difference < SMALLEST_DIFFERENCE) {
        return {dT, 0.0, 0.0};
    }
    double r = dT / nominal_difference;
    if (!(dT < SMALLEST_DIFFERENCE)) {
        r = math::pow(r, exponent);
    }
    const double phi = r * nominal_output;
    const double phi_plus = phi > 0 ? phi : 0.0;
    return {dT, phi, phi_plus};
}

}  // namespace ext_tuq::solar

#endif
