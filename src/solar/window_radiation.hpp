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

#include "solar/solar.hpp"

namespace ext_tuq::solar {

inline Transmitted transmitted_irradiance(const Facades &irradiance, const Facades &area,
                                          double transmittance) noexcept {
    Transmitted out;
    for (int k = 0; k < 4; ++k) {
        // The facade's two factors first, the common factor last.
        out.facade[k] = (irradiance.v[k] * area.v[k]) * transmittance;
    }
    out.total = ((out.facade[0] + out.facade[1]) + out.facade[2]) + out.facade[3];
    return out;
}

// (value fraction) / area, or value fraction where area <= smallest_area.
inline double share_per_area(double value, double area, double fraction,
                             double smallest_area) noexcept {
    const double share = value * fraction;
    if (area > smallest_area) return share / area;
    return share;
}

// Writes the four wall shares to wall[0 .. 3], then the floor's to *floor.
inline void distribute_four_walls(const Facades &radiation, const Facades &wall_area,
                                  double floor_area, double floor_fraction, double *wall,
                                  double *floor) noexcept {
    const double w = 1.0 - floor_fraction;
    // Wall k receives what came through the opposite facade (k + 2) mod 4.
    wall[0] = share_per_area(radiation.v[2], wall_area.v[0], w, SMALLEST_AREA);
    wall[1] = share_per_area(radiation.v[3], wall_area.v[1], w, SMALLEST_AREA);
    wall[2] = share_per_area(radiation.v[0], wall_area.v[2], w, SMALLEST_AREA);
    wall[3] = share_per_area(radiation.v[1], wall_area.v[3], w, SMALLEST_AREA);
    // Not the order of transmitted_irradiance's total.
    const double total = ((radiation.v[3] + radiation.v[2]) + radiation.v[0]) + radiation.v[1];
    *floor = share_per_area(total, floor_area, floor_fraction, SMALLEST_AREA);
}

}  // namespace ext_tuq::solar

#endif
