// Buried-pipe and borehole exports through the loaded library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/bits.hpp"
#include "support/harness.hpp"

using ext_tuq::test::agrees12;
using ext_tuq::test::call;
using ext_tuq::test::fn;
using ext_tuq::test::quiet_nan;
using ext_tuq::test::same_bits;

namespace {

// Has two uses: a selector value the exports must reject, and, in kTwinQ1, the mark for a size and
// series whose pipes give no heat loss.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The value rounded to `digits` significant digits reads as `want`, the way
// the worked values are quoted.
bool rounds_to(double got, double want, int digits = 6) {
    // "%.*e" prints one digit before the point, so a precision of digits - 1 gives `digits`
    // significant digits: 29.0934 at 6 digits becomes "2.90934e+01". Formatting both numbers the
    // same way and comparing the text makes rounding the criterion, with no tolerance to choose.
    char g[64], w[64];
    std::snprintf(g, sizeof g, "%.*e", digits - 1, got);
    std::snprintf(w, sizeof w, "%.*e", digits - 1, want);
    return std::strcmp(g, w) == 0;
}

// Used in failure messages of the bit-for-bit tests. Seventeen significant digits tell any two
// different finite doubles apart, so a difference in the last bit still shows in the text.
std::string show(const std::vector<double> &v) {
    std::string s;
    char buf[40];
    for (double x : v) {
        // The separator is printed before an element once s holds text, so none precedes the
        // first. The longest %.17g result is 24 characters, which with ", " and the terminator
        // fits in buf.
        std::snprintf(buf, sizeof buf, "%s%.17g", s.empty() ? "" : ", ", x);
        s += buf;
    }
    return "{" + s + "}";
}

// Fixes the argument order for the tests below: the two selectors, the two pipe temperatures, then
// the ground. The trailing underscore is part of the export's name; MPUK_ (buried pair, outputs q1
// and q2) and MPUK (twin pipe) are different exports.
std::vector<double> mpuk_(double size, double series, double T1, double T2, double Tg) {
    return call("MPUK_", {size, series, T1, T2, Tg}, 2).out;
}
// Outputs are q1, q2, Sg, Sp and Sc in that order, so the tests reach the three terms from index 2
// on.
std::vector<double> mpuk(double size, double series, double T1, double T2, double Tg) {
    return call("MPUK", {size, series, T1, T2, Tg}, 5).out;
}

// ---- Reference values -------------------------------------------------------

struct PairRow {
    const char *regime;
    double size, series, T1, T2, Tg;
    double q1, q2;
};

// The first two rows reappear in kPairQ1 as [5][2] and [16][3]. What this table adds is q2 and
// other temperatures, among them ground below zero, where the temperature differences exceed the
// pipe temperatures themselves.
const PairRow kPairRows[] = {
    {"DN50 series 3, supply/return over 8 degC ground", 5, 3, 80, 50, 8, 11.4155239415, 6.50757428998},
    {"largest size, thickest series", 16, 4, 80, 50, 8, 27.6778873901, 15.9028382305},
    {"smallest size, thinnest series", 0, 1, 70, 40, 10, 6.47452178403, 3.16081303192},
    {"ground below zero", 8, 2, 90, 60, -5, 21.2349757100, 14.2701056755},
};

TEST(PipePair, GivesTheReferenceHeatLosses) {
    for (const PairRow &r : kPairRows) {
        // Expected values carry 12 significant digits, so agrees12 allows a relative error below
        // 5e-12 in place of equality.
        const auto res = call("MPUK_", {r.size, r.series, r.T1, r.T2, r.Tg}, 2);
        EXPECT_TRUE(agrees12(res.out[0], r.q1)) << r.regime << ": q1 " << res.out[0];
        EXPECT_TRUE(agrees12(res.out[1], r.q2)) << r.regime << ": q2 " << res.out[1];
    }
}

struct TwinRow {
    const char *regime;
    double size, series, T1, T2, Tg;
    double q[5];  // q1, q2, Sg, Sp, Sc
};

// The first and last rows differ in their pipe temperatures alone, so Sg, Sp and Sc repeat. They
// also show how the flows split: 80 and 50 average 65, and the mean of 11.3241 and 3.3421 is
// 7.3331, the flow at 65/65. The remaining 3.9910 is the antisymmetric part, added to q1 and taken
// from q2.
const TwinRow kTwinRows[] = {
    {"DN50 series 3, supply/return over 8 degC ground", 5, 3, 80, 50, 8,
     {11.3241237168, 3.34205839592, 0.0844013249644, 1.41838582785, -0.0254558885305}},
    {"smallest size, series 4 (widest casing margin)", 0, 4, 80, 50, 8,
     {5.82725043839, 1.04323731265, 0.0919324198212, 2.80667563592, -0.00256486011408}},
    {"DN100 series 4, cooler supply over 5 degC ground", 8, 4, 70, 40, 5,
     {10.0256796594, 1.32801599108, 0.0610076076205, 1.61432546207, -0.0143258137267}},
    {"DN200 series 3, ground below zero", 11, 3, 90, 60, -5,
     {23.7720466593, 12.1531128535, 0.0496516696345, 0.996870320994, -0.0490492811388}},
    {"equal pipe temperatures: no antisymmetric part", 5, 3, 65, 65, 8,
     {7.33309105637, 7.33309105637, 0.0844013249644, 1.41838582785, -0.0254558885305}},
};

TEST(TwinPipe, GivesTheReferenceHeatLossesAndTerms) {
    const char *names[5] = {"q1", "q2", "Sg", "Sp", "Sc"};
    for (const TwinRow &r : kTwinRows) {
        const auto out = mpuk(r.size, r.series, r.T1, r.T2, r.Tg);
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(agrees12(out[k], r.q[k])) << r.regime << ": " << names[k] << " " << out[k];
    }
}

// q1 at T1 80, T2 50, Tg 8 for every selector pair, from a literal evaluation
// of the formulas on the tabulated dimensions: each entry of the service-pipe
// and casing tables and each step of the spacing rules shows in its row.
// Columns: series 1 to 4 (MPUK_), series 3 and 4 (MPUK); rows: size 0 to 16.
const double kPairQ1[17][4] = {
    {7.75923309283, 6.94132634908, 6.94132634908, 6.94132634908},  // DN15
    {9.11036920763, 8.00306978901, 7.42348295493, 7.42348295493},  // DN20
    {10.9518421931, 9.38989591933, 8.60187139001, 8.60187139001},  // DN25
    {11.4036882366, 10.2618391381, 9.42114223921, 9.42114223921},  // DN32
    {12.983530971, 11.5235027485, 10.4738747247, 10.4738747247},  // DN40
    {14.576214509, 12.9360742493, 11.4155239415, 11.4155239415},  // DN50
    {17.1699734511, 14.5897998294, 12.8760317082, 12.8760317082},  // DN65
    {17.9471334878, 15.4206925656, 13.5473030084, 13.5473030084},  // DN80
    {18.7854256292, 16.1311202608, 14.1575520679, 14.1575520679},  // DN100
    {21.7863167384, 18.5139923145, 15.8434651852, 15.8434651852},  // DN125
    {25.67893545, 20.8926685862, 17.4575455336, 17.4575455336},  // DN150
    {28.0301288371, 22.0773285174, 18.2292418646, 18.2292418646},  // DN200
    {27.1416775942, 21.4915065344, 21.4915065344, 18.1771580819},  // DN250
    {31.0420688735, 24.402085712, 24.402085712, 20.0912913285},  // DN300
    {32.0597701605, 24.5197207678, 24.5197207678, 19.7967902},  // DN400
    {44.4276099108, 31.0156921708, 31.0156921708, 23.8707582908},  // DN500
    {57.9556503838, 37.1618372129, 37.1618372129, 27.6778873901},  // DN600
};
// Indexed [size][series - 3], since MPUK takes series 3 and 4 only. NaN marks the pairs whose
// service pipes do not fit in the casing: size 14 at series 3, and sizes 15 and 16 at both series.
const double kTwinQ1[17][2] = {
    {6.66583434923, 5.82725043839},  // DN15
    {7.9372548109, 6.71082414383},  // DN20
    {8.81196585345, 7.17918975484},  // DN25
    {8.64172059554, 7.93999417393},  // DN32
    {9.83832617565, 8.87867387028},  // DN40
    {11.3241237168, 8.96600753383},  // DN50
    {11.4814083531, 10.1353847413},  // DN65
    {12.1963604138, 10.5250963167},  // DN80
    {15.2659882786, 10.8204383549},  // DN100
    {14.2256729623, 10.622236629},  // DN125
    {16.6775536524, 11.4692432122},  // DN150
    {18.6078049793, 11.947256554},  // DN200
    {17.4329065656, 11.8760316583},  // DN250
    {35.700705034, 15.1842711797},  // DN300
    {kNaN, 30.9749405571},  // DN400
    {kNaN, kNaN},  // DN500
    {kNaN, kNaN},  // DN600
};

// Walks both tables in full at one set of temperatures. A wrong diameter or spacing therefore
// fails at its own size and series, and the message names the entry to look at.
TEST(PipeTables, EveryEntryReachesTheHeatLoss) {
    for (int size = 0; size <= 16; ++size) {
        for (int series = 1; series <= 4; ++series) {
            const double q1 = mpuk_(size, series, 80, 50, 8)[0];
            EXPECT_TRUE(agrees12(q1, kPairQ1[size][series - 1]))
                << "MPUK_ size " << size << " series " << series << ": q1 " << q1;
        }
        for (int series = 3; series <= 4; ++series) {
            const double want = kTwinQ1[size][series - 3];
            const double q1 = mpuk(size, series, 80, 50, 8)[0];
            // A NaN expectation needs its own branch: agrees12 compares with < and >, which are
            // false for NaN, so it would report a mismatch even when the export rightly returns
            // NaN.
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(q1)) << "MPUK size " << size << " series " << series;
            } else {
                EXPECT_TRUE(agrees12(q1, want))
                    << "MPUK size " << size << " series " << series << ": q1 " << q1;
            }
        }
    }
}

// The casing term is negative for every selector pair that computes: sigma
// is negative and M = rc^4 - e^4 is below rc^4.
TEST(TwinPipe, CasingTermNegativeOverTheTables) {
    for (int size = 0; size <= 16; ++size) {
        for (int series = 3; series <= 4; ++series) {
            const auto out = mpuk(size, series, 80, 50, 8);
            // q1 stands for the whole call here, because a pair that does not fit gives NaN in all
            // five outputs; PipesThatDoNotFitGiveNaNEverywhere checks that. Without the skip the
            // comparisons below would fail on NaN.
            if (std::isnan(out[0])) continue;  // pipes that do not fit: see below
            EXPECT_LT(out[4], 0.0) << "size " << size << " series " << series;
            EXPECT_GT(out[2], 0.0) << "size " << size << " series " << series;
            EXPECT_GT(out[3], 0.0) << "size " << size << " series " << series;
            // q2 belongs to the cooler pipe at 50, which receives the least drive over ground at
            // 8. The sign of q1 is already pinned by the values in kTwinQ1.
            EXPECT_GT(out[1], 0.0) << "hot pipes lose heat: size " << size << " series " << series;
        }
    }
}

// Tb, T1, T2, lambda_p, lambda_f, lambda_g, Di, Dp, Db, E, h.
std::vector<double> borehole_inputs(double lambda_f, double lambda_g, double Tb = 10,
                                    double T1 = 4, double T2 = 2) {
    // The defaults put both pipes below the wall temperature, 4 and 2 against 10, and the flows
    // come out positive: here q counts heat from the wall into the pipe, the opposite sense to the
    // buried-pipe exports. Tests change single entries by position, for example E at index 9.
    return {Tb, T1, T2, 0.4, lambda_f, lambda_g, 0.0262, 0.032, 0.11, 0.06, 1500};
}

// Outputs are q1, q2, R11 and R12: flows first, then the resistances they were worked out from.
std::vector<double> borehole(const std::vector<double> &in) {
    return call("BOREHOLE", in, 4).out;
}

struct BoreholeRow {
    const char *regime;
    double lambda_f, lambda_g;
    // The resistances come first in this struct but last in the outputs, so q1 is compared with
    // out[0] and R11 with out[2]. Keep the two orders apart when adding rows.
    double R11, R12, q1, q2;
};

// R12 may be negative. In the second row it is ln(Db / 2E) / (2 pi lambda_f) = ln(0.11 / 0.12) /
// (2 pi * 2.0) = -0.08701 * 0.07958 = -0.006924, below zero because 2E exceeds Db.
const BoreholeRow kBoreholeRows[] = {
    {"ground conducts better than the filling (sigma < 0)", 1.5, 2.5,
     0.209311, -0.00232340, 29.0934, 38.5436},
    {"equal conductivities (sigma = 0, no image terms)", 2.0, 2.0,
     0.185925, -0.00692415, 33.9205, 44.2912},
};

TEST(Borehole, WorkedValues) {
    for (const BoreholeRow &r : kBoreholeRows) {
        const auto out = borehole(borehole_inputs(r.lambda_f, r.lambda_g));
        EXPECT_TRUE(rounds_to(out[0], r.q1)) << r.regime << ": q1 " << out[0];
        EXPECT_TRUE(rounds_to(out[1], r.q2)) << r.regime << ": q2 " << out[1];
        EXPECT_TRUE(rounds_to(out[2], r.R11)) << r.regime << ": R11 " << out[2];
        EXPECT_TRUE(rounds_to(out[3], r.R12)) << r.regime << ": R12 " << out[3];
    }
}

// The intermediates of the first worked case, recovered from the outputs:
// the delta-network conductances from R11 and R12, and the image terms as the
// change of R11 and R12 against equal conductivities at the same filling.
TEST(Borehole, WorkedIntermediates) {
    // Both calls use a filling of 1.5, so wall, film and distance terms are equal in the two and
    // drop out of the differences taken below. What remains comes from the ground conductivity.
    const auto img = borehole(borehole_inputs(1.5, 2.5));
    const auto flat = borehole(borehole_inputs(1.5, 1.5));
    const double R11 = img[2], R12 = img[3];
    // Determinant of the symmetric resistance matrix, used to invert it: A = (R11 - R12) / Delta
    // couples a pipe to the wall, B = R12 / Delta couples the pipes. With the worked numbers q1 =
    // A (10 - 4) + B (2 - 4) = 28.9873 + 0.1061 = 29.0934, the value in kBoreholeRows.
    const double Delta = R11 * R11 - R12 * R12;
    EXPECT_TRUE(rounds_to(Delta, 0.0438056)) << Delta;
    EXPECT_TRUE(rounds_to((R11 - R12) / Delta, 4.83121)) << "A";
    EXPECT_TRUE(rounds_to(R12 / Delta, -0.0530390)) << "B";

    // The filling's resistance factor 1 / (2 pi lambda_f). Dividing a resistance difference by it
    // leaves the dimensionless image term; for R11 that is (0.209311 - 0.218678) / 0.106103, about
    // -0.0883.
    const double kf = 1 / ((3.141592653589793 * 2) * 1.5);  // 0.106103
    const double I_self = (R11 - flat[2]) / kf;
    const double I_mut = (R12 - flat[3]) / kf;
    // Differences of nearby resistances lose a few digits: five are enough
    // to pin the image terms and their signs.
    EXPECT_TRUE(rounds_to(I_self, -0.0882848, 5)) << "I_self " << I_self;
    EXPECT_TRUE(rounds_to(I_mut, 0.0651138, 5)) << "I_mut " << I_mut;

    // With sigma = 0: R11 = R_wall + R_film + ln(Db / Dp) kf.
    const double pipe = flat[2] - std::log(0.11 / 0.032) * kf;
    // The two parts follow from the inputs: the wall is ln(0.032 / 0.0262) / (2 pi * 0.4) =
    // 0.0795681, the film 1 / (pi * 0.0262 * 1500) = 0.00809949.
    EXPECT_TRUE(rounds_to(pipe, 0.0795681 + 0.00809949, 5)) << "R_wall + R_film " << pipe;
}

// Against equal conductivities at the same filling, a better-conducting
// ground lowers R11 and raises R12, a worse one does the opposite.
TEST(Borehole, ImageTermsShiftTheResistances) {
    // The filling stays at 2.0 in the three calls. Changing it instead would move the other terms
    // of R11 and R12 too, and the direction of the shift would no longer show the image terms
    // alone.
    const auto flat = borehole(borehole_inputs(2.0, 2.0));
    const auto better = borehole(borehole_inputs(2.0, 3.0));
    const auto worse = borehole(borehole_inputs(2.0, 1.0));
    EXPECT_LT(better[2], flat[2]);
    EXPECT_GT(better[3], flat[3]);
    EXPECT_GT(worse[2], flat[2]);
    EXPECT_LT(worse[3], flat[3]);
}

// E * 2 = Db: the distance term of R12 vanishes and only the image term
// is left; with equal conductivities R12 is exactly 0.
TEST(Borehole, ShankSpacingHalfTheBorehole) {
    std::vector<double> in = borehole_inputs(2.0, 2.0);
    // Comparing with exactly 0.0 works because doubling a double is exact: 2 * 0.055 is the same
    // double as 0.11, so the ratio is 1 and its logarithm 0.
    in[9] = 0.055;  // Db / 2
    EXPECT_EQ(borehole(in)[3], 0.0);
}

// q1 + q2 = (2 Tb - T1 - T2) / (R11 + R12): the coupling terms cancel.
TEST(Borehole, FlowsSumOverTheParallelResistance) {
    for (double lg : {1.0, 2.0, 3.5}) {
        const auto out = borehole(borehole_inputs(2.0, lg, 12, 3, 7));
        // At lambda_g 2 this is 14 / (0.185925 - 0.006924), about 78.21. The unequal pipe
        // temperatures, 3 and 7, make the coupling terms nonzero, so they really have to cancel.
        // The two sides round differently, hence a relative tolerance of 1e-12.
        const double want = (2 * 12.0 - 3 - 7) / (out[2] + out[3]);
        EXPECT_NEAR(out[0] + out[1], want, 1e-12 * std::fabs(want)) << "lambda_g " << lg;
    }
}

// ---- Symmetries -------------------------------------------------------------

// One temperature case of a symmetry, labelled by the regime it covers.
struct TempRow {
    // For the buried exports Tg is the ground temperature; the borehole calls pass the same field
    // as the wall temperature Tb.
    const char *regime;
    double T1, T2, Tg;
};

const TempRow kTempRows[] = {
    {"supply above return, both above ground", 80, 50, 8},
    {"return above supply", 40, 75.5, 10},
    {"one pipe below ground temperature (cooling)", 6, 55, 12},
    {"ground below zero, fractional temperatures", 90.125, 60.3, -5.7},
};

// Selector pairs of MPUK_ and of MPUK covering small, mid and large sizes.
const double kPairSelectors[][2] = {{0, 1}, {5, 3}, {8, 2}, {12, 4}, {16, 4}};
// All of these fit in their casings; 13/3 and 14/4 are the largest that do at series 3 and 4. A
// pair that does not fit would yield NaNs, and comparing those bits says nothing about symmetry.
const double kTwinSelectors[][2] = {{0, 3}, {5, 3}, {8, 4}, {13, 3}, {14, 4}};

// Swapping T1 and T2 must swap q1 and q2 to the last bit, not just closely. That holds only while
// both flows are computed by mirrored operations, so reordering the arithmetic for one pipe can
// break this test though the result stays accurate.
TEST(PipeSymmetry, ExchangingPipeTemperaturesExchangesFlows) {
    for (const TempRow &t : kTempRows) {
        for (const auto &s : kPairSelectors) {
            const auto a = mpuk_(s[0], s[1], t.T1, t.T2, t.Tg);
            const auto b = mpuk_(s[0], s[1], t.T2, t.T1, t.Tg);
            EXPECT_TRUE(same_bits(a[0], b[1]) && same_bits(a[1], b[0]))
                << "MPUK_ " << s[0] << "/" << s[1] << ", " << t.regime << ": " << show(a) << " vs "
                << show(b);
        }
        for (const auto &s : kTwinSelectors) {
            const auto a = mpuk(s[0], s[1], t.T1, t.T2, t.Tg);
            const auto b = mpuk(s[0], s[1], t.T2, t.T1, t.Tg);
            EXPECT_TRUE(same_bits(a[0], b[1]) && same_bits(a[1], b[0]))
                << "MPUK " << s[0] << "/" << s[1] << ", " << t.regime << ": " << show(a) << " vs "
                << show(b);
            // Skips q1 and q2 and compares Sg, Sp and Sc, which depend on the geometry and not on
            // the temperatures.
            EXPECT_TRUE(same_bits(std::vector<double>(a.begin() + 2, a.end()),
                                  std::vector<double>(b.begin() + 2, b.end())))
                << "MPUK terms change with the temperatures, " << t.regime;
        }
        // With the filling at 2.0 these cover ground that conducts worse, equally and better, so
        // the swap is tried with image terms of both signs and with none.
        for (double lg : {1.0, 2.0, 3.0}) {
            const auto a = borehole(borehole_inputs(2.0, lg, t.Tg, t.T1, t.T2));
            const auto b = borehole(borehole_inputs(2.0, lg, t.Tg, t.T2, t.T1));
            EXPECT_TRUE(same_bits(a[0], b[1]) && same_bits(a[1], b[0]) && same_bits(a[2], b[2]) &&
                        same_bits(a[3], b[3]))
                << "BOREHOLE lambda_g " << lg << ", " << t.regime << ": " << show(a) << " vs "
                << show(b);
        }
    }
}

// With T1 equal to T2 the antisymmetric part is zero, and both flows reduce to the same expression
// with the same bits. In the last row nothing drives a flow at all, yet the geometry terms and
// resistances must still come out in full.
TEST(PipeSymmetry, EqualPipeTemperaturesGiveEqualFlows) {
    const TempRow rows[] = {
        {"both above ground", 65, 65, 8},
        {"both below ground", -3.5, -3.5, 12},
        {"both at ground temperature: no flow", 8, 8, 8},
    };
    for (const TempRow &t : rows) {
        for (const auto &s : kPairSelectors) {
            const auto a = mpuk_(s[0], s[1], t.T1, t.T2, t.Tg);
            EXPECT_TRUE(same_bits(a[0], a[1])) << "MPUK_ " << s[0] << "/" << s[1] << ", "
                                                << t.regime << ": " << show(a);
            if (t.T1 == t.Tg) {
                // Compared by value, so -0.0 is accepted as well. q2 needs no check of its own:
                // the line above has shown it has the same bits.
                EXPECT_EQ(a[0], 0.0) << "MPUK_, " << t.regime;
            }
        }
        for (const auto &s : kTwinSelectors) {
            const auto a = mpuk(s[0], s[1], t.T1, t.T2, t.Tg);
            EXPECT_TRUE(same_bits(a[0], a[1])) << "MPUK " << s[0] << "/" << s[1] << ", "
                                                << t.regime << ": " << show(a);
            if (t.T1 == t.Tg) {
                EXPECT_EQ(a[0], 0.0) << "MPUK, " << t.regime;
                // The three terms do not depend on the temperatures.
                const auto warm = mpuk(s[0], s[1], 80, 50, 8);
                EXPECT_TRUE(same_bits(std::vector<double>(a.begin() + 2, a.end()),
                                      std::vector<double>(warm.begin() + 2, warm.end())))
                    << "MPUK terms at rest, " << s[0] << "/" << s[1];
            }
        }
        const auto a = borehole(borehole_inputs(1.5, 2.5, t.Tg, t.T1, t.T2));
        EXPECT_TRUE(same_bits(a[0], a[1])) << "BOREHOLE, " << t.regime << ": " << show(a);
        if (t.T1 == t.Tg) {
            EXPECT_EQ(a[0], 0.0) << "BOREHOLE, " << t.regime;
            const auto ref = borehole(borehole_inputs(1.5, 2.5));
            EXPECT_TRUE(same_bits(a[2], ref[2]) && same_bits(a[3], ref[3]))
                << "BOREHOLE resistances change with the temperatures";
        }
    }
}

// The ground (or wall) temperature halfway between the two pipes: the flows
// are exact opposites.
TEST(PipeSymmetry, HalfwayGroundGivesOppositeFlows) {
    // Tg is the exact mean, and the values are whole or binary fractions, so the differences are
    // exact opposites: 80 - 65 = 15 and 50 - 65 = -15, or 7.25 + 2.75 = 10 and -12.75 + 2.75 =
    // -10. A row with decimals such as 60.3 could bring in rounding that spoils the equality.
    const TempRow rows[] = {
        {"whole degrees", 80, 50, 65},
        {"pipe 2 the warmer", 20, 70, 45},
        {"fractional, ground below zero", 7.25, -12.75, -2.75},
    };
    for (const TempRow &t : rows) {
        for (const auto &s : kPairSelectors) {
            const auto a = mpuk_(s[0], s[1], t.T1, t.T2, t.Tg);
            EXPECT_EQ(a[1], -a[0]) << "MPUK_ " << s[0] << "/" << s[1] << ", " << t.regime;
            // Two zero flows would also satisfy the line above, since 0 equals -0, so the flow
            // must be shown to exist.
            EXPECT_NE(a[0], 0.0);
        }
        for (const auto &s : kTwinSelectors) {
            const auto a = mpuk(s[0], s[1], t.T1, t.T2, t.Tg);
            EXPECT_EQ(a[1], -a[0]) << "MPUK " << s[0] << "/" << s[1] << ", " << t.regime;
            EXPECT_NE(a[0], 0.0);
        }
        const auto a = borehole(borehole_inputs(1.5, 2.5, t.Tg, t.T1, t.T2));
        EXPECT_EQ(a[1], -a[0]) << "BOREHOLE, " << t.regime;
    }
}

// ---- Selector conversion ----------------------------------------------------

// A fractional or boundary selector against the integer pair it must act as.
struct SelectorRow {
    // The call with size and series must return the same bits as the one with as_size and
    // as_series.
    const char *regime;
    double size, series;
    double as_size, as_series;
};

// The rows sit on either side of the places where truncation matters: the spacing steps at 7 and
// 13 and the change of series. -0.5 tells truncation from rounding down, which would give -1 and
// so a rejected call.
const SelectorRow kPairSelectorRows[] = {
    {"fractions truncate: 5.7 / 3.2", 5.7, 3.2, 5, 3},
    {"6.99 stays below the clear-distance step at 7", 6.99, 2, 6, 2},
    {"7.0 takes the wider clear distance", 7.0, 2, 7, 2},
    {"12.999 stays below the step at 13", 12.999, 1, 12, 1},
    {"negative fraction truncates to size 0", -0.5, 4, 0, 4},
    {"negative zero is size 0", -0.0, 4, 0, 4},
    {"series 3.9 is series 3", 10, 3.9, 10, 3},
    {"series 4.0 is series 4", 10, 4.0, 10, 4},
    {"series 4.99 is still series 4", 16.5, 4.99, 16, 4},
    {"series 1.5 is series 1", 3, 1.5, 3, 1},
};

// Sizes stop at 14.9 with series 4 because 15 and 16 do not fit, and the integer call must return
// numbers to compare with.
const SelectorRow kTwinSelectorRows[] = {
    {"fractions truncate: 5.7 / 3.2", 5.7, 3.2, 5, 3},
    {"6.99 stays below the gap step at 7", 6.99, 4, 6, 4},
    {"7.0 takes the wider gap", 7.0, 4, 7, 4},
    {"1.99 keeps the smallest gap", 1.99, 3, 1, 3},
    {"negative fraction truncates to size 0", -0.5, 3, 0, 3},
    {"series 3.9 is series 3", 10, 3.9, 10, 3},
    {"series 4.0 is series 4", 10, 4.0, 10, 4},
    {"series 4.99 is still series 4", 14.9, 4.99, 14, 4},
};

TEST(Selectors, TruncateTowardZero) {
    for (const SelectorRow &r : kPairSelectorRows) {
        const auto got = mpuk_(r.size, r.series, 80, 50, 8);
        const auto want = mpuk_(r.as_size, r.as_series, 80, 50, 8);
        // Guards the comparison below: if the integer pair were itself rejected, two NaN results
        // could match and the row would prove nothing.
        EXPECT_FALSE(std::isnan(want[0])) << "MPUK_, " << r.regime;
        EXPECT_TRUE(same_bits(got, want)) << "MPUK_, " << r.regime << ": " << show(got);
    }
    for (const SelectorRow &r : kTwinSelectorRows) {
        const auto got = mpuk(r.size, r.series, 80, 50, 8);
        const auto want = mpuk(r.as_size, r.as_series, 80, 50, 8);
        EXPECT_FALSE(std::isnan(want[0])) << "MPUK, " << r.regime;
        EXPECT_TRUE(same_bits(got, want)) << "MPUK, " << r.regime << ": " << show(got);
    }
}

// Series 3 and 4 of the pair casing share their diameters up to size 11 and
// part from 12 on; series 2 and 3 share theirs from 12 on.
TEST(Selectors, PairCasingSeriesShareTheirEntriesWhereTabulated) {
    for (int size = 0; size <= 16; ++size) {
        const auto s2 = mpuk_(size, 2, 80, 50, 8);
        const auto s3 = mpuk_(size, 3, 80, 50, 8);
        const auto s4 = mpuk_(size, 4, 80, 50, 8);
        // In kPairQ1, size 11 reads 18.2292 for both series 3 and 4, while size 12 reads 21.4915
        // for series 2 and 3 and 18.1772 for series 4. Series 2 and 3 are left uncompared below
        // 12, where they agree at size 0 and differ at size 1.
        if (size <= 11) {
            EXPECT_TRUE(same_bits(s3, s4)) << "series 3 and 4 share size " << size;
        } else {
            EXPECT_FALSE(same_bits(s3, s4)) << "series 3 and 4 differ at size " << size;
            EXPECT_TRUE(same_bits(s2, s3)) << "series 2 and 3 share size " << size;
        }
    }
}

// ---- Selectors outside the tables -------------------------------------------

struct BadSelectorRow {
    const char *regime;
    double size, series;
};

// Converting NaN or an out-of-range double to an integer is undefined in C++, so these rows fix
// the answer as NaN. 4294967301 is 2^32 + 5: keeping just the low 32 bits would give 5, a valid
// size, and a plausible but wrong heat loss. -2^31 does convert to 32 bits and must then fail on
// the table bounds.
const BadSelectorRow kBadPairSelectors[] = {
    {"size -1", -1, 3},
    {"size 17, one past the table", 17, 3},
    {"size -1.5 truncates to -1", -1.5, 3},
    {"series 0", 5, 0},
    {"series 0.99 truncates to 0", 5, 0.99},
    {"series 5", 5, 5},
    {"series -1", 5, -1},
    {"size NaN", kNaN, 3},
    {"series NaN", 5, kNaN},
    {"size 1e10, beyond 32 bits", 1e10, 3},
    {"size -1e10", -1e10, 3},
    {"series 1e10", 5, 1e10},
    {"series -1e10", 5, -1e10},
    {"size 2^32 + 5 does not wrap to 5", 4294967301.0, 3},
    {"series 2^32 + 3 does not wrap to 3", 5, 4294967299.0},
    {"size 2^31 just past the range", 2147483648.0, 3},
    {"size -2^31 - 1 just past the range", -2147483649.0, 3},
    {"size -2^31 in range but outside the table", -2147483648.0, 3},
    {"size +inf", kInf, 3},
    {"series -inf", 5, -kInf},
};

// Differs from the pair list mainly in the series: 1 and 2 are valid for MPUK_ but rejected here,
// and 2.99 must not round up to 3.
const BadSelectorRow kBadTwinSelectors[] = {
    {"size -1", -1, 3},
    {"size 17, one past the table", 17, 4},
    {"series 2, a pair series only", 5, 2},
    {"series 1", 5, 1},
    {"series 2.99 truncates to 2", 5, 2.99},
    {"series 5", 5, 5},
    {"series 0", 5, 0},
    {"size NaN", kNaN, 3},
    {"series NaN", 5, kNaN},
    {"size 1e10", 1e10, 4},
    {"size -1e10", -1e10, 4},
    {"series 1e10", 5, 1e10},
    {"series -1e10", 5, -1e10},
    {"size 2^32 + 5 does not wrap to 5", 4294967301.0, 3},
    {"size +inf", kInf, 3},
};

// Temperatures are ordinary throughout, so a NaN can only come from the selectors. Each output is
// checked, because a caller may read any one of them, and quiet_nan also refuses a signalling NaN.
TEST(Selectors, OutsideTheTablesGiveNaNEverywhere) {
    for (const BadSelectorRow &r : kBadPairSelectors) {
        const auto out = mpuk_(r.size, r.series, 80, 50, 8);
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(quiet_nan(out[k])) << "MPUK_ " << r.regime << ": outputs[" << k << "] "
                                            << out[k];
    }
    for (const BadSelectorRow &r : kBadTwinSelectors) {
        const auto out = mpuk(r.size, r.series, 80, 50, 8);
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE(quiet_nan(out[k])) << "MPUK " << r.regime << ": outputs[" << k << "] "
                                            << out[k];
    }
}

// A rejected call still writes only its own positions.
TEST(Selectors, RejectedCallWritesOnlyItsOutputs) {
    // Longer than either export's output, so a write past the 2 outputs of MPUK_ or the 5 of MPUK
    // lands in an element still expected to hold -7.0.
    std::vector<double> out(8, -7.0);
    // Size 17 is one past the table, which sends both exports down their rejecting path.
    const double in[5] = {17, 3, 80, 50, 8};
    fn("MPUK_")(nullptr, nullptr, in, nullptr, out.data(), nullptr);
    for (int k = 2; k < 8; ++k) EXPECT_EQ(out[k], -7.0) << "MPUK_ outputs[" << k << "]";
    std::fill(out.begin(), out.end(), -7.0);
    fn("MPUK")(nullptr, nullptr, in, nullptr, out.data(), nullptr);
    for (int k = 5; k < 8; ++k) EXPECT_EQ(out[k], -7.0) << "MPUK outputs[" << k << "]";
}

// Twin pipes whose service pipes do not fit inside the casing (e + rp not
// below rc) cannot exist; the neighbours that do fit still compute.
TEST(TwinPipe, PipesThatDoNotFitGiveNaNEverywhere) {
    struct Row {
        const char *regime;
        double size, series;
        bool fits;
    };
    // Rows come from both sides of the limit: 13 fits and 14 does not at series 3, 14 fits and 15
    // does not at series 4. The last row reaches 16/4 through truncation, so the fit is judged on
    // the converted selectors.
    const Row rows[] = {
        {"DN300 series 3: fits with 8.6 mm to spare", 13, 3, true},
        {"DN400 series 3: pipes wider than the casing", 14, 3, false},
        {"DN500 series 3", 15, 3, false},
        {"DN600 series 3", 16, 3, false},
        {"DN400 series 4: fits", 14, 4, true},
        {"DN500 series 4: pipes wider than the casing", 15, 4, false},
        {"DN600 series 4", 16, 4, false},
        {"DN600 series 4 by truncation of 16.9 / 4.5", 16.9, 4.5, false},
    };
    for (const Row &r : rows) {
        // Whether the pipes fit is a matter of geometry, so the outcome must be the same for all
        // the temperature cases, cooling and frozen ground included.
        for (const TempRow &t : kTempRows) {
            const auto out = mpuk(r.size, r.series, t.T1, t.T2, t.Tg);
            for (int k = 0; k < 5; ++k) {
                if (r.fits) {
                    EXPECT_TRUE(std::isfinite(out[k]))
                        << r.regime << ", " << t.regime << ": outputs[" << k << "] " << out[k];
                } else {
                    EXPECT_TRUE(quiet_nan(out[k]))
                        << r.regime << ", " << t.regime << ": outputs[" << k << "] " << out[k];
                }
            }
            // The sign is certain only when both pipes are warmer than the ground. The case with
            // T1 6 over ground at 12 is left out, as that pipe can take heat in.
            if (r.fits && t.T1 > t.Tg && t.T2 > t.Tg) {
                EXPECT_GT(out[0], 0.0) << r.regime << ", " << t.regime;
                EXPECT_GT(out[1], 0.0) << r.regime << ", " << t.regime;
            }
        }
    }
}

// ---- The active word --------------------------------------------------------

struct ActiveCase {
    const char *name;
    std::vector<double> in;
    int n_out;
};

// Inputs known to compute, so the checks run on real results: the buried exports use the first
// reference row, and BOREHOLE the values of borehole_inputs(1.5, 2.5).
const ActiveCase kGroundExports[] = {
    {"MPUK_", {5, 3, 80, 50, 8}, 2},
    {"MPUK", {5, 3, 80, 50, 8}, 5},
    {"BOREHOLE", {10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500}, 4},
};

// None of the three reads `active` or writes `active_echo`: null pointers are
// never dereferenced, the active word's value changes nothing, and an echo
// word keeps what it held.
TEST(GroundExports, IgnoreTheActiveWordAndNeverDereferenceIt) {
    for (const ActiveCase &c : kGroundExports) {
        std::vector<double> with_null(static_cast<std::size_t>(c.n_out), -1.0);
        // Passing null for both words makes any access to them likely to crash the test. The
        // result then serves as the reference for the calls that do supply them.
        fn(c.name)(nullptr, nullptr, c.in.data(), nullptr, with_null.data(), nullptr);
        EXPECT_TRUE(std::isfinite(with_null[0])) << c.name;

        // Includes 0, the inactive value, at which an export that honoured the flag could skip its
        // work, and values other than 0 and 1.
        for (std::int32_t active : {0, 1, -1, 5}) {
            const auto r = call(c.name, c.in, static_cast<std::size_t>(c.n_out), active, -1.0,
                                0x5a5a5a5a);
            EXPECT_TRUE(same_bits(r.out, with_null)) << c.name << " active " << active;
            // call() sets the echo word to this pattern beforehand, and none of the active values
            // equals it, so an export copying `active` into the echo would be noticed.
            EXPECT_EQ(r.echo, 0x5a5a5a5a) << c.name << " wrote the echo word, active " << active;
        }
    }
}

}  // namespace
