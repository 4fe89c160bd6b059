// TUQ_RADIATOR_CALC through the loaded library: worked values, both guards
// on either side of 1e-13, NaN, and the active word.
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

using ext_tuq::test::same_bits_or_nan;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSmallest = 1e-13;
const double kJustBelow = std::nextafter(kSmallest, 0.0);

// The build's pow (math/math.hpp) at run time: a compiler may fold a pow of
// constants with its own, correctly rounded, arithmetic, which the library
// never sees.
double pow_rt(double x, double y) {
    volatile double vx = x, vy = y;
    return ext_tuq::math::pow(vx, vy);
}


std::vector<double> radiator(double water, double room, double nominal_output, double nominal_dt,
                             double exponent, std::int32_t active = 1) {
    return call("TUQ_RADIATOR_CALC", {water, room, nominal_output, nominal_dt, exponent}, 3, active)
        .out;
}

struct Row {
    const char *regime;
    double water, room, nominal_output, nominal_dt, exponent;
    double dT, phi, phi_plus;  // expected bits; +0.0 and -0.0 are told apart
};

// Expected values are written as the function forms them: r = dT / dT_n,
// raised to the exponent on the power-law branch, then times the output.
const Row kRows[] = {
    // Worked values.
    {"nominal point", 70, 20, 1000, 50, 1.3, 50, 1000, 1000},
    {"half the nominal difference", 45, 20, 1000, 50, 1.3, 25, pow_rt(0.5, 1.3) * 1000,
     pow_rt(0.5, 1.3) * 1000},
    {"room warmer than water: linear, clamped", 20, 70, 1000, 50, 1.3, -50, -1000, 0},
    {"nominal difference 0: no output", 70, 20, 1000, 0, 1.3, 50, 0, 0},
    // Nominal-difference guard.
    {"nominal difference exactly 1e-13: divides", 70, 20, 1000, kSmallest, 1.3, 50,
     pow_rt(50 / kSmallest, 1.3) * 1000, pow_rt(50 / kSmallest, 1.3) * 1000},
    {"nominal difference just below 1e-13: guarded", 70, 20, 1000, kJustBelow, 1.3, 50, 0, 0},
    {"nominal difference negative: guarded", 70, 20, 1000, -50, 1.3, 50, 0, 0},
    {"nominal difference NaN: passes the guard, NaN output, clamp 0", 70, 20, 1000, kNaN, 1.3, 50,
     kNaN, 0},
    {"nominal difference NaN, exponent 0: pow(NaN, 0) is 1", 70, 20, 1000, kNaN, 0, 50, 1000, 1000},
    // Present-difference guard.
    {"dT exactly 1e-13: power law", kSmallest, 0, 1000, 50, 1.3, kSmallest,
     pow_rt(kSmallest / 50, 1.3) * 1000, pow_rt(kSmallest / 50, 1.3) * 1000},
    {"dT just below 1e-13: linear", kJustBelow, 0, 1000, 50, 1.3, kJustBelow,
     (kJustBelow / 50) * 1000, (kJustBelow / 50) * 1000},
    {"dT 0: zero output", 20, 20, 1000, 50, 1.3, 0, 0, 0},
    {"dT 0, negative nominal output: -0 signed, +0 clamped", 20, 20, -1000, 50, 1.3, 0, -0.0, 0},
    {"dT negative: linear, no exponent", 15, 20, 1000, 50, 1.3, -5, (-5.0 / 50) * 1000, 0},
    {"dT NaN: passes the guard into pow, clamp 0", kNaN, 20, 1000, 50, 1.3, kNaN, kNaN, 0},
    // Exponent and nominal output.
    {"dT equal to the nominal difference: nominal output", 57.5, 20, 850, 37.5, 1.33, 37.5, 850, 850},
    {"exponent 1: linear on the power-law branch", 45, 20, 1000, 50, 1, 25, 500, 500},
    {"exponent 0: nominal output whatever dT", 21, 20, 1000, 50, 0, 1, 1000, 1000},
    {"negative nominal output: negative, clamped", 70, 20, -1000, 50, 1.3, 50, -1000, 0},
    {"huge ratio and exponent: infinite", 1e300, 0, 1000, 1, 2, 1e300, INFINITY, INFINITY},
};

TEST(RadiatorOutput, EachRegimeGivesItsExpectedBits) {
    for (const Row &r : kRows) {
        const auto out = radiator(r.water, r.room, r.nominal_output, r.nominal_dt, r.exponent);
        EXPECT_TRUE(same_bits_or_nan(out[0], r.dT)) << r.regime << ": dT " << out[0];
        EXPECT_TRUE(same_bits_or_nan(out[1], r.phi)) << r.regime << ": phi " << out[1] << ", want " << r.phi;
        EXPECT_TRUE(same_bits_or_nan(out[2], r.phi_plus))
            << r.regime << ": phi+ " << out[2] << ", want " << r.phi_plus;
    }
}

// The ratio is raised to the exponent; two powers are not divided.
TEST(RadiatorOutput, RaisesTheRatioToTheExponent) {
    const double water = 55.3, room = 21.7, nominal_dt = 49.1, exponent = 1.31;
    volatile double dT = water - room;
    const double want = pow_rt(dT / nominal_dt, exponent) * 723;
    const auto out = radiator(water, room, 723, nominal_dt, exponent);
    EXPECT_TRUE(same_bits_or_nan(out[1], want)) << out[1] << " vs " << want;
}

TEST(RadiatorOutput, NonzeroWordComputesZeroWordWritesZeros) {
    const auto computed = radiator(45, 20, 1000, 50, 1.3);
    for (std::int32_t word : {5, -1, -3}) {
        const auto r = call("TUQ_RADIATOR_CALC", {45, 20, 1000, 50, 1.3}, 5, word, -7.0);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(same_bits_or_nan(r.out[k], computed[k])) << word << ", " << k;
        EXPECT_EQ(r.out[3], -7.0) << "beyond the output length";
        EXPECT_EQ(r.out[4], -7.0) << "beyond the output length";
        EXPECT_EQ(r.echo, word);
    }
    // Inactive: three +0.0 whatever the inputs hold.
    for (const std::vector<double> &in :
         {std::vector<double>{45, 20, 1000, 50, 1.3}, std::vector<double>(5, kNaN)}) {
        const auto r = call("TUQ_RADIATOR_CALC", in, 5, 0, -7.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.out[k], 0.0) << k;
            EXPECT_FALSE(std::signbit(r.out[k])) << k;
        }
        EXPECT_EQ(r.out[3], -7.0);
        EXPECT_EQ(r.out[4], -7.0);
        EXPECT_EQ(r.echo, 0);
    }
}

}  // namespace
