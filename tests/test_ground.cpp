// Buried-pipe and borehole exports through the loaded library.
#include <gtest/gtest.h>

#include <cmath>

#include "support/harness.hpp"

using ext_tuq::test::agrees12;
using ext_tuq::test::call;

namespace {

struct PairRow {
    const char *regime;
    double size, series, T1, T2, Tg;
    double q1, q2;
};

const PairRow kPairRows[] = {
    {"DN50 series 3, supply/return over 8 degC ground", 5, 3, 80, 50, 8, 11.4155239415, 6.50757428998},
    {"largest size, thickest series", 16, 4, 80, 50, 8, 27.6778873901, 15.9028382305},
    {"smallest size, thinnest series", 0, 1, 70, 40, 10, 6.47452178403, 3.16081303192},
    {"ground below zero", 8, 2, 90, 60, -5, 21.2349757100, 14.2701056755},
};

TEST(PipePair, ReferenceValues) {
    for (const PairRow &r : kPairRows) {
        const auto res = call("MPUK_", {r.size, r.series, r.T1, r.T2, r.Tg}, 2);
        EXPECT_TRUE(agrees12(res.out[0], r.q1)) << r.regime << ": q1 " << res.out[0];
        EXPECT_TRUE(agrees12(res.out[1], r.q2)) << r.regime << ": q2 " << res.out[1];
    }
}

}  // namespace
