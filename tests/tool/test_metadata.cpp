// The metadata table against itself and against the library's own rules:
// the range text that describe and the docs print states the bounds that
// the warnings check, and those bounds are the library's selector tables and
// thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/convert.hpp"
#include "ground/ground.hpp"
#include "metadata.hpp"
#include "solar/solar.hpp"

namespace {

using namespace ext_tuq::tool;

TEST(Metadata, EveryRangeTextStartsWithTheBoundsThatAreChecked) {
    for (const ExportInfo &e : exports())
        for (const Slot &s : e.inputs) {
            const std::string bounds = range_text(s.limits);
            const std::string text = s.range;
            if (!s.limits.bounded()) {
                // Stated as a relation or a note only, never as a bare number range.
                EXPECT_TRUE(text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
                    << e.name << " " << s.symbol << ": '" << text << "' has no limits";
                continue;
            }
            EXPECT_EQ(text.substr(0, bounds.size()), bounds) << e.name << " " << s.symbol;
            EXPECT_TRUE(text.size() == bounds.size() || text[bounds.size()] == ' ' ||
                        text[bounds.size()] == ';')
                << e.name << " " << s.symbol << ": '" << text << "'";
        }
}

const ExportInfo &get(const char *name) {
    const ExportInfo *e = find_export(name);
    EXPECT_NE(e, nullptr) << name;
    return *e;
}

TEST(Metadata, SelectorLimitsAreTheLibrarysTables) {
    const ExportInfo &pair = get("MPUK_"), &twin = get("MPUK");
    const double values[] = {-2147483649.0, -2147483648.0, -1.0, -0.99, -0.0, 0.0, 0.5, 1,
                             2,  2.99,   3,   3.5, 4,  4.99, 5,   13,   14,  15,  16, 16.99, 17,
                             2147483647.0, 2147483648.0, NAN, INFINITY};
    for (double size : values)
        for (double series : values) {
            const std::int32_t z = ext_tuq::frame::to_count(size), r = ext_tuq::frame::to_count(series);
            EXPECT_EQ(pair.inputs[0].limits.contains(size) && pair.inputs[1].limits.contains(series),
                      ext_tuq::ground::pair_selectors_valid(z, r))
                << size << " " << series;
            EXPECT_EQ(twin.inputs[0].limits.contains(size) && twin.inputs[1].limits.contains(series),
                      ext_tuq::ground::twin_selectors_in_table(z, r))
                << size << " " << series;
        }
    // The conversion the checks use is the library's.
    for (double x : values) EXPECT_EQ(to_count(x), ext_tuq::frame::to_count(x)) << x;
}

TEST(Metadata, AreaAndDifferenceThresholdsAreTheLibrarys) {
    const ExportInfo &room = get("TRANSMRAD_4WALLDISTRIB");
    for (std::size_t k = 0; k < room.outputs.size(); ++k) {
        const int area = room.outputs[k].per_area_of;
        ASSERT_GE(area, 4);
        const Limits &l = room.inputs[static_cast<std::size_t>(area)].limits;
        EXPECT_EQ(l.lo, ext_tuq::solar::SMALLEST_AREA);
        EXPECT_TRUE(l.lo_open) << "an area equal to the threshold is not divided by";
    }
    const Limits &dT_n = get("TUQ_RADIATOR_CALC").inputs[3].limits;
    EXPECT_EQ(dT_n.lo, ext_tuq::solar::SMALLEST_DIFFERENCE);
    EXPECT_FALSE(dT_n.lo_open) << "a difference equal to the threshold is computed";
    // The unit of a per-area output follows its area.
    double in[10] = {100, 200, 300, 400, 0, 11, 12, 1e-7, 2e-7, 0.6};
    EXPECT_STREQ(output_unit(room, 0, in), "W");
    EXPECT_STREQ(output_unit(room, 1, in), "W/m²");
    EXPECT_STREQ(output_unit(room, 3, in), "W");
    EXPECT_STREQ(output_unit(room, 4, in), "W/m²");
}

TEST(Metadata, WarningsNameTheirInput) {
    const ExportInfo &sun = get("SOLAR_RADIATION");
    const double in[] = {400, 30, 80};
    const auto w = input_warnings(sun, in, 1);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].input, 0);
    EXPECT_STREQ(w[0].kind, "range");
    EXPECT_EQ(w[1].input, 1);
    EXPECT_EQ(w[2].input, -1) << "polar day is about day and latitude together";
    EXPECT_TRUE(input_warnings(sun, in, 0).empty()) << "an inactive call computes nothing";
}

}  // namespace
