// White-box tests of the stochastic internals: the scaling of the runtime's
// integers, the runtime source, the wrapping difference, the generator step
// and its period, the compare-and-swap of a drawing call, and the
// draw order of the water counts on a private run of draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "stochastic/runtime_rand.hpp"
#include "stochastic/stochastic.hpp"

namespace st = ext_tuq::stochastic;

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(RuntimeScaling, IntegersGiveTheirTwoDraws) {
    struct Row {
        int r;
        double tuq1_inactive;
        double runtime_uniform;
    };
    const Row rows[] = {
        {0, 1.0, 0.0},
        {12345, 1.376739501953125, 0.37675099948118534},
        {32767, 1.999969482421875, 1.0},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(st::tuq1_inactive_value(row.r), row.tuq1_inactive) << "r = " << row.r;
        EXPECT_EQ(st::runtime_uniform_value(row.r), row.runtime_uniform) << "r = " << row.r;
    }
}

// Every integer 0 .. 32767 turns up, and nothing outside: a mapping that
// dropped bits or folded the range would leave values out.
TEST(RuntimeRand, CoversZeroTo32767) {
    std::vector<int> seen(32768, 0);
    for (unsigned seed : {1u, 4242u}) {
        std::srand(seed);
        for (int i = 0; i < 1000000; ++i) {
            const int r = st::runtime_rand15();
            ASSERT_GE(r, 0);
            ASSERT_LE(r, 32767);
            ++seen[static_cast<std::size_t>(r)];
        }
    }
    int missing = 0;
    for (int n : seen) missing += n == 0;
    EXPECT_EQ(missing, 0);
    std::srand(1);
}

TEST(WrappingSub, WrapsAtBothEndsOfTheInt32Range) {
    struct Row {
        const char *regime;
        std::int32_t a, b, want;
    };
    const Row rows[] = {
        {"plain difference", 3, 1, 2},
        {"negative reduction", 3, -1, 4},
        {"below the range wraps to the top", kMin, 1, kMax},
        {"above the range wraps to the bottom", kMax, -1, kMin},
        {"N minus the invalid count", 1, kMin, -2147483647},
        {"zero minus the invalid count", 0, kMin, kMin},
        {"largest N minus the invalid count", kMax, kMin, -1},
        {"one past the top", 1, -2147483647, kMin},
        {"equal extremes", kMin, kMin, 0},
    };
    for (const Row &row : rows) EXPECT_EQ(st::wrapping_sub(row.a, row.b), row.want) << row.regime;
}

TEST(Generator, StepIsTheLehmerStep) {
    std::minstd_rand ref(123456789u);
    std::int32_t x = st::SEED;
    for (int i = 0; i < 100000; ++i) {
        x = st::lehmer_step(x);
        ASSERT_EQ(x, static_cast<std::int32_t>(ref())) << "step " << i + 1;
    }
    // The extreme states, where lo and hi are largest.
    EXPECT_EQ(st::lehmer_step(1), 48271);
    EXPECT_EQ(st::lehmer_step(2147483646), 2147483647 - 48271);
    EXPECT_EQ(st::lehmer_step(44487), 2147431977);  // 48271 lo at its largest
}

// 48271^n x mod (2^31 - 1), by square and multiply in 64 bits.
std::int32_t jump(std::int32_t x, std::int64_t n) {
    constexpr std::int64_t m = 2147483647;
    std::int64_t result = x, base = 48271;
    for (; n > 0; n >>= 1) {
        if (n & 1) result = result * base % m;
        base = base * base % m;
    }
    return static_cast<std::int32_t>(result);
}

// The whole period of 2^31 - 2 states, in three steps that together prove
// what a walk over every state would show:
// - the step is the exact product 48271 x mod (2^31 - 1) for every state:
//   Schrage's decomposition m = a q + r is exact when r < q, which holds;
//   the step is checked against the 64-bit product at the extremes of lo
//   and hi and on a million seeded states;
// - the period is the whole group: 48271 has order 2^31 - 2 modulo the prime
//   2^31 - 1, since 48271^((2^31 - 2) / p) != 1 for every prime p of
//   2^31 - 2 = 2 * 3^2 * 7 * 11 * 31 * 151 * 331;
// - no draw is 0.0 or 1.0: every state lies in 1 .. 2^31 - 2 (the product
//   of two numbers prime to the prime modulus is never 0 modulo it), and a
//   correctly rounded division by a positive constant is non-decreasing in
//   its numerator, so the draws lie between those of the two extreme states.
TEST(Generator, StepIsTheExactProductModuloTheMersennePrime) {
    static_assert(st::MULTIPLIER * st::SCHRAGE_Q + st::SCHRAGE_R == st::MODULUS);
    static_assert(st::SCHRAGE_R < st::SCHRAGE_Q);
    const auto product = [](std::int32_t x) {
        return static_cast<std::int32_t>(std::int64_t{x} * st::MULTIPLIER % st::MODULUS);
    };
    std::vector<std::int32_t> states = {1, 2, st::SCHRAGE_Q - 1, st::SCHRAGE_Q, st::SCHRAGE_Q + 1,
                                        kMax - 1, kMax - st::SCHRAGE_Q, kMax - st::SCHRAGE_Q - 1};
    std::mt19937_64 rng(20240521);
    std::uniform_int_distribution<std::int32_t> any_state(1, kMax - 1);
    for (int i = 0; i < 1000000; ++i) states.push_back(any_state(rng));
    for (std::int32_t x : states) ASSERT_EQ(st::lehmer_step(x), product(x)) << "state " << x;
}

TEST(Generator, MultiplierHasTheOrderOfTheWholeGroup) {
    constexpr std::uint32_t kPrimes[] = {2, 3, 7, 11, 31, 151, 331};
    for (std::uint32_t p : kPrimes) {
        ASSERT_EQ(st::PERIOD % p, 0u) << p;
        // By the 64-bit square and multiply above, not the library's tables.
        EXPECT_NE(jump(1, st::PERIOD / p), 1) << "the order divides PERIOD / " << p;
    }
    // 2^31 - 2 has no other prime: divided by every listed prime as often as
    // it goes, 1 is left.
    std::uint32_t rest = st::PERIOD;
    for (std::uint32_t p : kPrimes)
        while (rest % p == 0) rest /= p;
    EXPECT_EQ(rest, 1u);
    EXPECT_EQ(jump(1, st::PERIOD), 1);
}

TEST(Generator, ExtremeStatesDrawInsideTheOpenInterval) {
    constexpr std::int32_t kLowest = 1, kHighest = kMax - 1;
    EXPECT_EQ(st::state_to_uniform(kLowest), 4.656612875245797e-10);
    EXPECT_LT(st::state_to_uniform(kHighest), 1.0);
    // The steps out of the extreme states stay inside 1 .. 2^31 - 2.
    for (std::int32_t x : {kLowest, kHighest}) {
        const std::int32_t next = st::lehmer_step(x);
        EXPECT_GE(next, kLowest);
        EXPECT_LE(next, kHighest);
    }
    // Neighbours of the extremes keep the order of their states.
    EXPECT_LE(st::state_to_uniform(kLowest), st::state_to_uniform(kLowest + 1));
    EXPECT_LE(st::state_to_uniform(kHighest - 1), st::state_to_uniform(kHighest));
}

// The walk itself, every state once (opt-in: CTest label slow).
TEST(GeneratorWalk, WholePeriodStaysInsideTheOpenInterval) {
    constexpr std::int64_t kPeriod = 2147483646;
    constexpr int kStretches = 6;
    constexpr std::int64_t kLength = kPeriod / kStretches;
    static_assert(kLength * kStretches == kPeriod);
    std::int32_t start[kStretches + 1];
    for (int j = 0; j <= kStretches; ++j) start[j] = jump(st::SEED, kLength * j);
    ASSERT_EQ(start[kStretches], st::SEED);

    struct Walk {
        std::int32_t end = 0;
        std::int64_t at_bounds = 0;
        std::int64_t at_seed = 0;
    };
    Walk walks[kStretches];
    {
        std::vector<std::thread> threads;
        for (int j = 0; j < kStretches; ++j) {
            threads.emplace_back([x = start[j], &w = walks[j]]() mutable {
                std::int64_t at_bounds = 0, at_seed = 0;
                for (std::int64_t i = 0; i < kLength; ++i) {
                    x = st::lehmer_step(x);
                    const double u = st::state_to_uniform(x);
                    at_bounds += (u <= 0.0) | (u >= 1.0);
                    at_seed += x == st::SEED;
                }
                w = {x, at_bounds, at_seed};
            });
        }
        for (std::thread &t : threads) t.join();
    }
    std::int64_t at_bounds = 0, at_seed = 0;
    for (int j = 0; j < kStretches; ++j) {
        EXPECT_EQ(walks[j].end, start[j + 1]) << "stretch " << j;
        at_bounds += walks[j].at_bounds;
        at_seed += walks[j].at_seed;
    }
    EXPECT_EQ(at_seed, 1) << "the seed came back before the end of the period";
    EXPECT_EQ(at_bounds, 0);
}

// A call that loses the race to publish its state is run again from the
// state that won, so its draws follow the winner's.
TEST(WithGenerator, RetriesFromThePublishedState) {
    st::generator_state.store(st::SEED);
    const std::int32_t s1 = st::lehmer_step(st::SEED);
    const std::int32_t s2 = st::lehmer_step(s1);
    int runs = 0;
    const double v = st::with_generator([&](st::Draws &d) {
        if (runs++ == 0) st::generator_state.store(s1);  // another caller publishes first
        return d.draw_uniform();
    });
    EXPECT_GE(runs, 2);
    EXPECT_EQ(v, st::state_to_uniform(s2));
    EXPECT_EQ(st::generator_state.load(), s2);

    const double w = st::with_generator([](st::Draws &d) { return d.draw_uniform(); });
    EXPECT_EQ(w, st::state_to_uniform(st::lehmer_step(s2)));
    st::generator_state.store(st::SEED);
}

// A call that loses the race with a known number of draws reserves its
// block at the state that won and runs once more on exactly that block.
TEST(WithGenerator, BlockCallReservesAfterLosingTheRace) {
    constexpr std::uint64_t kCount = 5;
    st::generator_state.store(st::SEED);
    const std::int32_t other = st::jump(st::SEED, 1000);  // published meanwhile
    int runs = 0;
    std::int32_t first_state = 0;
    const std::int32_t last = st::with_generator_block(kCount, [&](st::Draws &d) {
        if (runs++ == 0) st::generator_state.store(other);
        first_state = d.state();
        for (std::uint64_t i = 0; i < kCount; ++i) d.draw_uniform();
        return d.state();
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(first_state, other);
    EXPECT_EQ(last, st::jump(other, kCount));
    EXPECT_EQ(st::generator_state.load(), last);

    // Uncontended: one run, published directly.
    runs = 0;
    const std::int32_t again = st::with_generator_block(2, [&](st::Draws &d) {
        ++runs;
        d.draw_uniform();
        d.draw_uniform();
        return d.state();
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(again, st::jump(last, 2));
    EXPECT_EQ(st::generator_state.load(), again);
    st::generator_state.store(st::SEED);
}

TEST(Generator, JumpIsRepeatedSteps) {
    for (const std::int32_t from : {st::SEED, std::int32_t{1}, std::int32_t{2147483646}}) {
        std::int32_t x = from;
        for (std::uint64_t n = 0; n <= 3000; ++n) {
            ASSERT_EQ(st::jump(from, n), x) << "from " << from << ", " << n << " steps";
            x = st::lehmer_step(x);
        }
    }
    EXPECT_EQ(st::jump(st::SEED, 2147483646), st::SEED) << "one whole period";
    EXPECT_EQ(st::jump(st::SEED, 4294967297u), st::jump(st::SEED, 5))
        << "the most draws of one water call, 2 (2^31 - 1) + 3";
}

// The draw counts that a call reserves are the draws it makes.
TEST(Water, DrawCountsMatchTheDrawsMade) {
    struct Row {
        const char *regime;
        bool water2;
        std::int32_t N, k1, k2;
    };
    const Row rows[] = {
        {"N zero", false, 0, 0, 0},
        {"N negative", false, -3, 0, 0},
        {"N invalid", false, kMin, 0, 0},
        {"one trial", false, 1, 0, 0},
        {"many trials", false, 1000, 0, 0},
        {"N zero, reductions ignored", true, 0, -5, -5},
        {"both kinds reduced", true, 30, 4, 29},
        {"reduction equal to N", true, 30, 30, 0},
        {"reduction above N", true, 30, 31, 45},
        {"negative reduction", true, 30, -12, 0},
        {"invalid reduction wraps negative", true, 7, kMin, 3},
        {"N - k wraps to -2^31", true, 1, -2147483647, 0},
    };
    for (const Row &row : rows) {
        st::Draws d(st::SEED);
        std::uint64_t count;
        if (row.water2) {
            st::water2(d, row.N, 0.5, 0.5, row.k1, row.k2);
            count = st::water2_draw_count(row.N, row.k1, row.k2);
        } else {
            st::water(d, row.N, 0.5, 0.5);
            count = st::water_draw_count(row.N);
        }
        EXPECT_EQ(d.state(), st::jump(st::SEED, count)) << row.regime << ": " << count;
    }
    EXPECT_EQ(st::water_draw_count(kMax), 4294967297u);
    EXPECT_EQ(st::water2_draw_count(kMax, kMin + 1, kMin + 1), 3u) << "N - k wraps to -1";
    EXPECT_EQ(st::water2_draw_count(1, -2147483646, 1), 2147483650u) << "N - k = 2^31 - 1";
}

TEST(Water, DrawsOfTheWorkedExamples) {
    struct Row {
        const char *regime;
        bool water2;
        std::int32_t N;
        double p1, p2;
        std::int32_t k1, k2;
        std::int32_t c1, c2;
        std::int32_t state;
    };
    const Row rows[] = {
        {"WATER two trials", false, 2, 0.31, 0.14, 0, 0, 2, 1, 1426670162},
        {"WATER one trial", false, 1, 0.2, 0.8, 0, 0, 1, 1, 1845549155},
        {"WATER2 reductions 1 and 2", true, 3, 0.31, 0.14, 1, 2, 2, 0, 291648857},
        {"WATER2 no trials", true, 3, 1, 1, 3, 3, 0, 0, 1523151587},
        {"WATER2 negative reduction", true, 3, 1, 1, 5, -1, 0, 4, 1426670162},
        {"N zero", false, 0, 1, 1, 0, 0, 0, 0, 115541394},
        {"N invalid", true, kMin, 1, 1, 0, 0, 0, 0, 115541394},
        {"reduction invalid", true, 3, 1, 1, kMin, 0, 0, 3, 291648857},
    };
    for (const Row &row : rows) {
        st::Draws d(st::SEED);
        const st::WaterCounts c = row.water2 ? st::water2(d, row.N, row.p1, row.p2, row.k1, row.k2)
                                             : st::water(d, row.N, row.p1, row.p2);
        EXPECT_EQ(c.c1, row.c1) << row.regime;
        EXPECT_EQ(c.c2, row.c2) << row.regime;
        EXPECT_EQ(d.state(), row.state) << row.regime;
    }
}

}  // namespace
