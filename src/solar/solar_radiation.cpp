// Extraterrestrial solar radiation on a horizontal surface: the export's
// instantiation of solar_radiation_of (solar_radiation.hpp).
#include "solar/solar_radiation.hpp"

namespace ext_tuq::solar {

SolarResult solar_radiation(double n, double hour, double latitude) noexcept {
    const SolarResultOf<double> y = solar_radiation_of(n, hour, latitude);
    return {y.G0, y.E0, y.delta, y.H0, y.N};
}

}  // namespace ext_tuq::solar
