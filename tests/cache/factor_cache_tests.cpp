// The cached pipe factors of MPUK_ and MPUK against evaluation afresh.
//
// The exports read the selector-only factors from a table filled on first
// use. These tests compare, bit for bit, the exported results with the
// literal evaluation (pair_factors / twin_factors and the temperature
// formulas, linked from the core library), for every valid selector pair over
// a grid of temperatures, and with many threads racing to fill a freshly
// loaded library's tables.
#include <gtest/gtest.h>

#include <barrier>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "frame/convert.hpp"
#include "ground/factor_cache.hpp"
#include "ground/ground.hpp"
#include "ground/pipe_loss.hpp"
#include "support/fresh_library.hpp"
#include "support/bits.hpp"
#include "support/harness.hpp"

namespace ground = ext_tuq::ground;
using ext_tuq::test::fn;

using ext_tuq::test::same_bits;

namespace {


struct Selector {
    std::int32_t size, series;
};

std::vector<Selector> pair_selectors() {
    std::vector<Selector> v;
    for (std::int32_t series = 1; series <= 4; ++series)
        for (std::int32_t size = 0; size <= 16; ++size) v.push_back({size, series});
    return v;
}

std::vector<Selector> twin_selectors() {
    std::vector<Selector> v;
    for (std::int32_t series = 3; series <= 4; ++series)
        for (std::int32_t size = 0; size <= 16; ++size)
            if (ground::twin_selectors_valid(size, series)) v.push_back({size, series});
    return v;
}

// Temperatures from frost to superheated supply, with equal pairs, ground
// above the pipes and fractional values.
const double kTemperatures[] = {-25.0, -5.0, 0.0, 8.0, 10.25, 40.0, 50.0, 65.0, 80.0, 130.0};

struct Expected {
    double out[5];
};

Expected literal_pair(Selector s, double T1, double T2, double Tg) {
    const ground::PairLoss q = ground::pair_loss(ground::pair_factors(s.size, s.series), T1, T2, Tg);
    return {{q.q1, q.q2}};
}

Expected literal_twin(Selector s, double T1, double T2, double Tg) {
    const ground::TwinFactors f = ground::twin_factors(s.size, s.series);
    const ground::TwinLoss q = ground::twin_loss(f, T1, T2, Tg);
    return {{q.q1, q.q2, f.Sg, f.Sp, f.Sc}};
}

// One call of the export; the active word pointers are null, as the pipe
// exports never touch them.
Expected call_export(ExternalFunction *f, Selector s, double T1, double T2, double Tg) {
    const double in[5] = {static_cast<double>(s.size), static_cast<double>(s.series), T1, T2, Tg};
    Expected out{};
    f(nullptr, nullptr, in, nullptr, out.out, nullptr);
    return out;
}

// Counts the mismatches between an export and its literal evaluation over
// the whole grid; reports the first few.
template <class Literal>
int compare_grid(ExternalFunction *f, const std::vector<Selector> &selectors, int n_out,
                 Literal literal, const char *name) {
    int bad = 0;
    for (const Selector s : selectors)
        for (double T1 : kTemperatures)
            for (double T2 : kTemperatures)
                for (double Tg : kTemperatures) {
                    const Expected want = literal(s, T1, T2, Tg);
                    const Expected got = call_export(f, s, T1, T2, Tg);
                    for (int k = 0; k < n_out; ++k) {
                        if (!same_bits(got.out[k], want.out[k]) && bad++ < 5) {
                            ADD_FAILURE() << name << " size " << s.size << " series " << s.series
                                          << " T " << T1 << "/" << T2 << "/" << Tg << " out[" << k
                                          << "] " << got.out[k] << " vs " << want.out[k];
                        }
                    }
                }
    return bad;
}

TEST(FactorCache, CoreTablesHoldTheLiteralBits) {
    // Every entry of both tables, the twin pipe's non-fitting geometries
    // included; the first pass fills (in a process of its own, as CTest runs
    // it), the second must find every entry ready.
    for (const Selector s : pair_selectors()) {
        const ground::PairFactors want = ground::pair_factors(s.size, s.series);
        for (int pass = 0; pass < 2; ++pass) {
            const ground::PairFactors *ready = ground::pair_factors_ready(s.size, s.series);
            if (pass == 1) {
                EXPECT_TRUE(ready) << "pair size " << s.size << " series " << s.series;
            }
            const ground::PairFactors got =
                ready ? *ready : ground::fill_pair_factors(s.size, s.series);
            EXPECT_TRUE(same_bits(got.Fs, want.Fs) && same_bits(got.Fm, want.Fm))
                << "pair size " << s.size << " series " << s.series << " pass " << pass;
        }
    }
    for (std::int32_t series = 3; series <= 4; ++series)
        for (std::int32_t size = 0; size <= 16; ++size) {
            const ground::TwinFactors want = ground::twin_factors(size, series);
            const bool fits = ground::twin_selectors_valid(size, series);
            for (int pass = 0; pass < 2; ++pass) {
                // Ready (and handed out) exactly for the fitting pairs once
                // filled; the slow path answers the others.
                const ground::TwinFactors *ready = ground::twin_factors_ready(size, series);
                if (pass == 1) {
                    EXPECT_EQ(ready != nullptr, fits) << "twin size " << size << " series " << series;
                }
                ground::TwinFactors got{};
                const bool got_fits = ready ? (got = *ready, true)
                                            : ground::fill_twin_factors(size, series, got);
                EXPECT_EQ(got_fits, fits)
                    << "twin size " << size << " series " << series << " pass " << pass;
                if (got_fits) {
                    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0)
                        << "twin size " << size << " series " << series << " pass " << pass;
                }
            }
        }
}

TEST(FactorCache, ExportsMatchLiteralEvaluationOverTemperatureGrid) {
    // Twice over, so both the filling calls and the reading calls are seen.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(compare_grid(fn("MPUK_"), pair_selectors(), 2, literal_pair, "MPUK_"), 0);
        EXPECT_EQ(compare_grid(fn("MPUK"), twin_selectors(), 5, literal_twin, "MPUK"), 0);
    }
}

TEST(CountConversion, RuntimeConversionFollowsTheTruncationRule) {
    // At run time to_count may use the processor's conversion; it must give
    // truncation toward zero, and -2147483648 for NaN and out-of-range values,
    // exactly as the rule evaluated at compile time.
    using ext_tuq::frame::to_count;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char *regime;
        double x;
        std::int32_t want;
    };
    constexpr double below_min = -2147483649.0;
    const Row rows[] = {
        {"zero and negative zero", -0.0, 0},
        {"small negative truncates to zero", std::nextafter(-1.0, 0.0), 0},
        {"negative integer", -1.0, -1},
        {"fraction below one", std::nextafter(1.0, 0.0), 0},
        {"selector 3.9", 3.9, 3},
        {"just below 17", std::nextafter(17.0, 0.0), 16},
        {"largest count", 2147483647.0, 2147483647},
        {"fraction above the largest", 2147483647.75, 2147483647},
        {"2^31 is out of range", 2147483648.0, INT32_MIN},
        {"2e10", 2e10, INT32_MIN},
        {"smallest count", -2147483648.0, INT32_MIN},
        {"fraction below the smallest truncates into range", -2147483648.5, INT32_MIN},
        {"-2^31 - 1 is out of range", below_min, INT32_MIN},
        {"infinity", inf, INT32_MIN},
        {"minus infinity", -inf, INT32_MIN},
        {"NaN", nan, INT32_MIN},
        {"largest subnormal", std::nextafter(std::numeric_limits<double>::min(), 0.0), 0},
    };
    static_assert(to_count(3.9) == 3 && to_count(-2147483649.0) == INT32_MIN &&
                  to_count(2147483648.0) == INT32_MIN);
    for (const Row &r : rows) {
        volatile double x = r.x;  // a value known only at run time
        EXPECT_EQ(to_count(x), r.want) << r.regime;
    }
}

TEST(FactorCache, ExportsRejectExactlyTheSelectorsOutsideTheTables) {
    // Just inside and just outside each end of both selector ranges: inside
    // gives the literal bits, outside NaN in every output.
    const double sizes[] = {std::nextafter(-1.0, 0.0), -1.0, 16.99, 17.0};
    const double pair_series[] = {std::nextafter(1.0, 0.0), 1.0, 4.99, 5.0};
    const double twin_series[] = {std::nextafter(3.0, 0.0), 3.0, 4.99, 5.0};
    for (double sz : sizes)
        for (int twin = 0; twin < 2; ++twin)
            for (double se : twin ? twin_series : pair_series) {
                const std::int32_t size = ext_tuq::frame::to_count(sz);
                const std::int32_t series = ext_tuq::frame::to_count(se);
                const bool inside = twin ? ground::twin_selectors_valid(size, series)
                                         : ground::pair_selectors_valid(size, series);
                const double in[5] = {sz, se, 80.0, 50.0, 8.0};
                double out[5] = {};
                fn(twin ? "MPUK" : "MPUK_")(nullptr, nullptr, in, nullptr, out, nullptr);
                const Expected want = !inside ? Expected{}
                                      : twin  ? literal_twin({size, series}, 80.0, 50.0, 8.0)
                                              : literal_pair({size, series}, 80.0, 50.0, 8.0);
                for (int k = 0; k < (twin ? 5 : 2); ++k) {
                    if (inside) {
                        EXPECT_TRUE(same_bits(out[k], want.out[k]))
                            << (twin ? "MPUK" : "MPUK_") << " size " << sz << " series " << se;
                    } else {
                        EXPECT_TRUE(std::isnan(out[k]))
                            << (twin ? "MPUK" : "MPUK_") << " size " << sz << " series " << se;
                    }
                }
            }
}

TEST(FactorCache, ThreadsRacingOnFirstUseGetTheLiteralBits) {
    const unsigned n_threads = std::max(4u, std::min(16u, std::thread::hardware_concurrency()));
    const std::vector<Selector> pairs = pair_selectors();
    // Every entry of the twin table, the geometries that do not fit
    // included (their answer, NaN, is recorded in the table too).
    std::vector<Selector> twins;
    for (std::int32_t series = 3; series <= 4; ++series)
        for (std::int32_t size = 0; size <= 16; ++size) twins.push_back({size, series});
    for (int round = 0; round < 3; ++round) {
        // A private image: its tables are empty, so the threads really race
        // on first use.
        ext_tuq::test::FreshLibrary lib;
        ExternalFunction *mpuk_ = lib.fn("MPUK_");
        ExternalFunction *mpuk = lib.fn("MPUK");
        std::barrier start(static_cast<std::ptrdiff_t>(n_threads));
        std::vector<int> bad(n_threads, 0);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < n_threads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                // Each thread walks the selectors from its own starting
                // point, so entries are hit first by different threads.
                for (int rep = 0; rep < 4; ++rep) {
                    for (std::size_t i = 0; i < pairs.size(); ++i) {
                        const Selector s = pairs[(i + t * 5) % pairs.size()];
                        const double T1 = kTemperatures[(i + t) % 10];
                        const Expected want = literal_pair(s, T1, 50.0, 8.0);
                        const Expected got = call_export(mpuk_, s, T1, 50.0, 8.0);
                        for (int k = 0; k < 2; ++k) bad[t] += !same_bits(got.out[k], want.out[k]);
                    }
                    for (std::size_t i = 0; i < twins.size(); ++i) {
                        const Selector s = twins[(i + t * 3) % twins.size()];
                        const double T1 = kTemperatures[(i + t) % 10];
                        const Expected got = call_export(mpuk, s, T1, 50.0, 8.0);
                        if (ground::twin_selectors_valid(s.size, s.series)) {
                            const Expected want = literal_twin(s, T1, 50.0, 8.0);
                            for (int k = 0; k < 5; ++k)
                                bad[t] += !same_bits(got.out[k], want.out[k]);
                        } else {
                            for (int k = 0; k < 5; ++k) bad[t] += !std::isnan(got.out[k]);
                        }
                    }
                }
            });
        }
        for (std::thread &th : threads) th.join();
        for (unsigned t = 0; t < n_threads; ++t)
            EXPECT_EQ(bad[t], 0) << "round " << round << " thread " << t;
    }
}

}  // namespace
