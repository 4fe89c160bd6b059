// TUQ_TRANSM_IRRAD_CALC and TRANSMRAD_4WALLDISTRIB through the loaded
// library: worked values, the area guard, the floor fraction, conservation,
// the active word and one array as both vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "support/bits.hpp"
#include "support/harness.hpp"

using ext_tuq::test::call;
using ext_tuq::test::fn;

using ext_tuq::test::same_bits_or_nan;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Rows below put an area exactly on this value and expect the share undivided, as they do for
// zero, negative and NaN areas.
constexpr double kSmallestArea = 1e-7;
// The next double above the limit, with nothing representable between them. Paired with the row on
// the limit itself, it pins the guard as a strict "area > 1e-7": changing it to ">=" would fail
// the "exactly 1e-7" rows.
const double kJustAboveSmallestArea = std::nextafter(kSmallestArea, kInf);
constexpr double kTwo53 = 9007199254740992.0;  // 2^53: adding 1 is lost


// Requests five outputs and drops the echoed word; the tests of the active word use call directly
// to see the echo and the positions past the fifth.
std::vector<double> transmitted(const std::vector<double> &in, std::int32_t active = 1) {
    return call("TUQ_TRANSM_IRRAD_CALC", in, 5, active).out;
}

std::vector<double> distributed(const std::vector<double> &in, std::int32_t active = 1) {
    return call("TRANSMRAD_4WALLDISTRIB", in, 5, active).out;
}

// ---- Transmission ---------------------------------------------------------------

struct TransmRow {
    // Printed with each failure, so it has to tell the row apart from the others.
    const char *regime;
    std::vector<double> in;  // irradiance 0..3, window area 0..3, transmittance
    // Facades 0..3, then their total.
    double out[5];
};

// Each facade gives irradiance x area x transmittance: 20 x 3 x 0.5 = 30 for facade 1, and 10 + 30
// + 60 + 100 = 200 in the last position. The 2^53 row fixes the order of the sum: from facade 0
// on, both ones are rounded away and the result is 0, while summing from facade 3 down would give
// 2.
const TransmRow kTransm[] = {
    {"worked values", {10, 20, 30, 40, 2, 3, 4, 5, 0.5}, {10, 30, 60, 100, 200}},
    {"blocks swapped: only the product counts", {2, 3, 4, 5, 10, 20, 30, 40, 0.5},
     {10, 30, 60, 100, 200}},
    {"transmittance 0: all zero", {10, 20, 30, 40, 2, 3, 4, 5, 0}, {0, 0, 0, 0, 0}},
    {"no window on facade 1", {10, 20, 30, 40, 2, 0, 4, 5, 0.5}, {10, 0, 60, 100, 170}},
    {"total added from facade 0 to 3: 2^53 + 1 + 1 - 2^53 is 0",
     {kTwo53, 1, 1, -kTwo53, 1, 1, 1, 1, 1}, {kTwo53, 1, 1, -kTwo53, 0}},
    {"NaN irradiance passes to its facade and the total", {10, kNaN, 30, 40, 2, 3, 4, 5, 0.5},
     {10, kNaN, 60, 100, kNaN}},
    {"NaN transmittance reaches every output", {10, 20, 30, 40, 2, 3, 4, 5, kNaN},
     {kNaN, kNaN, kNaN, kNaN, kNaN}},
};

TEST(TransmittedIrradiance, EachRegimeGivesItsExpectedBits) {
    for (const TransmRow &r : kTransm) {
        const auto out = transmitted(r.in);
        for (int k = 0; k < 5; ++k) {
            // Plain equality would reject the rows that expect NaN, since NaN never equals itself.
            EXPECT_TRUE(same_bits_or_nan(out[k], r.out[k]))
                << r.regime << ": outputs[" << k << "] = " << out[k] << ", want " << r.out[k];
        }
    }
}

// The facade's two factors are multiplied first, the common factor last:
// (I A) tau and I (A tau) differ in the last bit for these values.
TEST(TransmittedIrradiance, FacadeProductBeforeTransmittance) {
    const double I = 0.1, A = 0.7, tau = 0.3;
    // Volatile operands are read at run time, so the compiler can't fold the reference product or
    // regroup it.
    volatile double vi = I, va = A, vt = tau;
    const double grouped = (vi * va) * vt;
    // Without this check the loop below could pass for either grouping and prove nothing about the
    // order of the multiplications.
    ASSERT_NE(grouped, vi * (va * vt));  // the values do tell the groupings apart
    // All four facades get the same pair of factors, so one reference value serves them all. The
    // total in the last position is not compared here.
    const auto out = transmitted({I, I, I, I, A, A, A, A, tau});
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(same_bits_or_nan(out[k], grouped)) << "facade " << k;
}

// ---- Distribution ---------------------------------------------------------------

struct DistribRow {
    const char *regime;
    std::vector<double> in;  // radiation 0..3, wall area 0..3, floor area, floor fraction
    // Walls 0..3, then the floor.
    double out[5];
};

// A wall receives the radiation that entered through the facade opposite, index (k + 2) % 4, times
// 1 - floor fraction, divided by its own area. In the first row wall 0 gets 300 x 0.4 / 10 = 12
// and the floor 1000 x 0.6 / 20 = 30. Where an area fails the guard, the undivided product is
// expected: 600 for the floor. Fractions outside 0..1 are not clamped: 1.5 leaves the walls a
// share of -0.5, so wall 0 gets 300 x -0.5 / 10 = -15.
const DistribRow kDistrib[] = {
    {"worked values", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 1000 * 0.6 / 20}},
    {"floor fraction 0: floor nothing, walls everything", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0},
     {30, 400.0 / 11, 100.0 / 12, 200.0 / 13, 0}},
    {"floor fraction 1: walls nothing, floor everything", {100, 200, 300, 400, 10, 11, 12, 13, 20, 1},
     {0, 0, 0, 0, 50}},
    {"radiation through facade 0 alone: wall 2 and floor", {100, 0, 0, 0, 10, 11, 12, 13, 20, 0.6},
     {0, 0, 100 * 0.4 / 12, 0, 100 * 0.6 / 20}},
    {"floor fraction above 1: walls negative", {100, 200, 300, 400, 10, 10, 10, 10, 20, 1.5},
     {-15, -20, -5, -10, 75}},
    {"floor fraction below 0: floor negative", {100, 200, 300, 400, 10, 10, 10, 10, 20, -0.5},
     {45, 60, 15, 30, -25}},
    {"wall area exactly 1e-7: undivided", {100, 200, 300, 400, kSmallestArea, 11, 12, 13, 20, 0.6},
     {300 * 0.4, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 30}},
    {"wall area just above 1e-7: divided",
     {100, 200, 300, 400, kJustAboveSmallestArea, 11, 12, 13, 20, 0.6},
     {300 * 0.4 / kJustAboveSmallestArea, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 30}},
    {"wall areas 0, negative, NaN: undivided", {100, 200, 300, 400, 0, -11, kNaN, 13, 20, 0.6},
     {300 * 0.4, 400 * 0.4, 100 * 0.4, 200 * 0.4 / 13, 30}},
    {"floor area exactly 1e-7: undivided", {100, 200, 300, 400, 10, 11, 12, 13, kSmallestArea, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 600}},
    {"floor area just above 1e-7: divided",
     {100, 200, 300, 400, 10, 11, 12, 13, kJustAboveSmallestArea, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 600 / kJustAboveSmallestArea}},
    {"floor area 0: undivided", {100, 200, 300, 400, 10, 11, 12, 13, 0, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 600}},
    {"floor area negative: undivided", {100, 200, 300, 400, 10, 11, 12, 13, -20, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 600}},
    {"floor area NaN: undivided", {100, 200, 300, 400, 10, 11, 12, 13, kNaN, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, 600}},
    {"floor total added 3, 2, 0, 1: -2^53 + 1 + 2^53 + 1 is 2; wall 1 gets -2^53 x 0",
     {kTwo53, 1, 1, -kTwo53, 1, 1, 1, 1, 1, 1}, {0, -0.0, 0, 0, 2}},
    {"NaN radiation: its wall and the floor", {100, 200, kNaN, 400, 10, 11, 12, 13, 20, 0.6},
     {kNaN, 400 * 0.4 / 11, 100 * 0.4 / 12, 200 * 0.4 / 13, kNaN}},
    {"NaN floor fraction: everything", {100, 200, 300, 400, 10, 11, 12, 13, 20, kNaN},
     {kNaN, kNaN, kNaN, kNaN, kNaN}},
    {"infinite radiation: its wall and the floor", {100, kInf, 300, 400, 10, 11, 12, 13, 20, 0.6},
     {300 * 0.4 / 10, 400 * 0.4 / 11, 100 * 0.4 / 12, kInf, kInf}},
};

TEST(FourWallDistribution, EachRegimeGivesItsExpectedBits) {
    // The expected values are written in the function's grouping, (radiation x
    // fraction) / area, and 1.0 - 0.6 is the double 0.4, so they are exact.
    for (const DistribRow &r : kDistrib) {
        const auto out = distributed(r.in);
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(same_bits_or_nan(out[k], r.out[k]))
                << r.regime << ": outputs[" << k << "] = " << out[k] << ", want " << r.out[k];
        }
    }
}

// Bit-exact shares: (radiation x wall fraction) / area, the product first.
TEST(FourWallDistribution, ProductBeforeDivision) {
    // None of these decimals is exact in binary, so the products and quotients round and a
    // different order of operations can show in the last bit.
    const std::vector<double> in = {0.1, 0.2, 0.7, 0.3, 0.9, 1.1, 1.3, 1.7, 2.9, 0.35};
    const auto out = distributed(in);
    volatile double f = in[9];
    const double w = 1.0 - f;
    for (int k = 0; k < 4; ++k) {
        // The index wraps to the opposite facade: wall 0 reads in[2] = 0.7 and wall 3 reads in[1]
        // = 0.2. The wall areas start at in[4].
        volatile double rad = in[(k + 2) % 4], area = in[4 + k];
        EXPECT_TRUE(same_bits_or_nan(out[k], (rad * w) / area)) << "wall " << k;
    }
    // The floor total is summed in the order 3, 2, 0, 1, the same order the 2^53 row in the table
    // pins. Summing by rising index may round differently and break the bit comparison.
    volatile double s = ((in[3] + in[2]) + in[0]) + in[1];
    EXPECT_TRUE(same_bits_or_nan(out[4], (s * f) / in[8]));
}

// With every area usable, walls and floor take exactly what came in.
TEST(FourWallDistribution, ConservesRadiation) {
    // The fixed seed repeats the same cases on every run with a given standard library, so a
    // failing case number can be reproduced.
    std::mt19937_64 gen(20261222);
    // Areas start at 0.5, far above the 1e-7 guard. An undivided share multiplied by its area
    // below would not give back the radiation received, and the balance would not close.
    std::uniform_real_distribution<double> radiation(0, 2000), area(0.5, 40), fraction(0, 1);
    for (int c = 0; c < 12; ++c) {
        std::vector<double> in(10);
        for (int k = 0; k < 4; ++k) in[k] = radiation(gen);
        for (int k = 4; k < 9; ++k) in[k] = area(gen);
        in[9] = fraction(gen);
        const auto out = distributed(in);
        // Outputs are per unit of area, so each is multiplied by its own area again before the
        // sum.
        double received = out[4] * in[8];
        for (int k = 0; k < 4; ++k) received += out[k] * in[4 + k];
        const double came_in = in[0] + in[1] + in[2] + in[3];
        // The tolerance is relative because dividing, multiplying back and summing in another
        // order each round: for 4000 coming in, it allows a difference of 4e-9.
        EXPECT_NEAR(received, came_in, 1e-12 * came_in) << "case " << c;
    }
}

// ---- Active word and shared arrays -------------------------------------------------

TEST(WindowExports, NonzeroWordComputesZeroWordWritesZeros) {
    struct Export {
        const char *name;
        std::vector<double> in;
    };
    const Export exports[] = {
        {"TUQ_TRANSM_IRRAD_CALC", {10, 20, 30, 40, 2, 3, 4, 5, 0.5}},
        {"TRANSMRAD_4WALLDISTRIB", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6}},
    };
    for (const Export &e : exports) {
        // Word 1 supplies the reference; the words below must reproduce it bit for bit.
        const auto computed = call(e.name, e.in, 5, 1).out;
        // Negative words and one other than 1 are included so that a test such as "> 0" or "== 1"
        // in place of "!= 0" would be caught.
        for (std::int32_t word : {5, -1, -3}) {
            // Seven positions filled with -7.0 are offered although the exports have five outputs,
            // so a write past the fifth shows in the last two.
            const auto r = call(e.name, e.in, 7, word, -7.0);
            for (int k = 0; k < 5; ++k) {
                EXPECT_TRUE(same_bits_or_nan(r.out[k], computed[k])) << e.name << " word " << word << ", " << k;
            }
            EXPECT_EQ(r.out[5], -7.0) << e.name << ": beyond the output length";
            EXPECT_EQ(r.out[6], -7.0) << e.name << ": beyond the output length";
            // The echo is the word as given, not reduced to 1.
            EXPECT_EQ(r.echo, word) << e.name;
        }
        // Inactive: five +0.0 whatever the inputs hold, nothing beyond.
        const std::vector<double> nan_in(e.in.size(), kNaN);
        // The NaN pass shows that the zeros don't depend on the inputs: a result calculated from
        // them, even multiplied by 0, would be NaN.
        for (const auto *in : {&e.in, &nan_in}) {
            const auto r = call(e.name, *in, 7, 0, -7.0);
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(r.out[k], 0.0) << e.name << ", " << k;
                // The comparison above accepts -0.0 as equal to 0.0, so the sign needs a check of
                // its own.
                EXPECT_FALSE(std::signbit(r.out[k])) << e.name << ", " << k;
            }
            EXPECT_EQ(r.out[5], -7.0) << e.name;
            EXPECT_EQ(r.out[6], -7.0) << e.name;
            EXPECT_EQ(r.echo, 0) << e.name;
        }
    }
}

// Every input is read before the first output is written, so the host may
// pass one array as both vectors. The inputs are chosen so that an output
// written early would change a later result.
TEST(WindowExports, OneArrayAsBothVectors) {
    struct Export {
        const char *name;
        std::vector<double> in;
    };
    // In the distribution, wall 0 yields 300 x 0.4 / 10 = 12. Stored too early, it would replace
    // the 100 in position 0 that wall 2 still needs, giving 12 x 0.4 / 12 = 0.4 instead of 3.33.
    const Export exports[] = {
        {"TUQ_TRANSM_IRRAD_CALC", {10, 20, 30, 40, 2, 3, 4, 5, 0.5}},
        {"TRANSMRAD_4WALLDISTRIB", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6}},
    };
    for (const Export &e : exports) {
        const auto separate = call(e.name, e.in, 5).out;
        // Both input vectors, with nine and ten values, are longer than the five outputs, so the
        // array needs no extra room.
        std::vector<double> both = e.in;
        std::int32_t active = 1, echo = 0;
        // The export is called directly because both vector arguments must be the same pointer.
        fn(e.name)(nullptr, nullptr, both.data(), &active, both.data(), &echo);
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(same_bits_or_nan(both[k], separate[k])) << e.name << ", outputs[" << k << "]";
        }
        // Positions from 5 on are inputs only and must come back unchanged.
        for (std::size_t k = 5; k < e.in.size(); ++k) {
            EXPECT_EQ(both[k], e.in[k]) << e.name << ": input " << k << " beyond the outputs";
        }
        // The echo started at 0, so a 1 proves that it was written.
        EXPECT_EQ(echo, 1);
    }
}

}  // namespace
