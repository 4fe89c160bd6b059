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

#include <barrier>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/rows.hpp"
#include "simd/dispatch.hpp"
#include "support/harness.hpp"

namespace {

using ext_tuq::simd::Path;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

std::vector<Path> levels() {
    std::vector<Path> v{Path::Portable};
    if (ext_tuq::simd::avx2_available()) v.push_back(Path::Avx2);
    if (ext_tuq::simd::avx512_available()) v.push_back(Path::Avx512);
    return v;
}

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
bool quiet_nan(double x) { return std::isnan(x) && (bits(x) & 0x0008000000000000ull) != 0; }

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
    // just outside it, far outside the 32-bit range, or an edge value.
    double selector(int lo, int hi) {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        const int k = lo + static_cast<int>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
        if (u < 0.75) return k;
        if (u < 0.85) return k + uniform(0, 0.999);
        const double outside[] = {lo - 1.0, hi + 1.0, lo - 0.5, hi + 0.99, -1e10,
                                  3e9,      -2147483648.0, 2147483648.0, 1e300};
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
    // Days beyond the year, polar latitudes and beyond the poles.
    {"SOLAR_RADIATION",
     [](Source &s, double *r) {
         r[0] = s.value(-5, 370, 0.05);
         r[1] = s.value(-1, 25, 0.05);
         r[2] = s.value(-95, 95, 0.05);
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
    const ext_tuq::batch::RowKernel *rk = ext_tuq::batch::find_rows(k.name);
    ASSERT_NE(rk, nullptr) << k.name;
    constexpr std::size_t kRows = 100003;  // not a multiple of any vector width
    Source src(0xB17C4u + std::strlen(k.name));
    std::vector<double> in(kRows * rk->inputs);
    for (std::size_t r = 0; r < kRows; ++r) k.row(src, in.data() + r * rk->inputs);
    const std::vector<double> want = per_call(k.name, in, rk->inputs, rk->outputs);
    for (Path level : levels()) {
        std::vector<double> got(want.size(), -777.0);
        rk->run(in.data(), kRows, got.data(), level);
        EXPECT_EQ(mismatches(want, got, in, rk->inputs, rk->outputs,
                             std::string(k.name) + " [" + ext_tuq::simd::name(level) + "]"),
                  0);
    }
}

// Short blocks: every count up to a few vector widths, in a buffer with
// guard values on both sides that the kernel must leave alone.
TEST_P(Batch, ShortRowCountsTouchOnlyTheirOwnOutputs) {
    const Kernel &k = GetParam();
    const ext_tuq::batch::RowKernel *rk = ext_tuq::batch::find_rows(k.name);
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
            rk->run(in.data(), rows, buf.data() + 16, level);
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

INSTANTIATE_TEST_SUITE_P(Kernels, Batch, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<Kernel> &p) {
                             std::string n = p.param.name;
                             for (char &c : n) c = c == '_' ? 'u' : c;
                             return n;
                         });

// Threads that start together on a fresh process's empty factor cache (CTest
// runs every test in a process of its own), each running the pipe kernels at
// every level: the entries are filled while others read them, and every
// thread still gets the export's bits. (Under TSan: no data race.)
TEST(BatchThreads, ConcurrentFirstUsesOfTheFactors) {
    constexpr std::size_t kRows = 20000;
    constexpr int kThreads = 4;
    struct Work {
        const ext_tuq::batch::RowKernel *rk;
        std::vector<double> in, want;
    };
    std::vector<Work> work;
    for (int which = 0; which < 2; ++which) {
        const Kernel &k = kKernels[which];  // MPUK_, MPUK
        Work w{ext_tuq::batch::find_rows(k.name), {}, {}};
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
                    w.rk->run(w.in.data(), kRows, got.data(), level);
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

TEST(BatchLookup, EveryStatelessExportAndNoDrawingOne) {
    for (const auto &shape : ext_tuq::test::kShapes) {
        const ext_tuq::batch::RowKernel *rk = ext_tuq::batch::find_rows(shape.name);
        if (!rk) continue;
        EXPECT_EQ(rk->inputs, shape.inputs) << shape.name;
        EXPECT_EQ(rk->outputs, shape.outputs) << shape.name;
    }
    std::size_t stateless = 0;
    for (const auto &shape : ext_tuq::test::kShapes)
        stateless += ext_tuq::batch::find_rows(shape.name) ? 1 : 0;
    EXPECT_EQ(stateless, 7u);
    for (const char *drawing : {"WATER", "WATER2", "EXT_TUQ1", "RANDOM_UNIFORM", "NO_SUCH"}) {
        EXPECT_EQ(ext_tuq::batch::find_rows(drawing), nullptr) << drawing;
    }
}

}  // namespace
