// Solar radiation through the windows of four facades, and its distribution
// over the four walls and the floor of the room.
//
// Facades and walls share one numbering 0 .. 3 around the room; 0 faces 2 and
// 1 faces 3. Radiation through facade k lands on the opposite wall
// (k + 2) mod 4; the floor takes the floor fraction f of the total.
//
//   transmitted:  Q_k = (I_k A_k) tau,  Q = ((Q_0 + Q_1) + Q_2) + Q_3
//   distributed:  wall k: Q_(k+2 mod 4) (1 - f) / A_wall,k
//                 floor:  (((Q_3 + Q_2) + Q_0) + Q_1) f / A_floor
//
// Every division goes through share_per_area: an area not above 1e-7 (zero,
// negative, NaN) is not divided by, and that surface receives its share
// undivided (in W rather than W/m^2). The floor fraction is not limited.
// When every area is usable the surfaces receive, up to rounding, exactly
// the radiation that came in.
#ifndef EXT_TUQ_SOLAR_WINDOW_RADIATION_HPP
#define EXT_TUQ_SOLAR_WINDOW_RADIATION_HPP

#include "simd/vec.hpp"
#include "solar/solar.hpp"

namespace ext_tuq::solar {

// V is double (the export) or a vector of doubles (simd/vec.hpp), one room
// per lane, passed by reference (no vector crosses a call by value between
// code built for different instruction sets); the guard on an area is a lane
// selection.
template <class V>
inline void transmitted_of(const V *irradiance, const V *area, const V &transmittance, V *facade,
                           V &total) noexcept {
    for (int k = 0; k < 4; ++k) {
        // The facade's two factors first, the common factor last.
        facade[k] = (irradiance[k] * area[k]) * transmittance;
    }
    total = ((facade[0] + facade[1]) + facade[2]) + facade[3];
}

inline Transmitted transmitted_irradiance(const Facades &irradiance, const Facades &area,
                                          double transmittance) noexcept {
    Transmitted out;
    transmitted_of(irradiance.v, area.v, transmittance, out.facade, out.total);
    return out;
}

// (value fraction) / area, or value fraction where area <= smallest_area:
// both are formed and the comparison selects one.
template <class V>
inline V share_per_area(const V &value, const V &area, const V &fraction,
                        double smallest_area) noexcept {
    const V share = value * fraction;
    return simd::select(area > smallest_area, share / area, share);
}

// Writes the four wall shares to wall[0 .. 3], then the floor's to *floor.
template <class V>
inline void distribute_of(const V *radiation, const V *wall_area, const V &floor_area,
                          const V &floor_fraction, V *wall, V *floor) noexcept {
    const V w = 1.0 - floor_fraction;
    // Wall k receives what came through the opposite facade (k + 2) mod 4.
    wall[0] = share_per_area(radiation[2], wall_area[0], w, SMALLEST_AREA);
    wall[1] = share_per_area(radiation[3], wall_area[1], w, SMALLEST_AREA);
    wall[2] = share_per_area(radiation[0], wall_area[2], w, SMALLEST_AREA);
    wall[3] = share_per_area(radiation[1], wall_area[3], w, SMALLEST_AREA);
    // Not the order of transmitted_of's total.
    const V total = ((radiation[3] + radiation[2]) + radiation[0]) + radiation[1];
    *floor = share_per_area(total, floor_area, floor_fraction, SMALLEST_AREA);
}

inline void distribute_four_walls(const Facades &radiation, const Facades &wall_area,
                                  double floor_area, double floor_fraction, double *wall,
                                  double *floor) noexcept {
    distribute_of(radiation.v, wall_area.v, floor_area, floor_fraction, wall, floor);
}

}  // namespace ext_tuq::solar

#endif
