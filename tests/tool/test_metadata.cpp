// The metadata table against the library's own rules: the bounds the
// warnings check accept what the library reads, and the numbers in its texts
// are written as the tool writes numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/convert.hpp"
#include "ground/ground.hpp"
#include "metadata.hpp"
#include "solar/solar.hpp"
#include "text.hpp"

namespace {

using namespace ext_tuq::meta;

// The texts' numbers, made at compile time from the library's constants, as
// std::to_chars writes the shortest round trip (exponent without '+' and
// leading zeros).
TEST(Metadata, NumbersInTextsAreTheShortestRoundTrip) {
    const double values[] = {0, 1, 16, 24, 90, -90, 365, 100, 1e7, 12345678, 2147483647.0,
                             -2147483648.0, 2147483648.0, 0.5, 23.45, -23.45, 0.967, 0.001,
                             1e-7, 1e-13, 2.5e-10, 123.456, 0.05380315429242475, 1e22, 1e-22};
    for (double v : values) {
        char buf[64];
        std::string want(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        if (const auto e = want.find('e'); e != std::string::npos) {
            std::size_t d = e + 1;
            if (want[d] == '+') want.erase(d, 1);
            if (want[d] == '-') ++d;
            while (d + 1 < want.size() && want[d] == '0') want.erase(d, 1);
        }
        EXPECT_EQ(cat(v).view(), want) << v;
        EXPECT_EQ(range_text(Limits{v}), ">= " + want) << v;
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
    // Two selectors converted at once as each is alone.
    for (double x : values) {
        for (double y : values) {
            std::int32_t both[2];
            ext_tuq::frame::to_count_pair(x, y, both);
            EXPECT_EQ(both[0], ext_tuq::frame::to_count(x)) << x << " " << y;
            EXPECT_EQ(both[1], ext_tuq::frame::to_count(y)) << x << " " << y;
        }
    }
}

TEST(Metadata, AreaAndDifferenceThresholdsAreTheLibrarys) {
    const ExportInfo &room = get("TRANSMRAD_4WALLDISTRIB");
    for (std::size_t k = 0; k < room.outputs.size(); ++k) {
        const int area = room.outputs[k].per_area_of;
        ASSERT_GE(area, 4);
        const Limits &l = room.inputs[static_cast<std::size_t>(area)].limits;
        EXPECT_TRUE(l.lo_open) << "an area equal to the threshold is not divided by";
    }
    const Limits &dT_n = get("TUQ_RADIATOR_CALC").inputs[3].limits;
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

// ---- The checks over many rows against input_warnings, row by row ------------

namespace fast {

using ext_tuq::meta::Column;

// Values that sit on and beside the edges of input k's checks, and ordinary
// values in its range.
std::vector<double> edge_values(const ExportInfo &e, std::size_t k) {
    const Limits &l = e.inputs[k].limits;
    std::vector<double> v = {NAN, -NAN, INFINITY, -INFINITY, 0.0, -0.0, 1.0, -1.0, 0.5, 1e300};
    for (double b : {l.lo, l.hi}) {
        if (!std::isfinite(b)) continue;
        for (double x : {b, std::nextafter(b, INFINITY), std::nextafter(b, -INFINITY), b - 1,
                         b + 1, b - 0.5, b + 0.5, b + 0.999, b - 0.999})
            v.push_back(x);
    }
    if (l.count)  // beyond the 32-bit conversion
        for (double x : {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0}) v.push_back(x);
    return v;
}

// Ordinary inputs of export e (no warning for most of them) as pools per
// input: the borehole's four diameters from one pool, so that equal and
// adjacent values meet in its relations; latitudes near the poles and near
// the polar-free bound for SOLAR_RADIATION.
double ordinary(const ExportInfo &e, std::size_t k, std::mt19937_64 &rng) {
    const std::string_view name = e.name;
    std::uniform_real_distribution<double> u(0, 1);
    if (name == "BOREHOLE" && k >= 6 && k <= 9) {
        static const double pool[] = {0.026, 0.032, 0.04, 0.0326, 0.072, 0.064, 0.08, 0.11,
                                      0.15, std::nextafter(0.032, 1.0), std::nextafter(0.04, 0.0),
                                      0.072 + 0.04};
        return pool[rng() % std::size(pool)];
    }
    if (name == "SOLAR_RADIATION" && k == 2) {
        const double a = ext_tuq::solar::DECLINATION_AMPLITUDE;
        const double near[] = {90 - a, 89 - a, 90, 89.99, 80, 70, 66.5, 66.6, 65.5, 65.6, 45,
                               0};
        const double x = rng() % 2 ? near[rng() % std::size(near)] + (u(rng) - 0.5) * 1e-9
                                   : u(rng) * 90;
        return rng() % 2 ? x : -x;
    }
    if (name == "SOLAR_RADIATION" && k == 0)
        return rng() % 2 ? std::floor(u(rng) * 365) + 1 : u(rng) * 366;
    const Limits &l = e.inputs[k].limits;
    if (l.count) {
        const double lo = std::isfinite(l.lo) ? l.lo : -3, hi = std::isfinite(l.hi) ? l.hi : lo + 20;
        return std::floor(lo + u(rng) * (hi - lo + 1));
    }
    if (std::isfinite(l.lo) && std::isfinite(l.hi)) return l.lo + u(rng) * (l.hi - l.lo);
    if (std::isfinite(l.lo)) return l.lo + u(rng) * 100;
    return (u(rng) - 0.5) * 200;
}

const std::int32_t kWords[] = {1, 1, 1, 0, -1, 2, std::numeric_limits<std::int32_t>::min()};

// `count` rows of ordinary inputs without warnings, one after another.
std::vector<double> clean_rows(const ExportInfo &e, std::size_t count, std::mt19937_64 &rng) {
    const std::size_t m = e.inputs.size();
    std::vector<double> clean;
    for (std::size_t tries = 0; clean.size() < count * m && tries < 100000; ++tries) {
        std::vector<double> row(m);
        for (std::size_t k = 0; k < m; ++k) row[k] = ordinary(e, k, rng);
        if (input_warnings(e, row.data(), 1).empty())
            clean.insert(clean.end(), row.begin(), row.end());
    }
    return clean;
}

TEST(WarnedRows, SameRowsAsInputWarningsForEveryExport) {
    std::mt19937_64 rng(20261224);
    constexpr std::size_t kRows = 6000;  // several blocks of the bulk check, and a part one
    for (const ExportInfo &e : exports()) {
        const std::size_t m = e.inputs.size();
        std::vector<std::vector<double>> edges(m);
        for (std::size_t k = 0; k < m; ++k) edges[k] = edge_values(e, k);
        // Rows in memory as a C-ordered (rows, m) array, and the words.
        std::vector<double> rows(kRows * (m ? m : 1));
        std::vector<std::int32_t> words(kRows);
        for (std::size_t i = 0; i < kRows; ++i) {
            for (std::size_t k = 0; k < m; ++k)
                rows[i * m + k] = rng() % 8 == 0 ? edges[k][rng() % edges[k].size()]
                                                 : ordinary(e, k, rng);
            words[i] = kWords[rng() % std::size(kWords)];
        }
        std::vector<unsigned char> expected(kRows);
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < kRows; ++i) {
            expected[i] = !input_warnings(e, rows.data() + i * m, words[i]).empty();
            if (expected[i] && count++ == 0) first = i;
        }
        if (m > 0) {
            EXPECT_GT(count, 0u) << e.name << ": the table has warned rows";
            EXPECT_LT(count, kRows) << e.name << ": and rows without";
        }
        // Row-major (the Python call's layout) and one column per input.
        std::vector<Column> by_row(m), by_column(m);
        std::vector<std::vector<double>> columns(m, std::vector<double>(kRows));
        for (std::size_t k = 0; k < m; ++k) {
            for (std::size_t i = 0; i < kRows; ++i) columns[k][i] = rows[i * m + k];
            by_row[k] = {rows.data() + k, static_cast<std::ptrdiff_t>(m)};
            by_column[k] = {columns[k].data(), 1};
        }
        for (const auto *layout : {&by_row, &by_column}) {
            std::vector<unsigned char> flags(kRows, 7);
            flag_warned_rows(e, kRows, layout->data(), words.data(), 1, flags.data());
            // Rows without warnings are cleared by the comparison of their
            // whole block, negative values inside an interval included.
            if (m > 0) {
                const std::vector<double> clean = clean_rows(e, 300, rng);
                std::vector<Column> cols(m);
                std::vector<double> by_input(clean.size());
                for (std::size_t k = 0; k < m; ++k) {
                    for (std::size_t i = 0; i < 300; ++i) by_input[k * 300 + i] = clean[i * m + k];
                    cols[k] = layout == &by_row
                                  ? Column{clean.data() + k, static_cast<std::ptrdiff_t>(m)}
                                  : Column{by_input.data() + k * 300, 1};
                }
                const WarnedRows none = warned_rows(e, 300, cols.data(), nullptr, 0);
                EXPECT_EQ(none.count, 0u) << e.name;
                EXPECT_EQ(none.blocks_by_row, 0u)
                    << e.name << (layout == &by_row ? ", rows" : ", columns");
            }
            for (std::size_t i = 0; i < kRows; ++i)
                ASSERT_EQ(flags[i], expected[i])
                    << e.name << " row " << i << " word " << words[i] << " layout "
                    << (layout == &by_row ? "rows" : "columns");
            const WarnedRows w = warned_rows(e, kRows, layout->data(), words.data(), 1);
            EXPECT_EQ(w.count, count) << e.name;
            EXPECT_EQ(w.first, first) << e.name;
        }
        for (std::size_t i = 0; i < kRows; ++i)
            ASSERT_EQ(has_warning(e, rows.data() + i * m, words[i]), expected[i] != 0)
                << e.name << " row " << i;
        // The word 0 for every row (step 0): an active export checks nothing.
        const WarnedRows all_inactive = warned_rows(e, kRows, by_row.data(), &kWords[3], 0);
        EXPECT_EQ(all_inactive.count,
                  e.active ? 0u : warned_rows(e, kRows, by_row.data(), nullptr, 0).count)
            << e.name;
        // Each input in turn one value for every row (step 0), each of its
        // edge values, over the first rows.
        constexpr std::size_t kFew = 300;
        std::vector<Column> one = by_row;
        std::vector<double> row(m);
        std::vector<unsigned char> flags(kFew);
        for (std::size_t k = 0; k < m; ++k) {
            for (const double &x : edges[k]) {
                one[k] = {&x, 0};
                flag_warned_rows(e, kFew, one.data(), words.data(), 1, flags.data());
                for (std::size_t i = 0; i < kFew; ++i) {
                    for (std::size_t c = 0; c < m; ++c)
                        row[c] = one[c].p[static_cast<std::ptrdiff_t>(i) * one[c].step];
                    ASSERT_EQ(flags[i] != 0, !input_warnings(e, row.data(), words[i]).empty())
                        << e.name << " row " << i << " with input " << k << " = " << x;
                }
            }
            one[k] = by_row[k];
        }
    }
}

// Every day of the year, whole and between, at latitudes on a fine grid up to
// the poles: the polar rows skipped without the declination are none.
TEST(WarnedRows, PolarDayAndNightAtEveryLatitude) {
    const ExportInfo &sun = get("SOLAR_RADIATION");
    std::vector<double> rows;
    for (int step = -1800; step <= 1800; ++step) {
        const double lat = step / 20.0;
        for (double n = 1; n <= 365; n += 0.5) rows.insert(rows.end(), {n, 12, lat});
    }
    const std::size_t n_rows = rows.size() / 3;
    const Column cols[] = {{rows.data(), 3}, {rows.data() + 1, 3}, {rows.data() + 2, 3}};
    std::vector<unsigned char> flags(n_rows);
    flag_warned_rows(sun, n_rows, cols, nullptr, 0, flags.data());
    std::size_t polar = 0;
    for (std::size_t i = 0; i < n_rows; ++i) {
        const bool expected = !input_warnings(sun, rows.data() + 3 * i, 1).empty();
        polar += expected;
        ASSERT_EQ(flags[i] != 0, expected) << "day " << rows[3 * i] << " latitude " << rows[3 * i + 2];
    }
    EXPECT_GT(polar, n_rows / 10) << "the grid reaches the polar rows";
}

// The polar edges: rows whose sunset cosine is exactly -1 or 1, or one step
// past, are warned about in bulk exactly when one row alone is, as rows and
// as one value for every row.
TEST(WarnedRows, SunsetCosineAtItsClampBulkAsOneRow) {
    const ExportInfo &sun = get("SOLAR_RADIATION");
    // Day 8 at this latitude gives a sunset cosine of exactly -1.
    const double edge = -67.697724692878651;
    std::vector<double> rows;
    for (double lat : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, -90.0), -edge})
        for (double n : {7.0, 8.0, 9.0, 8.5}) rows.insert(rows.end(), {n, 12, lat});
    const std::size_t n_rows = rows.size() / 3;
    const Column cols[] = {{rows.data(), 3}, {rows.data() + 1, 3}, {rows.data() + 2, 3}};
    std::vector<unsigned char> flags(n_rows);
    flag_warned_rows(sun, n_rows, cols, nullptr, 0, flags.data());
    for (std::size_t i = 0; i < n_rows; ++i) {
        const double *row = rows.data() + 3 * i;
        const bool one = !input_warnings(sun, row, 1).empty();
        EXPECT_EQ(flags[i] != 0, one) << "day " << row[0] << " latitude " << row[2];
        EXPECT_EQ(has_warning(sun, row, 1), one) << "day " << row[0] << " latitude " << row[2];
        const Column same[] = {{row, 0}, {row + 1, 0}, {row + 2, 0}};
        EXPECT_EQ(warned_rows(sun, 9, same, nullptr, 0).count, one ? 9u : 0u) << row[2];
    }
    const double exact[3] = {8, 12, edge};
    EXPECT_EQ(ext_tuq::solar::sunset_cosine(edge, ext_tuq::solar::declination_degrees(8.0)), -1.0);
    EXPECT_TRUE(input_warnings(sun, exact, 1).empty()) << "-1 itself is not past the clamp";
}

// Each edge value of each input at each row of 19 otherwise clean rows (two
// groups of eight, the widest vector of doubles a compiled loop may take,
// and a tail of three), as rows and as columns: an edge left out at one
// position of the period, or in the tail, would be cleared there. The clean
// rows are 19 different ones, or copies of one: where every other row
// passes the comparison of the whole block, that comparison alone must see
// the edge (for TUQ_TRANSM_IRRAD_CALC also copies of a row of values all
// 0.5, whose first column read as rows would pass too).
TEST(WarnedRows, EachEdgeAtEachPositionOfThePeriod) {
    std::mt19937_64 rng(20261226);
    constexpr std::size_t kRows = 19;
    for (const ExportInfo &e : exports()) {
        const std::size_t m = e.inputs.size();
        if (m == 0) continue;
        std::vector<std::vector<double>> backgrounds = {clean_rows(e, kRows, rng)};
        std::vector<double> bases = clean_rows(e, 8, rng);
        if (std::string_view(e.name) == "TUQ_TRANSM_IRRAD_CALC") bases.insert(bases.end(), m, 0.5);
        for (std::size_t b = 0; b < bases.size(); b += m) {
            std::vector<double> copies;
            for (std::size_t i = 0; i < kRows; ++i)
                copies.insert(copies.end(), bases.begin() + static_cast<std::ptrdiff_t>(b),
                              bases.begin() + static_cast<std::ptrdiff_t>(b + m));
            backgrounds.push_back(copies);
        }
        std::vector<double> rows(kRows * m), columns(kRows * m);
        std::vector<Column> by_row(m), by_column(m);
        for (std::size_t k = 0; k < m; ++k) {
            by_row[k] = {rows.data() + k, static_cast<std::ptrdiff_t>(m)};
            by_column[k] = {columns.data() + k * kRows, 1};
        }
        std::vector<unsigned char> flags(kRows);
        for (std::size_t g = 0; g < backgrounds.size(); ++g) {
            ASSERT_EQ(backgrounds[g].size(), kRows * m) << e.name;
            for (std::size_t k = 0; k < m; ++k)
                for (double x : edge_values(e, k))
                    for (std::size_t at = 0; at < kRows; ++at) {
                        rows = backgrounds[g];
                        rows[at * m + k] = x;
                        for (std::size_t i = 0; i < kRows; ++i)
                            for (std::size_t c = 0; c < m; ++c) columns[c * kRows + i] = rows[i * m + c];
                        const bool warned = !input_warnings(e, rows.data() + at * m, 1).empty();
                        for (const auto *layout : {&by_row, &by_column}) {
                            flag_warned_rows(e, kRows, layout->data(), nullptr, 0, flags.data());
                            for (std::size_t i = 0; i < kRows; ++i)
                                ASSERT_EQ(flags[i] != 0, i == at && warned)
                                    << e.name << " " << e.inputs[k].symbol << " = " << x
                                    << " at row " << at << ", row " << i << ", background " << g
                                    << (layout == &by_row ? ", rows" : ", columns");
                        }
                    }
        }
    }
}

// Rows that are almost all without warnings, as rows and as columns: each
// edge value of each input alone in an otherwise clean block of 256 rows (at
// its start, its end or inside).
TEST(WarnedRows, OneEdgeValueInCleanBlocks) {
    std::mt19937_64 rng(20261225);
    constexpr std::size_t kBlockRows = 256;
    for (const ExportInfo &e : exports()) {
        const std::size_t m = e.inputs.size();
        if (m == 0) continue;
        // A pool of rows without warnings.
        const std::vector<double> clean = clean_rows(e, 64, rng);
        ASSERT_EQ(clean.size(), 64 * m) << e.name;
        std::vector<std::pair<std::size_t, double>> cases;
        for (std::size_t k = 0; k < m; ++k)
            for (double x : edge_values(e, k)) cases.push_back({k, x});
        const std::size_t rows_n = (cases.size() + 2) * kBlockRows + 17;  // clean blocks too
        std::vector<double> rows(rows_n * m);
        for (std::size_t i = 0; i < rows_n; ++i)
            std::copy_n(clean.begin() + static_cast<std::ptrdiff_t>((rng() % 64) * m), m,
                        rows.begin() + static_cast<std::ptrdiff_t>(i * m));
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const std::size_t within[] = {0, kBlockRows - 1, 1 + rng() % (kBlockRows - 2)};
            rows[((c + 1) * kBlockRows + within[c % 3]) * m + cases[c].first] = cases[c].second;
        }
        // Row-major, and one contiguous column per input.
        std::vector<Column> by_row(m), by_column(m);
        std::vector<std::vector<double>> columns(m, std::vector<double>(rows_n));
        for (std::size_t k = 0; k < m; ++k) {
            for (std::size_t i = 0; i < rows_n; ++i) columns[k][i] = rows[i * m + k];
            by_row[k] = {rows.data() + k, static_cast<std::ptrdiff_t>(m)};
            by_column[k] = {columns[k].data(), 1};
        }
        std::vector<unsigned char> expected(rows_n);
        std::size_t count = 0, first = 0;
        for (std::size_t i = 0; i < rows_n; ++i) {
            expected[i] = !input_warnings(e, rows.data() + i * m, 1).empty();
            if (expected[i] && count++ == 0) first = i;
        }
        EXPECT_GT(count, 0u) << e.name;
        for (const auto *layout : {&by_row, &by_column}) {
            std::vector<unsigned char> flags(rows_n, 7);
            flag_warned_rows(e, rows_n, layout->data(), nullptr, 0, flags.data());
            for (std::size_t i = 0; i < rows_n; ++i) {
                // The case of the block (the first and last blocks: none).
                const std::size_t b = std::min(i / kBlockRows, cases.size());
                const auto &c = cases[b > 0 ? b - 1 : 0];
                ASSERT_EQ(flags[i], expected[i])
                    << e.name << " row " << i << ": " << e.inputs[c.first].symbol << " = "
                    << c.second << (layout == &by_row ? ", rows" : ", columns");
            }
        }
        const WarnedRows w = warned_rows(e, rows_n, by_row.data(), nullptr, 0);
        EXPECT_EQ(w.count, count) << e.name;
        EXPECT_EQ(w.first, first) << e.name;
    }
}

}  // namespace fast

}  // namespace
