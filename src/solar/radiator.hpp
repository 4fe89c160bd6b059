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

#include <type_traits>

#include "math/lanes.hpp"
#include "simd/vec.hpp"
#include "solar/solar.hpp"

namespace ext_tuq::solar {

// V is double (the export) or lanes of doubles (simd/vec.hpp, with the
// library's own pow only), one row per lane; the guards are lane selections.
template <class V>
struct RadiatorResultOf {
    V dT, phi, phi_plus;
};

template <class V>
inline RadiatorResultOf<V> radiator_of(V water, V room, V nominal_output, V nominal_difference,
                                       V exponent) noexcept {
    const V dT = water - room;
    const auto off = nominal_difference < SMALLEST_DIFFERENCE;
    if constexpr (std::is_same_v<V, double>) {
        if (off) return {dT, 0.0, 0.0};
    }
    const auto powered =
        simd::lane_and(simd::lane_not(dT < SMALLEST_DIFFERENCE), simd::lane_not(off));
    const V r = math::pow_where(powered, dT / nominal_difference, exponent);
    const V phi = simd::select(off, V{}, r * nominal_output);
    const V phi_plus = simd::select(phi > 0.0, phi, V{});
    return {dT, phi, phi_plus};
}

inline RadiatorResult radiator(double water, double room, double nominal_output,
                               double nominal_difference, double exponent) noexcept {
    const RadiatorResultOf<double> y =
        radiator_of(water, room, nominal_output, nominal_difference, exponent);
    return {y.dT, y.phi, y.phi_plus};
}

}  // namespace ext_tuq::solar

#endif
