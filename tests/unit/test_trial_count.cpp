// The fast trial counts against the literal one-draw-at-a-time loop: counts
// and final generator states, over every lane kernel the processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "math/variants.hpp"
#include "stochastic/jump.hpp"
#include "stochastic/stochastic.hpp"
#include "stochastic/trial_count.hpp"

namespace {

using namespace ext_tuq::stochastic;

constexpr std::int32_t TOP = MODULUS - 1;  // the largest state
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

double d(std::int32_t t) { return state_to_uniform(t); }
double below(double x) { return std::nextafter(x, -INF); }
double above(double x) { return std::nextafter(x, INF); }

// The kernels to check: the portable one always, AVX2 and AVX-512 where
// they run.
std::vector<CountPath> paths() {
    std::vector<CountPath> v;
    for (int i = 0; i < ext_tuq::simd::kLevels; ++i)
        if (ext_tuq::simd::available(CountPath(i))) v.push_back(CountPath(i));
    return v;
}
using ext_tuq::simd::name;

// The library asks CPUID and XGETBV itself; the compiler's runtime asks them
// independently. CI runs this under qemu with processors that have no AVX,
// AVX without AVX2, and AVX2 behind a CPUID level below 7, and names the
// answer it expects in EXT_TUQ_EXPECT_AVX2 (0 or 1). On aarch64 NEON is
// always there and is the level that runs by default.
TEST(Dispatch, LaneCodeExactlyWhereTheProcessorRunsIt) {
    using ext_tuq::simd::Path;
    using ext_tuq::simd::resolve;
    EXPECT_EQ(resolve(Path::Portable), Path::Portable);
#if defined(EXT_TUQ_X86_LANES)
    using ext_tuq::simd::avx2_available;
    using ext_tuq::simd::avx512_available;
    __builtin_cpu_init();
    // The vector levels build the fused exact product: AVX2 with FMA.
    EXPECT_EQ(avx2_available(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    EXPECT_EQ(avx512_available(),
              __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
                  __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                  __builtin_cpu_supports("avx512vl"));
    if (const char *expected = std::getenv("EXT_TUQ_EXPECT_AVX2")) {
        EXPECT_EQ(avx2_available(), std::string(expected) == "1")
            << "EXT_TUQ_EXPECT_AVX2=" << expected;
    }
    // A level asked for falls to the highest the processor has.
    EXPECT_EQ(resolve(Path::Avx2), avx2_available() ? Path::Avx2 : Path::Portable);
    EXPECT_EQ(resolve(Path::Avx512), avx512_available() ? Path::Avx512 : resolve(Path::Avx2));
    EXPECT_EQ(resolve(Path::Best), resolve(Path::Avx512));
#elif defined(EXT_TUQ_NEON_LANES)
    EXPECT_TRUE(ext_tuq::simd::available(Path::Neon));
    EXPECT_EQ(resolve(Path::Neon), Path::Neon);
    EXPECT_EQ(resolve(Path::Best), Path::Neon);
#else
    EXPECT_EQ(resolve(Path::Best), Path::Portable);
#endif
}

// The elementary functions' build with the fused exact product runs exactly
// where the processor has FMA (x86-64: FMA3 and AVX), and is then the one
// the library calls; on aarch64 it is the only build. (Under qemu, stage 52
// runs this on processors with and without FMA.)
TEST(Dispatch, FusedProductExactlyWhereTheProcessorHasIt) {
    using ext_tuq::math::functions_with;
    using ext_tuq::math::Product;
    using ext_tuq::math::product_in_use;
    const bool fused = functions_with(Product::Fused) != nullptr;
    EXPECT_EQ(product_in_use() == Product::Fused, fused);
    EXPECT_NE(functions_with(product_in_use()), nullptr);
#if defined(EXT_TUQ_X86_LANES)
    __builtin_cpu_init();
    const bool has = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
    EXPECT_TRUE(has || !fused);
    // The vector levels use the fused product too.
    EXPECT_TRUE(has || !ext_tuq::simd::avx2_available());
#elif defined(__aarch64__)
    EXPECT_TRUE(fused);
#endif
}

// The threshold's defining property, by the double comparison itself.
void expect_threshold(double p, const std::string &label) {
    const std::int32_t T = trial_threshold(p);
    ASSERT_GE(T, 0) << label;
    ASSERT_LE(T, TOP) << label;
    if (T > 0) {
        EXPECT_TRUE(p >= d(T)) << label << " T=" << T;
    }
    if (T < TOP) {
        EXPECT_FALSE(p >= d(T + 1)) << label << " T=" << T;
    }
}

TEST(TrialThreshold, SpecialProbabilities) {
    struct Row {
        const char *regime;
        double p;
        std::int32_t T;
    };
    const Row rows[] = {
        {"NaN never counts", NaN, 0},
        {"-NaN never counts", -NaN, 0},
        {"-inf", -INF, 0},
        {"negative", -0.25, 0},
        {"-0.0", -0.0, 0},
        {"+0.0", 0.0, 0},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 0},
        {"largest subnormal", below(std::numeric_limits<double>::min()), 0},
        {"just below the smallest draw", below(d(1)), 0},
        {"exactly the smallest draw", d(1), 1},
        {"just above the smallest draw", above(d(1)), 1},
        {"just below the largest draw", below(d(TOP)), TOP - 1},
        {"exactly the largest draw", d(TOP), TOP},
        {"between the largest draw and 1", below(1.0), TOP},
        {"one", 1.0, TOP},
        {"above one", 1.5, TOP},
        {"+inf", INF, TOP},
        {"one half", 0.5, 1073741823},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(trial_threshold(r.p), r.T) << r.regime;
        expect_threshold(r.p, r.regime);
    }
}

TEST(TrialThreshold, ExactBoundariesAndTheirNeighbours) {
    std::mt19937_64 rng(20261222);
    std::uniform_int_distribution<std::int32_t> state(1, TOP);
    for (int i = 0; i < 20000; ++i) {
        const std::int32_t t = state(rng);
        const double at = d(t);
        // d(t) is non-decreasing, so equal neighbours share the double; the
        // threshold at d(t) is the last state with that double.
        const std::int32_t T = trial_threshold(at);
        EXPECT_GE(T, t);
        expect_threshold(at, "p = t/M, t=" + std::to_string(t));
        expect_threshold(below(at), "just below t/M, t=" + std::to_string(t));
        expect_threshold(above(at), "just above t/M, t=" + std::to_string(t));
        // Every p in (0, 1), not only the boundaries.
        const double p = std::ldexp(static_cast<double>(rng() >> 11), -53);
        expect_threshold(p, "random p");
        const std::int32_t Tp = trial_threshold(p);
        for (std::int32_t s = std::max(1, Tp - 3); s <= std::min(TOP, Tp + 3); ++s) {
            EXPECT_EQ(p >= d(s), s <= Tp) << "state near T, p=" << p << " s=" << s;
        }
    }
}

TEST(Jump, MatchesStepping) {
    std::int32_t x = SEED;
    for (std::uint64_t k = 0; k < 5000; ++k) {
        ASSERT_EQ(jump(SEED, k), x) << k;
        x = lehmer_step(x);
    }
    EXPECT_EQ(jump(SEED, PERIOD), SEED);
    EXPECT_EQ(jump(SEED, PERIOD + 1ull), lehmer_step(SEED));
    for (std::uint32_t y : {1u, 2u, 12345u, 1u << 30, static_cast<std::uint32_t>(TOP)}) {
        EXPECT_EQ(stride_step(y), mul_mod(y, multiplier_power(STRIDE))) << y;
    }
}

struct Case {
    std::int32_t m;
    double p;
    std::int32_t state;
};

// One case: fast count and final state equal the literal ones, on the kernel.
void expect_same(const Case &c, CountPath path, const std::string &label) {
    Draws literal(c.state);
    const double first = literal.draw_uniform();
    Draws fast(literal.state());
    const std::int32_t want = count_trials_literal(literal, c.m, c.p, first);
    const std::int32_t got = count_trials(fast, c.m, c.p, first, path);
    EXPECT_EQ(got, want) << label << " [" << name(path) << "] m=" << c.m << " p=" << c.p
                         << " state=" << c.state;
    EXPECT_EQ(fast.state(), literal.state()) << label << " [" << name(path) << "] m=" << c.m;
}

TEST(CountTrials, LaneMultiplesAndEdgeProbabilities) {
    // Around the portable kernel's 16 lanes, the AVX2 kernel's 32-state and
    // the AVX-512 kernel's 64-state passes, and their tails.
    const std::int32_t ms[] = {0,  -5, 1,  2,  3,  7,  8,  9,  15, 16,  17,  31,  32,
                               33, 34, 39, 40, 41, 63, 64, 65, 66, 95,  96,  97,  127,
                               128, 129, 130, 191, 192, 193, 255, 256, 257, 1000, 1023,
                               1024, 1025, 4097};
    std::vector<std::pair<const char *, double>> ps = {
        {"NaN", NaN},         {"-0.0", -0.0},       {"0", 0.0},
        {"subnormal", 5e-324}, {"negative", -1.0},  {"-inf", -INF},
        {"1", 1.0},           {"1.5", 1.5},         {"+inf", INF},
        {"0.3", 0.3},         {"0.5", 0.5},         {"0.9", 0.9},
        {"tiny", 1e-6},       {"near one", 0.999999},
    };
    const std::int32_t states[] = {SEED, 1, 2, TOP, TOP - 1, 1073741823, 48271};
    for (CountPath path : paths()) {
        for (std::int32_t m : ms) {
            for (const auto &[label, p] : ps) {
                for (std::int32_t s : states) expect_same({m, p, s}, path, label);
            }
        }
    }
}

TEST(CountTrials, RandomRunsAtExactBoundaries) {
    std::mt19937_64 rng(48271);
    std::uniform_int_distribution<std::int32_t> state(1, TOP);
    std::uniform_int_distribution<std::int32_t> length(1, 100000);
    for (CountPath path : paths()) {
        for (int i = 0; i < 60; ++i) {
            const std::int32_t s = state(rng);
            // p exactly at the double of a state of the run itself, or a
            // neighbouring double, so ties are compared.
            Draws probe(s);
            probe.draw_uniform();
            for (int k = 0; k < i % 50; ++k) probe.draw_uniform();
            const double at = d(probe.state());
            const std::int32_t m = length(rng);
            expect_same({m, at, s}, path, "p at a state of the run");
            expect_same({m, below(at), s}, path, "just below a state of the run");
            expect_same({m, above(at), s}, path, "just above a state of the run");
            expect_same({m, d(state(rng)), s}, path, "p at a random state");
        }
    }
    expect_same({77777, 0.25, SEED}, CountPath::Best, "the automatic choice");
}

// Runs crossing the stride (34636833 states), where the stride images start.
TEST(CountTrials, AcrossTheStride) {
    const std::int32_t stride = static_cast<std::int32_t>(STRIDE);
    const Case cases[] = {
        {stride, 0.4, SEED},             // x_1 .. x_(STRIDE-1): no images
        {stride + 1, 0.4, 987654321},    // exactly one stride: r = 0
        {stride + 2, 0.6, 1},            // one image for the first position
        {2 * stride + 33, 0.77, TOP},    // two strides and a pass-sized rest
    };
    for (CountPath path : paths()) {
        for (const Case &c : cases) expect_same(c, path, "across the stride");
    }
}

// Literal counts over more than half a period, checked at several lengths
// with several probabilities at once: below half a period the counts use
// the stride images directly, above it the complement of the period. The
// literal loop runs in four threads, each over a quarter of the states from
// a starting state found by a jump (itself checked above).
TEST(CountTrials, AroundHalfAPeriod) {
    constexpr int KINDS = 3;
    const double ps[KINDS] = {0.3, d(1500000000), 0.999};
    const std::uint32_t half = PERIOD / 2;
    const std::uint32_t checkpoints[] = {half - 1, half, half + 1, half + 2, half + 5000};

    Draws begin(1234567);
    const double first = begin.draw_uniform();
    const std::int32_t x0 = begin.state();

    // Trial i >= 1 compares the state i steps after x0; trials 1 .. half - 2
    // are shared by every checkpoint and counted in parallel.
    struct Part {
        std::int32_t counts[KINDS] = {};
    };
    constexpr std::uint32_t THREADS = 4;
    const std::uint32_t shared = half - 2;
    Part parts[THREADS];
    {
        std::vector<std::thread> workers;
        for (std::uint32_t t = 0; t < THREADS; ++t) {
            const std::uint32_t from = shared / THREADS * t;
            const std::uint32_t to = t + 1 == THREADS ? shared : shared / THREADS * (t + 1);
            workers.emplace_back([&, t, from, to] {
                Draws literal(jump(x0, from));
                const double p0 = ps[0], p1 = ps[1], p2 = ps[2];
                std::int32_t c0 = 0, c1 = 0, c2 = 0;
                for (std::uint32_t i = from; i < to; ++i) {
                    const double di = literal.draw_uniform();
                    c0 += p0 >= di ? 1 : 0;
                    c1 += p1 >= di ? 1 : 0;
                    c2 += p2 >= di ? 1 : 0;
                }
                parts[t].counts[0] = c0, parts[t].counts[1] = c1, parts[t].counts[2] = c2;
            });
        }
        for (auto &w : workers) w.join();
    }
    std::int32_t counts[KINDS];
    for (int k = 0; k < KINDS; ++k) {
        counts[k] = ps[k] >= first ? 1 : 0;
        for (const Part &part : parts) counts[k] += part.counts[k];
    }
    // The remaining trials one after another; m trials end m steps after x0.
    Draws literal(jump(x0, shared));
    std::uint32_t trials = shared + 1;
    for (std::uint32_t target : checkpoints) {
        for (; trials < target; ++trials) {
            const double di = literal.draw_uniform();
            for (int k = 0; k < KINDS; ++k) counts[k] += ps[k] >= di ? 1 : 0;
        }
        const std::int32_t end_state = jump(literal.state(), 1);
        for (CountPath path : paths()) {
            for (int k = 0; k < KINDS; ++k) {
                Draws fast(x0);
                const std::int32_t got =
                    count_trials(fast, static_cast<std::int32_t>(target), ps[k], first, path);
                EXPECT_EQ(got, counts[k]) << name(path) << " m=" << target << " p=" << ps[k];
                EXPECT_EQ(fast.state(), end_state) << name(path) << " m=" << target;
            }
        }
    }
}

// The whole-period lengths. Over PERIOD consecutive states every state
// 1 .. M - 1 appears once, so the literal count is the number of states t
// with p >= t/M, which is T by the threshold's property (checked above);
// m = PERIOD compares the first comparand and x_1 .. x_(PERIOD-1), i.e. the
// whole period less x_PERIOD = x_0.
TEST(CountTrials, WholePeriod) {
    const std::int32_t starts[] = {SEED, 1, TOP, 700000001};
    const double ps[] = {0.5, 0.0, 1.0, NaN, d(123456), below(d(TOP)), 1e-300};
    for (CountPath path : paths()) {
        for (std::int32_t s : starts) {
            for (double p : ps) {
                Draws begin(s);
                const double first = begin.draw_uniform();
                const std::int32_t x0 = begin.state();
                const std::int32_t T = trial_threshold(p);
                expect_threshold(p, "whole period");
                const std::int32_t first_counts = p >= first ? 1 : 0;

                Draws one_period(x0);
                EXPECT_EQ(count_trials(one_period, static_cast<std::int32_t>(PERIOD), p, first, path),
                          first_counts + T - (p >= d(x0) ? 1 : 0))
                    << name(path) << " m=PERIOD p=" << p;
                EXPECT_EQ(one_period.state(), x0);

                Draws longest(x0);
                EXPECT_EQ(count_trials(longest, MODULUS, p, first, path), first_counts + T)
                    << name(path) << " m=2147483647 p=" << p;
                EXPECT_EQ(longest.state(), lehmer_step(x0));
            }
        }
    }
}

// The kernels directly, against a plain loop over positions and images.
TEST(CountBlock, KernelsAgreeWithPlainLoop) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::uint32_t> state(1, static_cast<std::uint32_t>(TOP));
    for (std::uint32_t positions : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 100u,
                                    127u, 128u, 129u, 255u, 256u, 257u, 1000u}) {
        for (std::uint32_t depth : {0u, 1u, 2u, 3u, 31u, 32u, 62u}) {
            const std::uint32_t x = state(rng);
            const std::uint32_t T = state(rng);
            std::uint64_t want = 0;
            std::uint32_t y = x;
            for (std::uint32_t i = 0; i < positions; ++i) {
                std::uint32_t z = y;
                for (std::uint32_t k = 0; k < depth; ++k) {
                    want += z <= T ? 1 : 0;
                    z = mul_mod(z, multiplier_power(STRIDE));
                }
                y = mul_mod(y, static_cast<std::uint32_t>(MULTIPLIER));
            }
            for (CountPath level : paths())
                EXPECT_EQ(detail::count_block(x, positions, depth, T, level), want)
                    << positions << " " << depth << " [" << name(level) << "]";
        }
    }
}

// water and water2 through the fast counts against the same order of draws
// made one at a time.
WaterCounts literal_water2(Draws &draws, std::int32_t N, double p1, double p2, std::int32_t k1,
                           std::int32_t k2) {
    draws.draw_uniform();
    if (N <= 0) return {0, 0};
    const double a = draws.draw_uniform();
    const double b = draws.draw_uniform();
    const std::int32_t m1 = wrapping_sub(N, k1);
    const std::int32_t m2 = wrapping_sub(N, k2);
    const std::int32_t c1 = m1 > 0 ? count_trials_literal(draws, m1, p1, a) : 0;
    const std::int32_t c2 = m2 > 0 ? count_trials_literal(draws, m2, p2, b) : 0;
    return {c1, c2};
}

TEST(Water, BothExportsFollowTheLiteralOrder) {
    struct Row {
        const char *regime;
        std::int32_t N;
        double p1, p2;
        std::int32_t k1, k2;
    };
    const Row rows[] = {
        {"small", 2, 0.31, 0.14, 0, 0},
        {"lane tails", 33, 0.5, 0.25, 0, 0},
        {"long", 200000, 0.1, 0.9, 0, 0},
        {"reductions", 1000, 0.5, 0.5, 10, 990},
        {"negative reduction", 1000, 0.7, 0.2, -37, 1000},
        {"wrapped reduction", 5, 0.5, 0.5, INT32_MIN, 2},
        {"no trials", 0, 0.5, 0.5, 0, 0},
        {"NaN probability", 500, NaN, 1.0, 0, 0},
    };
    for (CountPath path : paths()) {
        for (const Row &r : rows) {
            Draws lw(SEED), fw(SEED);
            const WaterCounts want = literal_water2(lw, r.N, r.p1, r.p2, 0, 0);
            const WaterCounts got = water(fw, r.N, r.p1, r.p2, path);
            EXPECT_EQ(got.c1, want.c1) << r.regime << " [" << name(path) << "]";
            EXPECT_EQ(got.c2, want.c2) << r.regime << " [" << name(path) << "]";
            EXPECT_EQ(fw.state(), lw.state()) << r.regime << " [" << name(path) << "]";

            Draws l2(SEED), f2(SEED);
            const WaterCounts want2 = literal_water2(l2, r.N, r.p1, r.p2, r.k1, r.k2);
            const WaterCounts got2 = water2(f2, r.N, r.p1, r.p2, r.k1, r.k2, path);
            EXPECT_EQ(got2.c1, want2.c1) << r.regime << " [" << name(path) << "]";
            EXPECT_EQ(got2.c2, want2.c2) << r.regime << " [" << name(path) << "]";
            EXPECT_EQ(f2.state(), l2.state()) << r.regime << " [" << name(path) << "]";
        }
    }
}

}  // namespace
