// The exports without generator state on several threads at once: each
// thread's results equal, bit for bit, those of the same calls made on one
// thread, and ThreadSanitizer sees no shared datum written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "support/bits.hpp"
#include "support/harness.hpp"

namespace {

using ext_tuq::test::fn;
using ext_tuq::test::same_bits;

struct Row {
    const char *name;
    // Sizes the buffer the export writes into, so it must not be smaller than the number of
    // doubles that export stores.
    int n_out;
    std::vector<double> in;
};

// The table is built on the first call, which the test makes while still on one thread; the
// workers then only read it.
const std::vector<Row> &rows() {
    static const std::vector<Row> r = {
        {"TUQ_RADIATOR_CALC", 3, {70, 20, 1000, 50, 1.3}},
        {"TUQ_RADIATOR_CALC", 3, {20, 70, 1000, 50, 1.3}},
        {"TUQ_TRANSM_IRRAD_CALC", 5, {10, 20, 30, 40, 2, 3, 4, 5, 0.5}},
        {"BOREHOLE", 4, {10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500}},
        {"MPUK", 5, {5, 3, 80, 50, 8}},
        {"MPUK", 5, {16, 3, 80, 50, 8}},
        {"MPUK_", 2, {5, 3, 80, 50, 8}},
        {"MPUK_", 2, {99, 3, 80, 50, 8}},
        {"SOLAR_RADIATION", 5, {172, 12, 50}},
        {"SOLAR_RADIATION", 5, {355, 0, 50}},
        {"TRANSMRAD_4WALLDISTRIB", 5, {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6}},
    };
    return r;
}

// Buffer, active word and echo are local to each call, so concurrent runs share only the constant
// row and whatever the export itself touches.
std::vector<double> run(const Row &r) {
    std::vector<double> out(static_cast<std::size_t>(r.n_out), 0.0);
    std::int32_t active = 1, echo = 0;
    fn(r.name)(nullptr, nullptr, r.in.data(), &active, out.data(), &echo);
    return out;
}


TEST(StatelessThreads, ResultsEqualThoseOfOneThread) {
    std::vector<std::vector<double>> reference;
    // Filled in row order before any thread starts, so one index serves both rows and reference.
    for (const Row &r : rows()) reference.push_back(run(r));

    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::latch start(kThreads);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Holds each worker until all six have arrived, so that their calls overlap.
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                // Threads walk the rows from different starting points.
                const std::size_t k = (static_cast<std::size_t>(i) + static_cast<std::size_t>(t)) %
                                      rows().size();
                // With 11 rows, thread 5 starts at row 5 and wraps to row 0 at i = 6; in 2000
                // rounds each thread makes 181 full passes and 9 more calls.
                if (!same_bits(run(rows()[k]), reference[k])) ++mismatches;
            }
        });
    }
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
