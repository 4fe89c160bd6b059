// SOLAR_RADIATION through the loaded library: worked values, the active word,
// the hour reduction, the equator, polar day and night, and NaN inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "math/math.hpp"
#include "support/bits.hpp"
#include "support/harness.hpp"

using ext_tuq::test::call;
using ext_tuq::test::fn;

using ext_tuq::test::same_bits_or_nan;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum { G0, E0, DELTA, H0, N };

std::vector<double> sun(double n, double hour, double latitude, std::int32_t active = 1) {
    return call("SOLAR_RADIATION", {n, hour, latitude}, 5, active).out;
}

// Agreement to the six significant digits a value is quoted with: within
// half a unit of the sixth digit.
bool agrees6(double got, double want) {
    if (want == 0) return got == 0;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(want))) - 5);
    return std::fabs(got - want) <= 0.5 * unit;
}


// ---- Worked values ----------------------------------------------------------

struct WorkedRow {
    const char *regime;
    double n, hour, latitude;
    double out[5];
};

const WorkedRow kWorked[] = {
    {"summer noon, 50 N", 172, 12, 50, {519.208, 0.967538, 23.4498, 12461.0, 16.1504}},
    {"summer midnight, 50 N: S positive, not clamped", 172, 0, 50,
     {23.0390, 0.967538, 23.4498, 552.936, 16.1504}},
    {"winter midnight, 50 N: G0 and H0 clamped", 355, 0, 50,
     {0, 1.03251, -23.4498, 0, 7.84964}},
    {"southern summer noon, 33 S", 355, 12, -33, {526.052, 1.03251, -23.4498, 12625.3, 14.1815}},
    {"equator, first of January: N exactly 12", 1, 12, 0, {413.416, 1.03300, -23.0116, 9921.99, 12}},
    {"spring morning, 45 N", 80, 9, 45, {215.372, 1.00635, -0.403653, 5168.93, 11.9462}},
};

TEST(SolarRadiation, WorkedValues) {
    for (const WorkedRow &r : kWorked) {
        const auto out = sun(r.n, r.hour, r.latitude);
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(agrees6(out[k], r.out[k]))
                << r.regime << ": outputs[" << k << "] = " << out[k] << ", want " << r.out[k];
        }
    }
    // The clamped values are +0.0, and N at the equator is exactly 12.
    const auto winter = sun(355, 0, 50);
    EXPECT_FALSE(std::signbit(winter[G0]));
    EXPECT_FALSE(std::signbit(winter[H0]));
    EXPECT_EQ(sun(1, 12, 0)[N], 12.0);
}

// Day 0 and day 365 are one orbit apart: the same eccentricity factor
// (exactly 0.033 + 1) and, to the last bits, the same declination.
TEST(SolarRadiation, DayZeroAndDay365) {
    const auto d0 = sun(0, 12, 50);
    const auto d365 = sun(365, 12, 50);
    EXPECT_EQ(d0[E0], 0.033 + 1);
    EXPECT_EQ(d365[E0], 0.033 + 1);
    EXPECT_NEAR(d365[DELTA], d0[DELTA], 1e-12);
}

// ---- Bit-exact evaluation -----------------------------------------------------

// The formulas with their grouping, the stored constants 1/pi and 24/pi
// multiplied, and the arc cosine's argument held to [-1, 1]. Any regrouping,
// a division by pi in place of the stored reciprocal or a different hour
// reduction changes the last bits, which the six-digit table cannot see.
// hour_factor, when given, stands in for sin(x_h).
// The inputs pass through volatile copies so that the compiler cannot fold
// the mathematical functions with its own arithmetic at compile time; the
// functions are the build's (math/math.hpp: the C library's, or the
// library's own with EXT_TUQ_MATH=portable).
std::vector<double> reference(double n_in, double hour_in, double latitude_in,
                              const double *hour_factor = nullptr) {
    volatile double vn = n_in, vhour = hour_in, vlatitude = latitude_in;
    const double n = vn, hour = vhour, latitude = vlatitude;
    const double x_e = (((n * 360) / 365) * kPi) / 180;
    const double e0 = ext_tuq::math::cos(x_e) * 0.033 + 1;
    const double x_d = ((((n + 284) * 360) / 365) * kPi) / 180;
    const double delta_deg = ext_tuq::math::sin(x_d) * 23.45;
    const double phi = (latitude * kPi) / 180;
    const double delta = (delta_deg * kPi) / 180;
    double c = -(ext_tuq::math::tan(phi) * ext_tuq::math::tan(delta));
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const double omega_s = ext_tuq::math::acos(c);
    const double day_length = (((omega_s * 2) / 15) * 180) / kPi;
    const double t = ext_tuq::math::fmod(hour, 24.0);
    const double x_h = (((18 - t) * 15) * kPi) / 180;
    const double sin_x_h = hour_factor ? *hour_factor : ext_tuq::math::sin(x_h);
    const double s = (ext_tuq::math::cos(phi) * ext_tuq::math::cos(delta)) * sin_x_h +
                     (ext_tuq::math::sin(phi) * omega_s) * ext_tuq::math::sin(delta);
    double g0 = ((e0 * 0.3183098861837907) * 1366) * s;
    double h0 = ((e0 * 7.639437268410976) * 1366) * s;
    if (g0 < 0) g0 = 0.0;
    if (h0 < 0) h0 = 0.0;
    return {g0, e0, delta_deg, h0, day_length};
}

TEST(SolarRadiation, BitExactOverAGrid) {
    const double days[] = {-10, 0, 1, 80.5, 172, 264.25, 355, 365, 400};
    const double hours[] = {-29.5, -5, 0, 5.5, 12, 18, 19, 23.75, 36, 100};
    const double latitudes[] = {-90, -80, -33, 0, 0.5, 45, 50, 66.5, 80, 90};
    for (double n : days) {
        for (double hour : hours) {
            for (double latitude : latitudes) {
                const auto got = sun(n, hour, latitude);
                const auto want = reference(n, hour, latitude);
                for (int k = 0; k < 5; ++k) {
                    EXPECT_TRUE(same_bits_or_nan(got[k], want[k]))
                        << "n " << n << ", hour " << hour << ", latitude " << latitude
                        << ": outputs[" << k << "] = " << got[k] << ", want " << want[k];
                }
            }
        }
    }
}

// E0 takes a new value every day: a sweep over the year tells the stored
// reciprocals 1/pi and 24/pi from divisions by pi and 24/pi.
TEST(SolarRadiation, BitExactOverTheYear) {
    int differing = 0;
    for (int q = 0; q <= 4 * 366; ++q) {
        const double n = q * 0.25;
        const auto got = sun(n, 12, 50);
        const auto want = reference(n, 12, 50);
        for (int k = 0; k < 5; ++k) differing += same_bits_or_nan(got[k], want[k]) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

// ---- Active word ----------------------------------------------------------------

TEST(SolarRadiation, NonzeroWordComputesZeroWordWritesOneZero) {
    ExternalFunction *f = fn("SOLAR_RADIATION");
    const double in[3] = {172, 12, 50};
    const auto computed = sun(172, 12, 50);

    for (std::int32_t word : {5, -1, -3}) {
        double out[7] = {-1, -1, -1, -1, -1, 111, 222};
        std::int32_t echo = 0x5a5a5a5a;
        f(nullptr, nullptr, in, &word, out, &echo);
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(same_bits_or_nan(out[k], computed[k])) << "word " << word << ", outputs[" << k << "]";
        }
        EXPECT_EQ(out[5], 111) << "word " << word << ": beyond the output length";
        EXPECT_EQ(out[6], 222) << "word " << word << ": beyond the output length";
        EXPECT_EQ(echo, word);
    }

    // Inactive: outputs[0] = +0.0 and nothing else; NaN inputs are not looked at.
    const double nan_in[3] = {kNaN, kNaN, kNaN};
    for (const double *input : {in, nan_in}) {
        std::int32_t word = 0;
        double out[7] = {-7, 11, 22, 33, 44, 55, 66};
        std::int32_t echo = 0x5a5a5a5a;
        f(nullptr, nullptr, input, &word, out, &echo);
        EXPECT_EQ(out[0], 0.0);
        EXPECT_FALSE(std::signbit(out[0]));
        EXPECT_EQ(out[1], 11);
        EXPECT_EQ(out[2], 22);
        EXPECT_EQ(out[3], 33);
        EXPECT_EQ(out[4], 44);
        EXPECT_EQ(out[5], 55);
        EXPECT_EQ(out[6], 66);
        EXPECT_EQ(echo, 0);
    }
}

// ---- Hour reduction ---------------------------------------------------------------

TEST(SolarRadiation, HourReduction) {
    struct Group {
        const char *regime;
        double hours[3];
    };
    const Group groups[] = {
        {"noon on three days", {12, 36, 60}},
        {"midnight on three days", {0, 24, 48}},
    };
    for (const Group &g : groups) {
        const auto first = sun(172, g.hours[0], 50);
        for (double hour : g.hours) {
            const auto other = sun(172, hour, 50);
            for (int k = 0; k < 5; ++k) {
                EXPECT_TRUE(same_bits_or_nan(other[k], first[k]))
                    << g.regime << ": hour " << hour << ", outputs[" << k << "]";
            }
        }
    }

    // At hour 12 the hour factor is exactly 1: G0 and H0 carry the bits of
    // S = cos(phi) cos(delta) x 1 + (sin(phi) omega_s) sin(delta).
    const double one = 1.0;
    for (double latitude : {-33.0, 0.0, 50.0}) {
        const auto noon = sun(172, 12, latitude);
        const auto want = reference(172, 12, latitude, &one);
        EXPECT_TRUE(same_bits_or_nan(noon[G0], want[G0])) << "latitude " << latitude;
        EXPECT_TRUE(same_bits_or_nan(noon[H0], want[H0])) << "latitude " << latitude;
    }
}

// -5 is reduced to -5, not to 19: the bits follow t = -5, and the values agree
// with hour 19 to the last bits only.
TEST(SolarRadiation, NegativeHourKeepsItsSign) {
    const auto minus5 = sun(172, -5, 50);
    const auto h19 = sun(172, 19, 50);
    const auto want = reference(172, -5, 50);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(same_bits_or_nan(minus5[k], want[k])) << "outputs[" << k << "]";
    }
    EXPECT_NEAR(minus5[G0], h19[G0], 1e-14 * h19[G0]);
    EXPECT_NEAR(minus5[H0], h19[H0], 1e-14 * h19[H0]);
    // Day-only quantities do not see the hour at all.
    EXPECT_EQ(minus5[E0], h19[E0]);
    EXPECT_EQ(minus5[DELTA], h19[DELTA]);
    EXPECT_EQ(minus5[N], h19[N]);
}

// ---- Equator --------------------------------------------------------------------

TEST(SolarRadiation, EquatorDayLengthIsTwelveHours) {
    for (double n : {1.0, 80.0, 172.0, 200.5, 264.0, 355.0}) {
        for (double hour : {0.0, 12.0}) {
            EXPECT_EQ(sun(n, hour, 0)[N], 12.0) << "n " << n << ", hour " << hour;
        }
    }
}

// ---- Polar day and polar night ----------------------------------------------------

// Where |tan(phi) tan(delta)| > 1 the arc cosine's argument is held to
// [-1, 1]: omega_s = pi in polar day, 0 in polar night, never NaN. The hour
// term cos(phi) cos(delta) sin(x_h) still counts, so G0 at 80 N is positive
// at the December noon and at the June midnight.
TEST(SolarRadiation, PolarDayAndNight) {
    volatile double pi = kPi;
    const double polar_day = (((pi * 2) / 15) * 180) / pi;  // omega_s = pi
    EXPECT_EQ(polar_day, 24.0);  // this arithmetic happens to land on 24 exactly

    struct Row {
        const char *regime;
        double n, hour, latitude;
        double day_length;
        bool clamped;  // G0 and H0 are +0.0
    };
    const Row rows[] = {
        {"80 N, June noon: polar day", 172, 12, 80, polar_day, false},
        {"80 N, June midnight: polar day, sun up", 172, 0, 80, polar_day, false},
        {"80 N, December midnight: polar night, clamped", 355, 0, 80, 0.0, true},
        {"80 N, December noon: polar night, hour term left", 355, 12, 80, 0.0, false},
        {"80 S, December noon: southern polar day", 355, 12, -80, polar_day, false},
        {"80 S, June midnight: southern polar night", 172, 0, -80, 0.0, true},
        {"90 N, June", 172, 12, 90, polar_day, false},
        {"90 N, December", 355, 12, 90, 0.0, false},
        {"90 S, June", 172, 12, -90, 0.0, false},
        {"90 S, December", 355, 12, -90, polar_day, false},
        {"90 N, spring: tan(pi/2) is finite, still polar day", 100, 3, 90, polar_day, false},
    };
    for (const Row &r : rows) {
        const auto out = sun(r.n, r.hour, r.latitude);
        for (int k = 0; k < 5; ++k) EXPECT_FALSE(std::isnan(out[k])) << r.regime << ", " << k;
        EXPECT_EQ(out[N], r.day_length) << r.regime;
        if (r.clamped) {
            EXPECT_EQ(out[G0], 0.0) << r.regime;
            EXPECT_EQ(out[H0], 0.0) << r.regime;
        }
        EXPECT_NEAR(out[H0], 24 * out[G0], 1e-12 * out[H0] + 1e-300) << r.regime;
    }

    // 80 N, polar night noon: the sunset term is 0, S = cos(phi) cos(delta).
    EXPECT_NEAR(sun(355, 12, 80)[G0], 71.5203, 1e-4);
    EXPECT_NEAR(sun(172, 12, 80)[G0], 584.976, 1e-3);
    EXPECT_NEAR(sun(172, 0, 80)[G0], 450.937, 1e-3);
    // At the poles cos(phi) is not exactly 0 (pi/2 is rounded): in polar
    // night the noon irradiance is a few 1e-14 W/m^2, not exactly 0.
    EXPECT_LT(sun(355, 12, 90)[G0], 1e-10);
    EXPECT_LT(sun(172, 12, -90)[G0], 1e-10);
}

// ---- NaN ------------------------------------------------------------------------

TEST(SolarRadiation, NaNInputsGiveNaN) {
    struct Row {
        const char *regime;
        double n, hour, latitude;
        bool nan[5];
    };
    const Row rows[] = {
        {"NaN day: every output", kNaN, 12, 50, {true, true, true, true, true}},
        {"NaN hour: G0 and H0 only", 172, kNaN, 50, {true, false, false, true, false}},
        {"NaN latitude: all but E0 and the declination", 172, 12, kNaN,
         {true, false, false, true, true}},
        {"NaN latitude in polar-night season", 355, 0, kNaN, {true, false, false, true, true}},
    };
    for (const Row &r : rows) {
        const auto out = sun(r.n, r.hour, r.latitude);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(std::isnan(out[k]), r.nan[k]) << r.regime << ": outputs[" << k << "] = " << out[k];
        }
    }
}

}  // namespace
