// The batch kernels of the core library against the shipped library's
// exports called one row at a time, loaded by path as a host loads them: for
// every kernel, every level of lane code the processor runs (each forced in
// turn), >= 10^5 seeded rows mixing ordinary values with the edges of each
// input, and row counts around the vector widths.
//
// Equality is of bits, with one exception: where the export's output is a
// quiet NaN, any quiet NaN is accepted. Which NaN operand an operation passes
// on depends on the order the compiler gives the operands of a commutative
// operation, which is not fixed between two compilations of the same code,
// so NaN payloads and signs are not part of the result. (Every NaN these
// exports produce is quiet: each passes through an arithmetic operation or
// is the library's own quiet NaN.)
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch.hpp"
#include "ground/tables.hpp"
#include "simd/dispatch.hpp"
#include "support/bits.hpp"
#include "support/harness.hpp"

namespace {

using ext_tuq::simd::Path;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Every level this build has and this processor runs.
std::vector<Path> levels() {
    std::vector<Path> v;
    for (int i = 0; i < ext_tuq::simd::kLevels; ++i)
        if (ext_tuq::simd::available(Path(i))) v.push_back(Path(i));
    return v;
}

using ext_tuq::batch::InColumn;
using ext_tuq::batch::OutColumn;

// The kernel over a row-major array of `rows` rows (n_in doubles each) into
// another (n_out each): its columns start at row 0's values with the row's
// length as step. Fails unless the level asked for is the level that ran.
// whole: the rows of the call these are a slice of (0: none).
void run_rows(const ext_tuq::batch::Kernel &k, const double *in, std::size_t rows, double *out,
              Path level, std::size_t whole = 0) {
    static double none[16];  // the columns of no rows start here
    if (rows == 0) in = none, out = none;
    std::vector<InColumn> ic;
    std::vector<OutColumn> oc;
    for (int j = 0; j < k.inputs; ++j) ic.push_back({in + j, k.inputs});
    for (int j = 0; j < k.outputs; ++j) oc.push_back({out + j, k.outputs});
    EXPECT_EQ(k.run(ic.data(), rows, oc.data(), level, whole), level)
        << k.name << " asked " << ext_tuq::simd::name(level);
}

using ext_tuq::test::bits;
using ext_tuq::test::from_bits;
using ext_tuq::test::quiet_nan;

// Values every input sees now and then: NaNs of both signs with and
// without payloads (one signalling), infinities, zeros of both signs,
// subnormals, the largest and the smallest normal numbers.
const double kEdges[] = {
    NaN, -NaN, from_bits(0x7ff8000000000123ull), from_bits(0x7ff4000000000001ull),
    INF, -INF, 0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
    1.7976931348623157e308, -1.7976931348623157e308, 1e-7, 1e-13, 1.0, -1.0,
};

// One input: mostly ordinary values in [lo, hi], an edge value otherwise.
struct Source {
    std::mt19937_64 rng;
    std::uint64_t rows = 0;  // rows made so far (for runs of rows alike)
    double held = 0.0;       // a value kept through a run
    explicit Source(std::uint64_t seed) : rng(seed) {}
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(rng);
    }
    double value(double lo, double hi, double edge_rate = 0.1) {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < edge_rate)
            return kEdges[rng() % std::size(kEdges)];
        return uniform(lo, hi);
    }
    // A selector: in its table (sometimes with a fraction, which truncates),
    // just outside it, far outside the 32-bit range (2^32 + 3: a table
    // selector in its low 32 bits), or an edge value.
    double selector(int lo, int hi) {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        const int k = lo + static_cast<int>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
        if (u < 0.75) return k;
        if (u < 0.85) return k + uniform(0, 0.999);
        const double outside[] = {lo - 1.0, hi + 1.0, lo - 0.5, hi + 0.99, -1e10,
                                  3e9,      -2147483648.0, 2147483648.0, 4294967299.0,
                                  1e300};
        if (u < 0.95) return outside[rng() % std::size(outside)];
        return kEdges[rng() % std::size(kEdges)];
    }
};

struct Kernel {
    const char *name;
    void (*row)(Source &, double *);  // one input row
};

void pipe_row(Source &s, double *r, int lo_series, int hi_series) {
    r[0] = s.selector(0, 16);
    r[1] = s.selector(lo_series, hi_series);
    r[2] = s.value(40, 130);
    r[3] = s.value(20, 80);
    r[4] = s.value(-10, 20);
}

const Kernel kKernels[] = {
    {"MPUK_", [](Source &s, double *r) { pipe_row(s, r, 1, 4); }},
    // Series 1 and 2 lie outside the twin tables; large sizes do not fit.
    {"MPUK", [](Source &s, double *r) { pipe_row(s, r, 2, 4); }},
    {"TUQ_TRANSM_IRRAD_CALC",
     [](Source &s, double *r) {
         for (int k = 0; k < 4; ++k) r[k] = s.value(0, 900, 0.05);
         for (int k = 4; k < 8; ++k) r[k] = s.value(0, 12, 0.05);
         r[8] = s.value(0.3, 0.9, 0.05);
     }},
    // Areas about the 1e-7 guard: zero, negative, tiny, just either side.
    {"TRANSMRAD_4WALLDISTRIB",
     [](Source &s, double *r) {
         const double near_guard[] = {1e-7, std::nextafter(1e-7, 1.0), std::nextafter(1e-7, 0.0),
                                      0.0, -0.0, -3.0, 1e-9, NaN};
         for (int k = 0; k < 4; ++k) r[k] = s.value(0, 3000, 0.05);
         for (int k = 4; k < 9; ++k) {
             r[k] = (s.rng() % 8 == 0) ? near_guard[s.rng() % std::size(near_guard)]
                                       : s.value(5, 40, 0.05);
         }
         r[9] = s.value(0.2, 0.8, 0.05);
     }},
    // Geometry inside and outside its meaningful range (E beyond Db, equal
    // conductivities, zero diameters).
    {"BOREHOLE",
     [](Source &s, double *r) {
         r[0] = s.value(4, 14, 0.03);
         r[1] = s.value(-2, 10, 0.03);
         r[2] = s.value(0, 12, 0.03);
         r[3] = s.value(0.3, 0.5, 0.03);
         r[4] = s.value(0.5, 2.5, 0.03);
         r[5] = (s.rng() % 16 == 0) ? r[4] : s.value(1, 4, 0.03);
         r[6] = s.value(0.02, 0.035, 0.03);
         r[7] = s.value(0.03, 0.045, 0.03);
         r[8] = s.value(0.1, 0.16, 0.03);
         r[9] = s.value(0.04, 0.12, 0.03);
         r[10] = s.value(200, 4000, 0.03);
     }},
    // Days beyond the year and far beyond it (angles past 2^13 radians,
    // the large reduction); runs of 16 rows of whole days, mostly 1 .. 366
    // (whole blocks whose day parts the kernel keeps per call), sometimes
    // just outside them or a fraction off; hours at and around whole days,
    // negative and large (the fmod beyond one day, one day and a part);
    // polar latitudes, the poles, beyond them, the equator, and the polar
    // circle about the solstices (the sunset cosine around +-1, its clamp);
    // pairs of runs of 20 rows of one latitude each (a site's rows: the kernel keeps the
    // last block's latitude part), zeros of both signs and NaN among them,
    // blocks straddling two runs.
    {"SOLAR_RADIATION",
     [](Source &s, double *r) {
         const double days[] = {1e6, -3e6, 2.5e9, 1e15, 172, 355, 79.5, 81};
         // Whole days past the year: 367 .. 600 and 512 + d (which share the
         // low nine bits of whole days of the year).
         const double whole_edges[] = {0.0, -0.0, 1.0, 366.0, 367.0, -1.0, 365.5, 511.0, 512.0,
                                       513.0, 600.0, 512.0 + 172.0, 1024.0 + 5.0,
                                       std::nextafter(366.0, 367.0), std::nextafter(1.0, 0.0)};
         const double hours[] = {24.0, -24.0, 48.0, -48.0, std::nextafter(48.0, 0.0),
                                 std::nextafter(24.0, 0.0), std::nextafter(24.0, 48.0), 36.5,
                                 -30.0, 12.0, 18.0, 0.0, -0.0, 1e6, -7.25, 1e300};
         const double latitudes[] = {90.0, -90.0, 66.55, -66.55, 66.5, 66.6, 180.0, 45.0, 0.0};
         const bool whole_run = (s.rows++ / 16) % 2 == 0;
         if (whole_run) {
             r[0] = (s.rng() % 20 == 0) ? whole_edges[s.rng() % std::size(whole_edges)]
                                        : static_cast<double>(1 + s.rng() % 366);
         } else {
             r[0] = (s.rng() % 10 == 0) ? days[s.rng() % std::size(days)] : s.value(-5, 370, 0.05);
         }
         r[1] = (s.rng() % 10 == 0) ? hours[s.rng() % std::size(hours)] : s.value(-1, 25, 0.05);
         const std::uint64_t pick = s.rng() % 16;
         const std::uint64_t row = s.rows - 1;
         if ((row / 20) % 3 != 0) {
             const double held[] = {0.0, -0.0, NaN, 45.0, -66.55, 90.0};
             if (row % 20 == 0)
                 s.held = (s.rng() % 2) ? held[s.rng() % std::size(held)] : s.uniform(-90, 90);
             r[2] = s.held;
         } else {
             r[2] = pick == 0   ? latitudes[s.rng() % std::size(latitudes)]
                    : pick == 1 ? latitudes[s.rng() % std::size(latitudes)] +
                                      s.uniform(-1e-3, 1e-3)
                                : s.value(-95, 95, 0.05);
         }
     }},
    // Water at and below room temperature (the linear branch at 1e-13), the
    // nominal difference at, around and below its guard.
    {"TUQ_RADIATOR_CALC",
     [](Source &s, double *r) {
         r[1] = s.value(15, 25, 0.03);
         r[0] = (s.rng() % 8 == 0) ? r[1] + s.uniform(-1e-12, 1e-12) : s.value(10, 90, 0.05);
         r[2] = s.value(300, 3000, 0.05);
         const double guard[] = {1e-13, std::nextafter(1e-13, 1.0), std::nextafter(1e-13, 0.0),
                                 0.0, -0.0, -50.0};
         r[3] = (s.rng() % 8 == 0) ? guard[s.rng() % std::size(guard)] : s.value(40, 60, 0.05);
         r[4] = s.value(1.1, 1.5, 0.05);
     }},
};

// The export one row at a time, as active calls.
std::vector<double> per_call(const char *name, const std::vector<double> &in, int n_in,
                             int n_out) {
    ExternalFunction *f = ext_tuq::test::fn(name);
    const std::size_t rows = in.size() / static_cast<std::size_t>(n_in);
    std::vector<double> out(rows * static_cast<std::size_t>(n_out));
    const std::int32_t active = 1;
    std::int32_t echo = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        f(nullptr, nullptr, in.data() + r * n_in, &active, out.data() + r * n_out, &echo);
    }
    return out;
}

// Counts the elements of `got` that are not the export's; reports the
// first few.
int mismatches(const std::vector<double> &want, const std::vector<double> &got,
               const std::vector<double> &in, int n_in, int n_out, const std::string &label) {
    int bad = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const bool same = quiet_nan(want[i]) ? quiet_nan(got[i]) : bits(want[i]) == bits(got[i]);
        if (same) continue;
        if (++bad <= 5) {
            const std::size_t row = i / static_cast<std::size_t>(n_out);
            std::ostringstream row_text;
            row_text.precision(17);
            for (int k = 0; k < n_in; ++k) row_text << ' ' << in[row * n_in + k];
            ADD_FAILURE() << label << ": row " << row << " output " << i % n_out << ": export "
                          << want[i] << " (0x" << std::hex << bits(want[i]) << "), batch "
                          << got[i] << " (0x" << bits(got[i]) << std::dec << "); inputs"
                          << row_text.str();
        }
    }
    return bad;
}

class Batch : public ::testing::TestWithParam<Kernel> {};

TEST_P(Batch, EveryLevelGivesTheExportsBitsOnSeededRows) {
    const Kernel &k = GetParam();
    const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(k.name);
    ASSERT_NE(rk, nullptr) << k.name;
    constexpr std::size_t kRows = 100003;  // not a multiple of any vector width
    Source src(0xB17C4u + std::strlen(k.name));
    std::vector<double> in(kRows * rk->inputs);
    for (std::size_t r = 0; r < kRows; ++r) k.row(src, in.data() + r * rk->inputs);
    const std::vector<double> want = per_call(k.name, in, rk->inputs, rk->outputs);
    for (Path level : levels()) {
        std::vector<double> got(want.size(), -777.0);
        run_rows(*rk, in.data(), kRows, got.data(), level);
        EXPECT_EQ(mismatches(want, got, in, rk->inputs, rk->outputs,
                             std::string(k.name) + " [" + ext_tuq::simd::name(level) + "]"),
                  0);
    }
}

// Short blocks: every count up to a few vector widths, in a buffer with
// guard values on both sides that the kernel must leave alone.
TEST_P(Batch, ShortRowCountsTouchOnlyTheirOwnOutputs) {
    const Kernel &k = GetParam();
    const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(k.name);
    ASSERT_NE(rk, nullptr) << k.name;
    Source src(99);
    constexpr double kGuard = -424242.0;
    for (std::size_t rows = 0; rows <= 25; ++rows) {
        std::vector<double> in(rows * rk->inputs);
        for (std::size_t r = 0; r < rows; ++r) k.row(src, in.data() + r * rk->inputs);
        const std::vector<double> want = per_call(k.name, in, rk->inputs, rk->outputs);
        for (Path level : levels()) {
            const std::size_t n = rows * rk->outputs;
            std::vector<double> buf(n + 2 * 16, kGuard);
            run_rows(*rk, in.data(), rows, buf.data() + 16, level);
            const std::vector<double> got(buf.begin() + 16, buf.begin() + 16 + n);
            const std::string label = std::string(k.name) + " rows=" + std::to_string(rows) +
                                      " [" + ext_tuq::simd::name(level) + "]";
            EXPECT_EQ(mismatches(want, got, in, rk->inputs, rk->outputs, label), 0);
            for (std::size_t i = 0; i < 16; ++i) {
                EXPECT_EQ(buf[i], kGuard) << label;
                EXPECT_EQ(buf[16 + n + i], kGuard) << label;
            }
        }
    }
}

// Blocks whose selectors are all in the table, so that every block takes the
// lanes' own table reads (but MPUK's blocks with a pipe that does not fit
// its casing): each selector pair (whole, then with a fraction that
// truncates away) at each lane of a block of up to eight rows, and a few
// rows after the last whole block.
TEST(BatchPipes, EveryPairAtEveryLaneOfAFullBlock) {
    const struct {
        const char *name;
        int first_series, last_series;
    } pipes[] = {{"MPUK_", 1, 4}, {"MPUK", 3, 4}};
    for (const auto &pipe : pipes) {
        const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(pipe.name);
        ASSERT_NE(rk, nullptr) << pipe.name;
        constexpr int kSizes = ext_tuq::ground::kSizeCount;
        const int pairs = kSizes * (pipe.last_series - pipe.first_series + 1);
        std::vector<double> in;
        for (int r = 0; r < 2 * 8 * pairs + 5; ++r) {
            const int p = (r / 8 + r % 8) % pairs;
            const double fraction = r < 8 * pairs ? 0.0 : 0.75;
            in.insert(in.end(), {p % kSizes + fraction, pipe.first_series + p / kSizes + fraction,
                                 60.0 + r % 50, 30.0 + r % 20, 5.0 + r % 7});
        }
        const std::vector<double> want = per_call(pipe.name, in, rk->inputs, rk->outputs);
        for (Path level : levels()) {
            std::vector<double> got(want.size());
            run_rows(*rk, in.data(), in.size() / rk->inputs, got.data(), level);
            EXPECT_EQ(mismatches(want, got, in, rk->inputs, rk->outputs,
                                 std::string(pipe.name) + " [" + ext_tuq::simd::name(level) + "]"),
                      0);
        }
    }
}

// Calls large enough that the pipe kernels store their row-major outputs
// past the caches, at every alignment of the output array a double can
// have: the first rows before the boundary the streaming stores need, the
// blocks and the last rows each give the export's bits, and nothing outside
// is touched.
TEST(BatchPipes, LargeCallsAtEveryOutputAlignment) {
    constexpr std::size_t kRows = 300007;  // outputs above 4 MiB, not whole blocks
    constexpr double kGuard = -424242.0;
    for (const Kernel &k : kKernels) {
        if (std::strncmp(k.name, "MPUK", 4) != 0) continue;
        const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(k.name);
        ASSERT_NE(rk, nullptr) << k.name;
        Source src(0x5EA11u);
        std::vector<double> in(kRows * rk->inputs);
        for (std::size_t r = 0; r < kRows; ++r) k.row(src, in.data() + r * rk->inputs);
        const std::vector<double> want = per_call(k.name, in, rk->inputs, rk->outputs);
        for (Path level : levels()) {
            for (std::ptrdiff_t offset = 0; offset < 8; ++offset) {
                std::vector<double> buf(want.size() + 16, kGuard);
                run_rows(*rk, in.data(), kRows, buf.data() + offset, level);
                const auto first = buf.begin() + offset;
                const std::vector<double> got(first, first + static_cast<std::ptrdiff_t>(want.size()));
                const std::string label = std::string(k.name) + " offset " +
                                          std::to_string(offset) + " [" +
                                          ext_tuq::simd::name(level) + "]";
                EXPECT_EQ(mismatches(want, got, in, rk->inputs, rk->outputs, label), 0);
                for (auto i = buf.begin(); i != buf.end(); ++i) {
                    if (i < first || i >= first + static_cast<std::ptrdiff_t>(want.size())) {
                        EXPECT_EQ(*i, kGuard) << label;
                    }
                }
                // A slice of such a call, as a caller running it a group of
                // rows at a time asks: stored past the caches by the whole
                // call's size, the same bits, nothing outside touched.
                constexpr std::size_t kSlice = 1001;
                const std::size_t slice_doubles = kSlice * static_cast<std::size_t>(rk->outputs);
                std::vector<double> part(slice_doubles + 16, kGuard);
                run_rows(*rk, in.data(), kSlice, part.data() + offset, level, kRows);
                const std::vector<double> slice_want(want.begin(),
                                                     want.begin() + static_cast<std::ptrdiff_t>(slice_doubles));
                const std::vector<double> slice_got(part.begin() + offset,
                                                    part.begin() + offset + static_cast<std::ptrdiff_t>(slice_doubles));
                EXPECT_EQ(mismatches(slice_want, slice_got, in, rk->inputs, rk->outputs, label + " (slice)"), 0);
                for (std::size_t i = 0; i < part.size(); ++i) {
                    if (i < static_cast<std::size_t>(offset) || i >= offset + slice_doubles) {
                        EXPECT_EQ(part[i], kGuard) << label << " (slice)";
                    }
                }
                // The outputs as contiguous columns kRows + 1 apart (alike in
                // alignment), after one guard value each.
                constexpr std::size_t kColumn = kRows + 1;
                std::vector<double> cols(kColumn * rk->outputs + 16, kGuard);
                std::vector<ext_tuq::batch::InColumn> ic;
                std::vector<ext_tuq::batch::OutColumn> oc;
                for (int j = 0; j < rk->inputs; ++j) ic.push_back({in.data() + j, rk->inputs});
                for (int j = 0; j < rk->outputs; ++j)
                    oc.push_back({cols.data() + offset + 1 + j * kColumn, 1});
                EXPECT_EQ(rk->run(ic.data(), kRows, oc.data(), level), level);
                int bad = 0;
                for (std::size_t r = 0; r < kRows; ++r)
                    for (int j = 0; j < rk->outputs; ++j) {
                        const double w = want[r * rk->outputs + j], g = oc[j][r];
                        bad += (quiet_nan(w) ? quiet_nan(g) : bits(w) == bits(g)) ? 0 : 1;
                    }
                EXPECT_EQ(bad, 0) << label << " (columns)";
                for (int j = 0; j < rk->outputs; ++j)
                    EXPECT_EQ(oc[j].p[-1], kGuard) << label << " (columns)";
                EXPECT_EQ(cols[offset + 1 + kColumn * rk->outputs - 1], kGuard) << label;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Batch, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<Kernel> &p) {
                             std::string n = p.param.name;
                             for (char &c : n) c = c == '_' ? 'u' : c;
                             return n;
                         });

// SOLAR_RADIATION over rows that repeat their day and latitude, as a time
// series does (the row loop takes the day's and the latitude's functions
// from the rows before): one regime per case, each row the export's.
struct SeriesCase {
    const char *regime;
    std::vector<double> latitudes;  // cycled row by row
    std::vector<double> days;       // each held for `hold` rows
    int hold;
    std::vector<double> hours;      // cycled row by row
};

TEST(BatchSolarSeries, RepeatedDaysAndLatitudesGiveTheExportsBits) {
    const double payload = from_bits(0x7ff8000000000123ull);
    std::vector<double> hourly(24), year(365);
    for (int h = 0; h < 24; ++h) hourly[h] = h;
    for (int d = 0; d < 365; ++d) year[d] = d + 1;
    const SeriesCase cases[] = {
        {"one site, hourly over a year", {47.3}, year, 24, hourly},
        {"polar sites at the solstices", {80.0, -80.0, 90.0}, {172, 355, 172.5}, 50, hourly},
        {"three sites interleaved row by row, the day held", {10.0, 60.0, -35.0}, year, 72, hourly},
        {"the latitude changing every row, then held", {0.0, 1.0, 2.0, 2.0, 2.0, 3.0}, {100, 101}, 7,
         {12.0, 12.0, 6.5}},
        {"zeros of both signs as distinct inputs", {0.0, -0.0}, {0.0, -0.0, 1.0}, 3, {0.0, -0.0}},
        {"NaN, payload and infinite inputs repeated", {NaN, payload, INF, -INF, 45.0},
         {NaN, payload, INF, 200.0}, 5, {NaN, 24.0, -INF, 1e300}},
        {"hour angle equal to the declination's angle", {45.0}, {81.0}, 30, {18.0, 0.0, 6.0}},
        {"days and latitudes one ulp apart", {45.0, std::nextafter(45.0, 90.0), 45.0},
         {100.0, std::nextafter(100.0, 200.0), std::nextafter(100.0, 0.0)}, 1, {7.0}},
    };
    const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find("SOLAR_RADIATION");
    ASSERT_NE(rk, nullptr);
    for (const SeriesCase &c : cases) {
        const std::size_t rows = 4099;
        std::vector<double> in(rows * 3);
        for (std::size_t r = 0; r < rows; ++r) {
            in[r * 3 + 0] = c.days[(r / static_cast<std::size_t>(c.hold)) % c.days.size()];
            in[r * 3 + 1] = c.hours[r % c.hours.size()];
            in[r * 3 + 2] = c.latitudes[r % c.latitudes.size()];
        }
        const std::vector<double> want = per_call("SOLAR_RADIATION", in, 3, 5);
        for (Path level : levels()) {
            std::vector<double> got(want.size(), -777.0);
            run_rows(*rk, in.data(), rows, got.data(), level);
            EXPECT_EQ(mismatches(want, got, in, 3, 5,
                                 std::string(c.regime) + " [" + ext_tuq::simd::name(level) + "]"),
                      0);
        }
    }
}

// Threads that start together on a fresh process's empty factor cache (CTest
// runs every test in a process of its own), each running the pipe kernels at
// every level: the entries are filled while others read them, and every
// thread still gets the export's bits. (Under TSan: no data race.)
TEST(BatchThreads, ConcurrentFirstUsesOfTheFactors) {
    constexpr std::size_t kRows = 20000;
    constexpr int kThreads = 4;
    struct Work {
        const ext_tuq::batch::Kernel *rk;
        std::vector<double> in, want;
    };
    std::vector<Work> work;
    for (int which = 0; which < 2; ++which) {
        const Kernel &k = kKernels[which];  // MPUK_, MPUK
        Work w{ext_tuq::batch::find(k.name), {}, {}};
        ASSERT_NE(w.rk, nullptr);
        Source src(5 + which);
        w.in.resize(kRows * w.rk->inputs);
        for (std::size_t r = 0; r < kRows; ++r) k.row(src, w.in.data() + r * w.rk->inputs);
        w.want = per_call(k.name, w.in, w.rk->inputs, w.rk->outputs);
        work.push_back(std::move(w));
    }
    std::barrier start(kThreads);
    std::vector<int> bad(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (Path level : levels()) {
                for (const Work &w : work) {
                    std::vector<double> got(w.want.size());
                    run_rows(*w.rk, w.in.data(), kRows, got.data(), level);
                    for (std::size_t i = 0; i < got.size(); ++i) {
                        const bool same = quiet_nan(w.want[i]) ? quiet_nan(got[i])
                                                               : bits(w.want[i]) == bits(got[i]);
                        bad[t] += same ? 0 : 1;
                    }
                }
            }
        });
    }
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

// Each level asked for runs its own code where the processor has it, else
// the highest level below it that the processor has: the level a kernel
// reports is the one it was compiled for. Under an emulated processor
// without AVX2 (EXT_TUQ_EXPECT_AVX2=0) the portable code runs whatever is
// asked; with it (=1), the AVX2 code runs where asked.
TEST(BatchDispatch, EachLevelAskedRunsItselfOrTheHighestBelow) {
    using ext_tuq::simd::resolve;
    const ext_tuq::batch::Kernel *k = ext_tuq::batch::find("MPUK_");
    ASSERT_NE(k, nullptr);
    const double row[5] = {3, 2, 80, 50, 8};
    double out[2 * 9];
    const InColumn in[5] = {{row, 0}, {row + 1, 0}, {row + 2, 0}, {row + 3, 0}, {row + 4, 0}};
    const OutColumn oc[2] = {{out, 2}, {out + 1, 2}};
    for (int i = -1; i < ext_tuq::simd::kLevels; ++i) {
        const Path asked = Path(i);
        const Path ran = k->run(in, 9, oc, asked);
        EXPECT_EQ(ran, resolve(asked)) << ext_tuq::simd::name(asked);
        EXPECT_TRUE(ext_tuq::simd::available(ran)) << ext_tuq::simd::name(ran);
        if (asked != Path::Best && ext_tuq::simd::available(asked)) {
            EXPECT_EQ(ran, asked);
        }
        for (int j = i + 1; j < ext_tuq::simd::kLevels && asked != Path::Best; ++j)
            EXPECT_FALSE(ran == Path(j)) << "a level above the one asked ran";
    }
    EXPECT_EQ(resolve(Path::Best), resolve(Path(ext_tuq::simd::kLevels - 1)));
    EXPECT_EQ(resolve(Path::Portable), Path::Portable);
#if defined(EXT_TUQ_X86_LANES)
    if (const char *expect = std::getenv("EXT_TUQ_EXPECT_AVX2")) {
        const bool avx2 = std::string(expect) == "1";
        EXPECT_EQ(k->run(in, 9, oc, Path::Avx2), avx2 ? Path::Avx2 : Path::Portable);
        EXPECT_EQ(ext_tuq::simd::available(Path::Avx2), avx2);
    }
#elif defined(EXT_TUQ_NEON_LANES)
    // NEON is part of every aarch64 processor: the level that runs by
    // default, with the portable code still there when asked for.
    EXPECT_EQ(k->run(in, 9, oc, Path::Best), Path::Neon);
    EXPECT_EQ(k->run(in, 9, oc, Path::Portable), Path::Portable);
#else
    EXPECT_EQ(k->run(in, 9, oc, Path::Best), Path::Portable);
#endif
}

// The level that runs when none is asked for, kernel by kernel: on x86-64,
// BOREHOLE and TUQ_RADIATOR_CALC at AVX2 at most even where AVX-512 is there
// (asked for by name, AVX-512 still runs), the others at the highest level
// the processor has.
TEST(BatchDispatch, BestLevelOfEachKernel) {
    using ext_tuq::simd::resolve;
    for (const ext_tuq::batch::Kernel &k : ext_tuq::batch::all()) {
        std::vector<double> row(k.inputs, 1.0);
        std::vector<double> out(std::size_t(k.outputs) * 9);
        std::vector<InColumn> in;
        std::vector<OutColumn> oc;
        for (int j = 0; j < k.inputs; ++j) in.push_back({row.data() + j, 0});
        for (int j = 0; j < k.outputs; ++j) oc.push_back({out.data() + j, k.outputs});
        const std::string name = k.name;
        const Path ran = k.run(in.data(), 9, oc.data());
#if defined(EXT_TUQ_X86_LANES)
        if (name == "BOREHOLE" || name == "TUQ_RADIATOR_CALC" || name == "SOLAR_RADIATION") {
            EXPECT_EQ(ran, resolve(Path::Avx2)) << name;
            EXPECT_EQ(k.run(in.data(), 9, oc.data(), Path::Avx512), resolve(Path::Avx512)) << name;
            continue;
        }
#endif
        EXPECT_EQ(ran, resolve(Path::Best)) << name;
    }
}

TEST(BatchLookup, EveryStatelessExportAndNoDrawingOne) {
    for (const auto &shape : ext_tuq::test::kShapes) {
        const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(shape.name);
        if (!rk) continue;
        EXPECT_EQ(rk->inputs, shape.inputs) << shape.name;
        EXPECT_EQ(rk->outputs, shape.outputs) << shape.name;
    }
    std::size_t stateless = 0;
    for (const auto &shape : ext_tuq::test::kShapes)
        stateless += ext_tuq::batch::find(shape.name) ? 1 : 0;
    EXPECT_EQ(stateless, 7u);
    for (const char *drawing : {"WATER", "WATER2", "EXT_TUQ1", "RANDOM_UNIFORM", "NO_SUCH"}) {
        EXPECT_EQ(ext_tuq::batch::find(drawing), nullptr) << drawing;
    }
}

// ---- Columns of any step -----------------------------------------------------
//
// The same rows laid out as columns, one array per input and per output, as
// the Python package's named functions pass them: contiguous (step 1), one
// value for every row (step 0), every third double, and backwards (step -2).
// Rows of the export are assembled from the columns and called one at a
// time; outputs land in strided buffers whose gaps and ends hold guard
// values the kernel must leave alone.

constexpr double kColumnGuard = -313131.0;

struct ColumnData {
    std::vector<std::vector<double>> in_buf, out_buf;
    std::vector<ext_tuq::batch::InColumn> in;
    std::vector<ext_tuq::batch::OutColumn> out;
    std::vector<std::ptrdiff_t> out_step;
    std::vector<double> rows_in;  // row-major, what each row of the columns holds
};

// Input k with `step` (0, 1, 3 or -2); for step 0 every row takes row 0's value.
ColumnData make_columns(const Kernel &k, const ext_tuq::batch::Kernel &ck, std::size_t rows,
                        const std::vector<std::ptrdiff_t> &in_steps,
                        const std::vector<std::ptrdiff_t> &out_steps, Source &src) {
    ColumnData d;
    const int n_in = ck.inputs, n_out = ck.outputs;
    d.rows_in.resize(rows * n_in);
    for (std::size_t r = 0; r < rows; ++r) k.row(src, d.rows_in.data() + r * n_in);
    for (int c = 0; c < n_in; ++c) {
        const std::ptrdiff_t step = in_steps[c];
        if (step == 0) {
            for (std::size_t r = 1; r < rows; ++r) d.rows_in[r * n_in + c] = d.rows_in[c];
        }
        const std::size_t span = step == 0 ? 1 : rows * static_cast<std::size_t>(std::abs(step));
        std::vector<double> buf(span + 1, NaN);
        d.in_buf.push_back(std::move(buf));
    }
    for (int c = 0; c < n_in; ++c) {
        const std::ptrdiff_t step = in_steps[c];
        double *base = d.in_buf[c].data();
        if (step < 0) base += (rows ? rows - 1 : 0) * static_cast<std::size_t>(-step);
        for (std::size_t r = 0; r < rows && (step != 0 || r == 0); ++r)
            base[static_cast<std::ptrdiff_t>(r) * step] = d.rows_in[r * n_in + c];
        if (rows == 0 && step == 0) base[0] = 1.0;
        d.in.push_back({base, step});
    }
    for (int c = 0; c < n_out; ++c) {
        const std::ptrdiff_t step = out_steps[c];
        d.out_buf.emplace_back(rows * static_cast<std::size_t>(step) + 2 * 8, kColumnGuard);
    }
    for (int c = 0; c < n_out; ++c) d.out.push_back({d.out_buf[c].data() + 8, out_steps[c]});
    d.out_step = out_steps;
    return d;
}

// The outputs as rows, and whether every guard survived.
std::vector<double> output_rows(const ColumnData &d, std::size_t rows, bool &guards_intact) {
    const std::size_t n_out = d.out.size();
    std::vector<double> got(rows * n_out);
    guards_intact = true;
    for (std::size_t c = 0; c < n_out; ++c) {
        const std::vector<double> &b = d.out_buf[c];
        const std::size_t step = static_cast<std::size_t>(d.out_step[c]);
        for (std::size_t i = 0; i < b.size(); ++i) {
            const bool slot = i >= 8 && (i - 8) % step == 0 && (i - 8) / step < rows;
            if (slot)
                got[(i - 8) / step * n_out + c] = b[i];
            else
                guards_intact = guards_intact && b[i] == kColumnGuard;
        }
    }
    return got;
}

struct ColumnCase {
    const char *name;
    int which;  // index into kKernels
};
const ColumnCase kColumnCases[] = {
    {"MPUK_", 0}, {"MPUK", 1}, {"TUQ_TRANSM_IRRAD_CALC", 2}, {"TRANSMRAD_4WALLDISTRIB", 3},
    {"BOREHOLE", 4}, {"SOLAR_RADIATION", 5}, {"TUQ_RADIATOR_CALC", 6}};

class Columns : public ::testing::TestWithParam<ColumnCase> {};

void check_columns(const Kernel &k, const ext_tuq::batch::Kernel &ck, std::size_t rows,
                   const std::vector<std::ptrdiff_t> &in_steps,
                   const std::vector<std::ptrdiff_t> &out_steps, Source &src,
                   const std::string &layout) {
    for (Path level : levels()) {
        ColumnData d = make_columns(k, ck, rows, in_steps, out_steps, src);
        const std::vector<double> want = per_call(k.name, d.rows_in, ck.inputs, ck.outputs);
        EXPECT_EQ(ck.run(d.in.data(), rows, d.out.data(), level), level);
        bool guards = false;
        const std::vector<double> got = output_rows(d, rows, guards);
        const std::string label = std::string(k.name) + " columns " + layout + " rows=" +
                                  std::to_string(rows) + " [" + ext_tuq::simd::name(level) + "]";
        EXPECT_EQ(mismatches(want, got, d.rows_in, ck.inputs, ck.outputs, label), 0);
        EXPECT_TRUE(guards) << label;
    }
}

std::string steps_text(const std::vector<std::ptrdiff_t> &in, const std::vector<std::ptrdiff_t> &out) {
    std::string t = "in";
    for (std::ptrdiff_t s : in) t += ' ' + std::to_string(s);
    t += " out";
    for (std::ptrdiff_t s : out) t += ' ' + std::to_string(s);
    return t;
}

// All columns contiguous; all but the selectors broadcast; a seeded mix of
// steps per column; every count up to a few vector widths.
TEST_P(Columns, EveryLayoutAndLevelGivesTheExportsBits) {
    const Kernel &k = kKernels[GetParam().which];
    const ext_tuq::batch::Kernel *ck = ext_tuq::batch::find(k.name);
    ASSERT_NE(ck, nullptr) << k.name;
    const std::size_t n_in = static_cast<std::size_t>(ck->inputs);
    const std::size_t n_out = static_cast<std::size_t>(ck->outputs);
    Source src(0xC01u + std::strlen(k.name));
    const std::vector<std::ptrdiff_t> ones_in(n_in, 1), ones_out(n_out, 1);
    check_columns(k, *ck, 100003, ones_in, ones_out, src, "contiguous");
    std::vector<std::ptrdiff_t> mostly_broadcast(n_in, 0);
    mostly_broadcast[n_in - 1] = 1;
    check_columns(k, *ck, 100003, mostly_broadcast, ones_out, src, "broadcast but the last");
    const std::ptrdiff_t in_choice[] = {1, 0, 3, -2}, out_choice[] = {1, 2, 3};
    for (int mix = 0; mix < 24; ++mix) {
        std::vector<std::ptrdiff_t> in_steps(n_in), out_steps(n_out);
        for (auto &s : in_steps) s = in_choice[src.rng() % 4];
        for (auto &s : out_steps) s = out_choice[src.rng() % 3];
        const std::size_t rows = mix < 4 ? 20011 : static_cast<std::size_t>(src.rng() % 26);
        check_columns(k, *ck, rows, in_steps, out_steps, src, steps_text(in_steps, out_steps));
    }
}

// The pipes with both selectors broadcast (one pipe for every row), for
// every selector pair of the tables, one just outside, and edge values:
// valid pairs, pairs outside the tables, twin pipes that do not fit.
TEST(ColumnsPipes, BroadcastSelectorsOfEveryTableEntryAndOutside) {
    const double selectors[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                3.5, -0.0, NaN, INF, -INF, 2147483648.0};
    for (int which : {0, 1}) {
        const Kernel &k = kKernels[which];
        const ext_tuq::batch::Kernel *ck = ext_tuq::batch::find(k.name);
        ASSERT_NE(ck, nullptr);
        Source src(7 + which);
        for (double size : selectors) {
            for (double series : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 4.9, NaN}) {
                const std::size_t rows = 37;
                ColumnData d;
                for (Path level : levels()) {
                    d = make_columns(k, *ck, rows, {0, 0, 1, 3, 1},
                                     std::vector<std::ptrdiff_t>(ck->outputs, 1), src);
                    double *sz = const_cast<double *>(d.in[0].p), *se = const_cast<double *>(d.in[1].p);
                    *sz = size, *se = series;
                    for (std::size_t r = 0; r < rows; ++r)
                        d.rows_in[r * 5 + 0] = size, d.rows_in[r * 5 + 1] = series;
                    const std::vector<double> want = per_call(k.name, d.rows_in, 5, ck->outputs);
                    EXPECT_EQ(ck->run(d.in.data(), rows, d.out.data(), level), level);
                    bool guards = false;
                    const std::vector<double> got = output_rows(d, rows, guards);
                    std::ostringstream label;
                    label << k.name << " size " << size << " series " << series << " ["
                          << ext_tuq::simd::name(level) << "]";
                    EXPECT_EQ(mismatches(want, got, d.rows_in, 5, ck->outputs, label.str()), 0);
                    EXPECT_TRUE(guards) << label.str();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Columns, ::testing::ValuesIn(kColumnCases),
                         [](const ::testing::TestParamInfo<ColumnCase> &p) {
                             std::string n = p.param.name;
                             for (char &c : n) c = c == '_' ? 'u' : c;
                             return n;
                         });

}  // namespace
