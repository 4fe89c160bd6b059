// Exports of the solar, window and radiator functions. All four use the
// active word: any nonzero word computes, 0 writes the fixed values and
// evaluates no mathematical function; the word is echoed last. Hosts call
// them active far more often than not, so that path is laid out straight.
#include "frame/export.hpp"
#include "solar/radiator.hpp"
#include "solar/solar.hpp"
#include "solar/window_radiation.hpp"

namespace {

using ext_tuq::frame::echo_active;
namespace solar = ext_tuq::solar;

enum SolarIn { SUN_DAY, SUN_HOUR, SUN_LATITUDE };
enum SolarOut { SUN_G0, SUN_E0, SUN_DELTA, SUN_H0, SUN_N };

enum TransmIn { TR_IRRADIANCE = 0, TR_AREA = 4, TR_TRANSMITTANCE = 8 };
enum TransmOut { TR_FACADE = 0, TR_TOTAL = 4 };

enum DistribIn { DI_RADIATION = 0, DI_WALL_AREA = 4, DI_FLOOR_AREA = 8, DI_FLOOR_FRACTION = 9 };
enum DistribOut { DI_WALL = 0, DI_FLOOR = 4 };

enum RadiatorIn { RAD_WATER, RAD_ROOM, RAD_NOMINAL_OUTPUT, RAD_NOMINAL_DT, RAD_EXPONENT };
enum RadiatorOut { RAD_DT, RAD_PHI, RAD_PHI_PLUS };

solar::Facades facades(const double *v) noexcept { return {{v[0], v[1], v[2], v[3]}}; }

}  // namespace

// Radiator output. Inactive: three zeros.
EXT_TUQ_EXPORT(TUQ_RADIATOR_CALC) {
    if (*active != 0) [[likely]] {
        const solar::RadiatorResult r =
            solar::radiator(inputs[RAD_WATER], inputs[RAD_ROOM], inputs[RAD_NOMINAL_OUTPUT],
                            inputs[RAD_NOMINAL_DT], inputs[RAD_EXPONENT]);
        outputs[RAD_DT] = r.dT;
        outputs[RAD_PHI] = r.phi;
        outputs[RAD_PHI_PLUS] = r.phi_plus;
    } else {
        outputs[RAD_DT] = 0.0;
        outputs[RAD_PHI] = 0.0;
        outputs[RAD_PHI_PLUS] = 0.0;
    }
    echo_active(active, active_echo);
}

// Radiation transmitted through the windows of four facades. Inactive: five
// zeros.
EXT_TUQ_EXPORT(TUQ_TRANSM_IRRAD_CALC) {
    if (*active != 0) [[likely]] {
        const solar::Transmitted t = solar::transmitted_irradiance(
            facades(inputs + TR_IRRADIANCE), facades(inputs + TR_AREA), inputs[TR_TRANSMITTANCE]);
        for (int k = 0; k < 4; ++k) outputs[TR_FACADE + k] = t.facade[k];
        outputs[TR_TOTAL] = t.total;
    } else {
        for (int k = 0; k < 5; ++k) outputs[k] = 0.0;
    }
    echo_active(active, active_echo);
}

// Extraterrestrial radiation. Inactive: outputs[0] = 0.0 only; the other four
// keep what the host left there.
EXT_TUQ_EXPORT(SOLAR_RADIATION) {
    if (*active != 0) [[likely]] {
        const solar::SolarResult s =
            solar::solar_radiation(inputs[SUN_DAY], inputs[SUN_HOUR], inputs[SUN_LATITUDE]);
        outputs[SUN_G0] = s.G0;
        outputs[SUN_E0] = s.E0;
        outputs[SUN_DELTA] = s.delta;
        outputs[SUN_H0] = s.H0;
        outputs[SUN_N] = s.N;
    } else {
        outputs[SUN_G0] = 0.0;
    }
    echo_active(active, active_echo);
}

// Transmitted radiation spread over four walls and the floor. Inactive: five
// zeros.
EXT_TUQ_EXPORT(TRANSMRAD_4WALLDISTRIB) {
    if (*active != 0) [[likely]] {
        // Every input is read into a local before the first output is written.
        const solar::Facades radiation = facades(inputs + DI_RADIATION);
        const solar::Facades wall_area = facades(inputs + DI_WALL_AREA);
        const double floor_area = inputs[DI_FLOOR_AREA];
        const double floor_fraction = inputs[DI_FLOOR_FRACTION];
        solar::distribute_four_walls(radiation, wall_area, floor_area, floor_fraction,
                                     outputs + DI_WALL, outputs + DI_FLOOR);
    } else {
        for (int k = 0; k < 5; ++k) outputs[k] = 0.0;
    }
    echo_active(active, active_echo);
}
