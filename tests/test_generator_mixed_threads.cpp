// The shared generator under calls from several threads at once, mixing
// EXT_TUQ1 (active and inactive), WATER and WATER2: every call's counts are
// possible, and afterwards the generator stands exactly where the total
// number of draws made puts it. Meant to run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.hpp"

namespace {

using ext_tuq::test::fn;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The generator's state from a value EXT_TUQ1 returned: the value is
// state / (2^31 - 1), one correctly rounded division of an integer below
// 2^31, so the nearest integer to value * (2^31 - 1) is the state.
std::int64_t state_of(double v) { return std::llround(v * 2147483647.0); }

double draw_tuq1() {
    std::int32_t active = 1, echo = 0;
    double v = -1;
    fn("EXT_TUQ1")(nullptr, nullptr, nullptr, &active, &v, &echo);
    return v;
}

struct Tally {
    std::uint64_t draws = 0;   // draws of the shared generator stated for the calls made
    std::uint64_t calls = 0;
    std::string first_fault;   // the first impossible result seen, if any
};

// One thread's calls; choices from its own generator, so the mix differs
// between threads. Probabilities include the edges: <= 0 and NaN never
// count, >= 1 always counts.
void run_thread(unsigned seed, int calls, std::latch &start, Tally &t) {
    ExternalFunction *tuq1 = fn("EXT_TUQ1");
    ExternalFunction *water = fn("WATER");
    ExternalFunction *water2 = fn("WATER2");
    std::minstd_rand pick(seed);
    const double probs[] = {-0.5, 0.0, 0.25, 0.5, 0.9, 1.0, 1.5, kNaN};
    auto prob = [&] { return probs[pick() % 8]; };
    auto fault = [&](const std::string &what) {
        if (t.first_fault.empty()) t.first_fault = what;
    };
    auto check_count = [&](const char *name, double c, std::int32_t trials, double p) {
        const bool possible = c >= 0 && c <= trials && c == std::floor(c) &&
                              (p > 0 || c == 0) && (!(p >= 1) || c == trials);
        if (!possible)
            fault(std::string(name) + ": count " + std::to_string(c) + " of " +
                  std::to_string(trials) + " trials with p " + std::to_string(p));
    };

    start.arrive_and_wait();
    for (int i = 0; i < calls; ++i) {
        double out[3] = {-1, -1, -1};
        std::int32_t echo = 0x5a5a5a5a;
        switch (pick() % 4) {
        case 0: {  // EXT_TUQ1 active: one draw
            std::int32_t active = static_cast<std::int32_t>(pick() % 9) - 4;
            if (active == 0) active = 3;
            tuq1(nullptr, nullptr, nullptr, &active, out, &echo);
            if (!(out[0] > 0 && out[0] < 1) || echo != active) fault("EXT_TUQ1 active");
            t.draws += 1;
            break;
        }
        case 1: {  // EXT_TUQ1 inactive: the runtime's rand, no draw
            std::int32_t active = 0;
            tuq1(nullptr, nullptr, nullptr, &active, out, &echo);
            if (!(out[0] >= 1 && out[0] < 2) || echo != 0) fault("EXT_TUQ1 inactive");
            break;
        }
        case 2: {  // WATER: 1 or 2N + 3 draws
            const std::int32_t N = static_cast<std::int32_t>(pick() % 12) - 2;
            const double in[4] = {static_cast<double>(N), kNaN, prob(), prob()};
            water(nullptr, nullptr, in, nullptr, out, nullptr);
            const std::int32_t trials = N > 0 ? N : 0;
            if (out[0] != N) fault("WATER outputs[0]");
            check_count("WATER c1", out[1], trials, in[2]);
            check_count("WATER c2", out[2], trials, in[3]);
            t.draws += N > 0 ? 2 * static_cast<std::uint64_t>(N) + 3 : 1;
            break;
        }
        default: {  // WATER2: 1 or 3 + max(0, N - k1) + max(0, N - k2) draws
            const std::int32_t N = static_cast<std::int32_t>(pick() % 12) - 2;
            const std::int32_t k1 = static_cast<std::int32_t>(pick() % 14) - 3;
            const std::int32_t k2 = static_cast<std::int32_t>(pick() % 14) - 3;
            const double in[5] = {static_cast<double>(N), prob(), prob(), static_cast<double>(k1),
                                  static_cast<double>(k2)};
            water2(nullptr, nullptr, in, nullptr, out, nullptr);
            const std::int32_t m1 = N > 0 && N - k1 > 0 ? N - k1 : 0;
            const std::int32_t m2 = N > 0 && N - k2 > 0 ? N - k2 : 0;
            if (out[0] != N) fault("WATER2 outputs[0]");
            check_count("WATER2 c1", out[1], m1, in[1]);
            check_count("WATER2 c2", out[2], m2, in[2]);
            t.draws += N > 0 ? 3 + static_cast<std::uint64_t>(m1) + static_cast<std::uint64_t>(m2) : 1;
            break;
        }
        }
        ++t.calls;
    }
}

TEST(GeneratorMixedThreads, FinalStateIsTheTotalOfAllDraws) {
    // Where the generator stands now (other tests may have drawn before).
    const double v0 = draw_tuq1();
    const std::int64_t s0 = state_of(v0);
    ASSERT_TRUE(s0 >= 1 && s0 <= 2147483646) << v0;
    ASSERT_EQ(static_cast<double>(s0) / 2147483647.0, v0) << "state not recovered from " << v0;

    constexpr int kThreads = 6;
    constexpr int kCalls = 50000;
    std::latch start(kThreads);
    std::vector<Tally> tallies(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(run_thread, 1000u + static_cast<unsigned>(i), kCalls, std::ref(start),
                             std::ref(tallies[static_cast<std::size_t>(i)]));
    for (std::thread &th : threads) th.join();

    std::uint64_t total = 0;
    for (const Tally &t : tallies) {
        EXPECT_EQ(t.calls, static_cast<std::uint64_t>(kCalls));
        EXPECT_TRUE(t.first_fault.empty()) << t.first_fault;
        total += t.draws;
    }

    // Lehmer's generator with 48271 and 2^31 - 1 is std::minstd_rand.
    std::minstd_rand expected(static_cast<std::minstd_rand::result_type>(s0));
    expected.discard(total);
    const double want = static_cast<double>(expected()) / 2147483647.0;
    const double got = draw_tuq1();
    EXPECT_EQ(got, want) << "after " << total << " draws from " << kThreads
                         << " threads the generator is not where the draws put it";
}

}  // namespace
