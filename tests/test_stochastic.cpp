// The generator, the uniform draws and the water-draw counts through the
// loaded library.
//
// Tests that depend on where the generator stands load a private copy of the
// library (FreshLibrary), so they see the draws right after a load whatever
// else the test program has called. The reference for the sequence is the
// standard library's minstd_rand: the same Lehmer generator (multiplier
// 48271, modulus 2^31 - 1), seeded with 123456789.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "support/fresh_library.hpp"
#include "support/harness.hpp"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

using ext_tuq::test::FreshLibrary;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kModulus = 2147483647.0;

// The sequence from the seed, state by state.
class Reference {
  public:
    std::int32_t next_state() {
        state_ = static_cast<std::int32_t>(engine_());
        return state_;
    }
    double draw() { return static_cast<double>(next_state()) / kModulus; }
    void skip(long long n) {
        for (long long i = 0; i < n; ++i) next_state();
    }
    std::int32_t state() const { return state_; }

  private:
    std::minstd_rand engine_{123456789u};
    std::int32_t state_ = 123456789;
};

double tuq1_active(const FreshLibrary &lib) { return lib.call("EXT_TUQ1", {}, 1, 1).out[0]; }

// ---- The generator and EXT_TUQ1 --------------------------------------------

struct FirstDraw {
    std::int32_t state;
    double value;
};
const FirstDraw kFirstDraws[] = {
    {115541394, 0.05380315429242475},  {283598515, 0.13206084963495882},
    {1523151587, 0.7092727290975268},  {652633738, 0.30390626671905924},
    {1845549155, 0.8594007957072001},  {291648857, 0.13580958225569204},
    {1426670162, 0.6643450645098207},  {1289797906, 0.6006089535544669},
    {2136310349, 0.9947970276674242},
};

TEST(Generator, FirstNineDrawsAfterLoad) {
    FreshLibrary lib;
    Reference ref;
    for (int i = 0; i < 9; ++i) {
        const FirstDraw &want = kFirstDraws[i];
        // The table's states are the standard library's Lehmer sequence, and
        // its values are those states over 2^31 - 1.
        ASSERT_EQ(ref.next_state(), want.state) << "draw " << i + 1;
        ASSERT_EQ(static_cast<double>(want.state) / kModulus, want.value) << "draw " << i + 1;
        const auto r = lib.call("EXT_TUQ1", {}, 1, 1);
        EXPECT_EQ(r.out[0], want.value) << "draw " << i + 1;
        EXPECT_EQ(r.echo, 1) << "draw " << i + 1;
    }
}

TEST(Generator, FollowsTheReferenceSequence) {
    FreshLibrary lib;
    Reference ref;
    for (int i = 0; i < 200000; ++i) {
        const double want = ref.draw();
        const double got = tuq1_active(lib);
        ASSERT_EQ(got, want) << "draw " << i + 1;
    }
}

TEST(Generator, ReloadStartsAgainFromTheSeed) {
    FreshLibrary lib;
    EXPECT_EQ(tuq1_active(lib), 0.05380315429242475);
    EXPECT_EQ(tuq1_active(lib), 0.13206084963495882);
    lib.close();
#if !defined(_WIN32)
    // The image is really gone: nothing marks the library non-deletable.
    void *still = dlopen(lib.path().string().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr) << "the library stayed loaded after its last handle was closed";
    if (still) dlclose(still);
#endif
    lib.reload();
    EXPECT_EQ(tuq1_active(lib), 0.05380315429242475);
    EXPECT_EQ(tuq1_active(lib), 0.13206084963495882);
}

// 1 + r/32768 for an integer r from 0 to 32767.
void expect_inactive_tuq1_value(double v) {
    EXPECT_GE(v, 1.0);
    EXPECT_LT(v, 2.0);
    const double r = (v - 1.0) * 32768.0;  // exact for values on the grid
    EXPECT_EQ(r, std::floor(r)) << v << " is off the 1/32768 grid";
}

TEST(Ext_tuq1, InactiveCallLeavesTheGenerator) {
    FreshLibrary lib;
    EXPECT_EQ(tuq1_active(lib), 0.05380315429242475);
    for (int i = 0; i < 3; ++i) {
        const auto r = lib.call("EXT_TUQ1", {}, 1, 0);
        expect_inactive_tuq1_value(r.out[0]);
        EXPECT_EQ(r.echo, 0);
    }
    EXPECT_EQ(tuq1_active(lib), 0.13206084963495882);
}

TEST(Ext_tuq1, InactiveValuesStayOnTheGrid) {
    FreshLibrary lib;
    for (int i = 0; i < 5000; ++i) expect_inactive_tuq1_value(lib.call("EXT_TUQ1", {}, 1, 0).out[0]);
}

// k/32767 for an integer k from 0 to 32767.
void expect_runtime_uniform_value(double v) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
    const double k = std::nearbyint(v * 32767.0);
    EXPECT_EQ(k / 32767.0, v) << v << " is not k/32767";
}

TEST(RandomUniform, ActiveValuesAreOnTheGridAndLeaveTheGenerator) {
    FreshLibrary lib;
    for (int i = 0; i < 5000; ++i) expect_runtime_uniform_value(lib.call("RANDOM_UNIFORM", {}, 1, 1).out[0]);
    EXPECT_EQ(tuq1_active(lib), 0.05380315429242475);
}

TEST(RandomUniform, InactiveWritesOne) {
    FreshLibrary lib;
    for (int i = 0; i < 3; ++i) {
        const auto r = lib.call("RANDOM_UNIFORM", {}, 1, 0);
        EXPECT_EQ(r.out[0], 1.0);
        EXPECT_EQ(r.echo, 0);
    }
    EXPECT_EQ(tuq1_active(lib), 0.05380315429242475);
}

// Both uniform exports: any nonzero active word computes, and the word is
// echoed unchanged; inputs may be null and only outputs[0] is written.
TEST(UniformExports, EchoTheActiveWord) {
    struct Row {
        const char *regime;
        std::int32_t active;
    };
    const Row rows[] = {{"active 1", 1}, {"inactive 0", 0}, {"negative counts as active", -1},
                        {"any nonzero counts as active", 5}};
    for (const char *name : {"EXT_TUQ1", "RANDOM_UNIFORM"}) {
        for (const Row &row : rows) {
            FreshLibrary lib;
            const auto r = lib.call(name, {}, 2, row.active);
            EXPECT_EQ(r.echo, row.active) << name << ", " << row.regime;
            EXPECT_EQ(r.out[1], -12345.0) << name << ", " << row.regime << ": outputs[1] written";
            const bool tuq1 = std::string(name) == "EXT_TUQ1";
            if (row.active == 0 && tuq1) {
                expect_inactive_tuq1_value(r.out[0]);
            } else if (row.active == 0) {
                EXPECT_EQ(r.out[0], 1.0) << row.regime;
            } else if (tuq1) {
                EXPECT_EQ(r.out[0], 0.05380315429242475) << row.regime;
            } else {
                expect_runtime_uniform_value(r.out[0]);
            }
        }
    }
}

#if !defined(_WIN32)
// The library shares the C runtime's rand with this program, so a reseeded
// rand shows how many numbers a call took from it.
int rand_after(unsigned seed, int taken) {
    std::srand(seed);
    for (int i = 0; i < taken; ++i) std::rand();
    return std::rand();
}

TEST(RuntimeRand, EachExportTakesAtMostOneNumber) {
    const ext_tuq::test::FreshLibrary lib;
    struct Row {
        const char *regime;
        const char *name;
        std::int32_t active;
        int taken;
    };
    const Row rows[] = {
        {"EXT_TUQ1 inactive calls rand once", "EXT_TUQ1", 0, 1},
        {"EXT_TUQ1 active leaves rand", "EXT_TUQ1", 1, 0},
        {"RANDOM_UNIFORM active calls rand once", "RANDOM_UNIFORM", 1, 1},
        {"RANDOM_UNIFORM inactive leaves rand", "RANDOM_UNIFORM", 0, 0},
    };
    for (const Row &row : rows) {
        for (unsigned seed : {1u, 77u, 123456u}) {
            std::srand(seed);
            lib.call(row.name, {}, 1, row.active);
            const int next = std::rand();
            EXPECT_EQ(next, rand_after(seed, row.taken)) << row.regime << ", seed " << seed;
        }
    }
    std::srand(1);
}
#endif

// Threads that break the one-caller-at-a-time rule still see some serial
// order of their calls: together they receive exactly the first K numbers
// of the sequence, each once.
TEST(Generator, ConcurrentCallsShareOutTheSequence) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 20000;
    FreshLibrary lib;
    ExternalFunction *tuq1 = lib.fn("EXT_TUQ1");
    std::vector<std::vector<double>> got(kThreads, std::vector<double>(kCallsEach));
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([tuq1, &mine = got[t]] {
                const std::int32_t active = 1;
                std::int32_t echo = 0;
                for (double &v : mine) tuq1(nullptr, nullptr, nullptr, &active, &v, &echo);
            });
        }
        for (std::thread &th : threads) th.join();
    }
    std::vector<double> all;
    for (const auto &mine : got) all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());

    Reference ref;
    std::vector<double> want(all.size());
    for (double &v : want) v = ref.draw();
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(all == want) << "the threads' draws are not the first "
                             << want.size() << " draws of the sequence";
    EXPECT_EQ(tuq1_active(lib), ref.draw()) << "the generator did not advance by one per call";
}

// Water counts interleaved with single draws on other threads: every call
// is one block of the sequence, so the generator ends exactly as far on as
// the calls' draws add up to.
TEST(Generator, ConcurrentWaterCallsAreAtomic) {
    constexpr int kPairs = 4;
    constexpr int kCallsEach = 5000;
    FreshLibrary lib;
    ExternalFunction *tuq1 = lib.fn("EXT_TUQ1");
    ExternalFunction *water = lib.fn("WATER");
    std::vector<int> bad(kPairs, 0);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kPairs; ++t) {
            threads.emplace_back([tuq1] {
                const std::int32_t active = 1;
                std::int32_t echo = 0;
                double v = 0;
                for (int i = 0; i < kCallsEach; ++i) tuq1(nullptr, nullptr, nullptr, &active, &v, &echo);
            });
            threads.emplace_back([water, &mine = bad[t]] {
                const double in[4] = {3, 0, 1.0, 1.0};  // 9 draws, every trial counted
                double out[3];
                for (int i = 0; i < kCallsEach; ++i) {
                    water(nullptr, nullptr, in, nullptr, out, nullptr);
                    if (out[0] != 3 || out[1] != 3 || out[2] != 3) ++mine;
                }
            });
        }
        for (std::thread &th : threads) th.join();
    }
    for (int t = 0; t < kPairs; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
    Reference ref;
    ref.skip(static_cast<long long>(kPairs) * kCallsEach * (1 + 9));
    EXPECT_EQ(tuq1_active(lib), ref.draw());
}

// A long water call is not starved by streams of single draws on other
// threads: it finishes while they still run, and takes one block of the
// sequence.
TEST(Generator, LongWaterCallFinishesUnderContention) {
    constexpr int kN = 200000;
    constexpr int kStreams = 2;
    FreshLibrary lib;
    ExternalFunction *tuq1 = lib.fn("EXT_TUQ1");
    std::atomic<bool> done{false};
    std::atomic<int> started{0};
    long long spins[kStreams] = {};
    bool timed_out[kStreams] = {};
    std::vector<std::thread> streams;
    for (int s = 0; s < kStreams; ++s) {
        streams.emplace_back([&, s] {
            const std::int32_t active = 1;
            std::int32_t echo = 0;
            double v = 0;
            const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            tuq1(nullptr, nullptr, nullptr, &active, &v, &echo);
            ++spins[s];
            started.fetch_add(1);
            while (!done.load()) {
                tuq1(nullptr, nullptr, nullptr, &active, &v, &echo);
                ++spins[s];
                if ((spins[s] & 1023) == 0 && std::chrono::steady_clock::now() > stop) {
                    timed_out[s] = true;
                    break;
                }
            }
        });
    }
    while (started.load() < kStreams) std::this_thread::yield();
    const auto r = lib.call("WATER", {double(kN), 0, 1.0, 1.0}, 3);
    done.store(true);
    for (std::thread &t : streams) t.join();
    long long total = 0;
    for (int s = 0; s < kStreams; ++s) {
        EXPECT_FALSE(timed_out[s]) << "WATER did not finish while other threads kept drawing";
        total += spins[s];
    }
    EXPECT_EQ(r.out[1], kN);
    EXPECT_EQ(r.out[2], kN);
    Reference ref;
    ref.skip(total + 2LL * kN + 3);
    EXPECT_EQ(tuq1_active(lib), ref.draw());
}

// ---- WATER and WATER2 --------------------------------------------------------

struct WaterRow {
    const char *regime;
    const char *name;
    std::vector<double> in;
    double N, c1, c2;
    int draws;
};

const double kG2 = 0.13206084963495882;
const double kG3 = 0.7092727290975268;

const WaterRow kWaterRows[] = {
    // The worked examples: first calls after load.
    {"two trials, compares g2 g4 and g3 g6", "WATER", {2, 0, 0.31, 0.14}, 2, 2, 1, 7},
    {"one trial of each kind", "WATER", {1, 0, 0.2, 0.8}, 1, 1, 1, 5},
    {"reductions 1 and 2", "WATER2", {3, 0.31, 0.14, 1, 2}, 3, 2, 0, 6},
    {"reductions equal to N: a and b drawn, no trial", "WATER2", {3, 1, 1, 3, 3}, 3, 0, 0, 3},
    {"negative reduction raises the trials above N", "WATER2", {3, 1, 1, 5, -1}, 3, 0, 4, 7},
    // No trials: only the discarded draw.
    {"N zero", "WATER", {0, 0, 1, 1}, 0, 0, 0, 1},
    {"N negative", "WATER", {-3, 0, 1, 1}, -3, 0, 0, 1},
    {"N zero, reductions play no part", "WATER2", {0, 1, 1, -5, -5}, 0, 0, 0, 1},
    {"N negative, reductions play no part", "WATER2", {-3, 1, 1, -5, -5}, -3, 0, 0, 1},
    // Conversion of the count.
    {"N 3.9 truncates to 3", "WATER", {3.9, 0, 1, 1}, 3, 3, 3, 9},
    {"N -0.9 truncates to 0", "WATER", {-0.9, 0, 1, 1}, 0, 0, 0, 1},
    {"N NaN", "WATER", {kNaN, 0, 1, 1}, -2147483648.0, 0, 0, 1},
    {"N 2e10", "WATER", {2e10, 0, 1, 1}, -2147483648.0, 0, 0, 1},
    {"N -2e10", "WATER", {-2e10, 0, 1, 1}, -2147483648.0, 0, 0, 1},
    {"N 2^31, just out of range", "WATER", {2147483648.0, 0, 1, 1}, -2147483648.0, 0, 0, 1},
    {"N NaN", "WATER2", {kNaN, 1, 1, 0, 0}, -2147483648.0, 0, 0, 1},
    {"N 2e10", "WATER2", {2e10, 1, 1, 0, 0}, -2147483648.0, 0, 0, 1},
    {"N 3.9 truncates to 3", "WATER2", {3.9, 1, 1, 0, 0}, 3, 3, 3, 9},
    {"reduction 1.9 truncates to 1", "WATER2", {3, 1, 1, 1.9, -0.9}, 3, 2, 3, 8},
    // Probabilities.
    {"probabilities 0 and 1", "WATER", {3, 0, 0.0, 1.0}, 3, 0, 3, 9},
    {"probabilities above 1 and below 0", "WATER", {3, 0, 1.5, -0.5}, 3, 3, 0, 9},
    {"NaN probabilities count nothing, draws still made", "WATER", {2, 0, kNaN, kNaN}, 2, 0, 0, 7},
    {"NaN probabilities", "WATER2", {2, kNaN, kNaN, 0, 0}, 2, 0, 0, 7},
    {"probability 0 and 1", "WATER2", {3, 0.0, 1.0, 0, 0}, 3, 0, 3, 9},
    {"probability equal to the comparand counts", "WATER", {1, 0, kG2, std::nextafter(kG3, 0.0)}, 1, 1, 0, 5},
    // WATER never reads inputs[1].
    {"inputs[1] NaN ignored", "WATER", {2, kNaN, 0.31, 0.14}, 2, 2, 1, 7},
    {"inputs[1] huge ignored", "WATER", {2, 1e300, 0.31, 0.14}, 2, 2, 1, 7},
    // Reductions.
    {"first kind without trials: second compares g3 then g4", "WATER2", {3, 1, 0.5, 3, 1}, 3, 0, 1, 5},
    {"NaN reduction: N + 2^31 wraps negative, no trial", "WATER2", {3, 1, 1, kNaN, 0}, 3, 0, 3, 6},
    {"out-of-range reduction: no trial", "WATER2", {3, 1, 1, 0, 1e10}, 3, 3, 0, 6},
    {"reduction -2^31: N - k wraps negative", "WATER2", {1, 1, 1, -2147483648.0, 0}, 1, 0, 1, 4},
    {"reduction -(2^31 - 1): N - k wraps to -2^31", "WATER2", {1, 1, 1, -2147483647.0, 2}, 1, 0, 0, 3},
};

TEST(Water, ExamplesAndEdges) {
    for (const WaterRow &row : kWaterRows) {
        FreshLibrary lib;
        const auto r = lib.call(row.name, row.in, 4, 7, -12345.0, 0x5a5a5a5a);
        const std::string what = std::string(row.name) + ", " + row.regime;
        EXPECT_EQ(r.out[0], row.N) << what;
        EXPECT_EQ(r.out[1], row.c1) << what;
        EXPECT_EQ(r.out[2], row.c2) << what;
        EXPECT_EQ(r.out[3], -12345.0) << what << ": outputs[3] written";
        EXPECT_EQ(r.echo, 0x5a5a5a5a) << what << ": echo written";
        // The state afterwards, seen through the next single draw.
        Reference ref;
        ref.skip(row.draws);
        EXPECT_EQ(tuq1_active(lib), ref.draw()) << what << ": not " << row.draws << " draws";
    }
}

TEST(Water, StateAfterTheWorkedExamples) {
    struct Row {
        const char *name;
        std::vector<double> in;
        std::int32_t state;
    };
    const Row rows[] = {
        {"WATER", {2, 0, 0.31, 0.14}, 1426670162},
        {"WATER", {1, 0, 0.2, 0.8}, 1845549155},
        {"WATER2", {3, 0.31, 0.14, 1, 2}, 291648857},
    };
    for (const Row &row : rows) {
        FreshLibrary lib;
        lib.call(row.name, row.in, 3);
        // The draw that follows the state s is 48271 s mod (2^31 - 1).
        const std::int64_t next = static_cast<std::int64_t>(row.state) * 48271 % 2147483647;
        EXPECT_EQ(tuq1_active(lib), static_cast<double>(next) / kModulus) << row.name;
    }
}

// WATER and WATER2 given the other way: which draws of the call each kind
// compares, by their numbers g1, g2, ... within the call.
struct Counts {
    double c1, c2;
};

Counts water_by_draw_numbers(const std::vector<double> &g, int m1, int m2, double p1, double p2) {
    // g[0] is g1. First kind: g2, then g4 .. g(m1+2). Second kind: g3, then
    // g(m1+4) .. g(m1+m2+2) (with m1 <= 0: g3, g4 .. g(m2+2)).
    auto number = [&](int n) { return g[static_cast<std::size_t>(n - 1)]; };
    const int shift = std::max(m1, 0);
    Counts c{0, 0};
    for (int i = 0; i < m1; ++i)
        if (p1 >= number(i == 0 ? 2 : i + 3)) c.c1 += 1;
    for (int i = 0; i < m2; ++i)
        if (p2 >= number(i == 0 ? 3 : shift + i + 3)) c.c2 += 1;
    return c;
}

TEST(Water, SuccessiveCallsCompareTheDrawsInOrder) {
    struct Call {
        int N, k1, k2;
        double p1, p2;
        bool water2;
    };
    const Call calls[] = {
        {40, 0, 0, 0.5, 0.3, false}, {1, 0, 0, 0.7, 0.7, false}, {25, 5, 20, 0.6, 0.45, true},
        {10, 10, 3, 0.5, 0.5, true}, {7, -6, 9, 0.35, 0.9, true}, {64, 0, 0, 0.05, 0.95, false},
        {3, 0, 0, 0.5, 0.5, true},
    };
    FreshLibrary lib;
    Reference ref;
    for (const Call &c : calls) {
        const int m1 = c.water2 ? c.N - c.k1 : c.N;
        const int m2 = c.water2 ? c.N - c.k2 : c.N;
        std::vector<double> g(static_cast<std::size_t>(3 + std::max(m1, 0) + std::max(m2, 0)));
        for (double &v : g) v = ref.draw();
        const Counts want = water_by_draw_numbers(g, m1, m2, c.p1, c.p2);
        const auto r = c.water2 ? lib.call("WATER2", {double(c.N), c.p1, c.p2, double(c.k1), double(c.k2)}, 3)
                                : lib.call("WATER", {double(c.N), 0, c.p1, c.p2}, 3);
        EXPECT_EQ(r.out[1], want.c1) << (c.water2 ? "WATER2" : "WATER") << " N " << c.N;
        EXPECT_EQ(r.out[2], want.c2) << (c.water2 ? "WATER2" : "WATER") << " N " << c.N;
    }
    EXPECT_EQ(tuq1_active(lib), ref.draw());
}

}  // namespace
