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
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ground/factor_cache.hpp"
#include "ground/ground.hpp"
#include "ground/pipe_loss.hpp"
#include "support/harness.hpp"

namespace ground = ext_tuq::ground;
using ext_tuq::test::fn;

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    // included; the first call fills, the second reads.
    for (const Selector s : pair_selectors()) {
        const ground::PairFactors want = ground::pair_factors(s.size, s.series);
        for (int pass = 0; pass < 2; ++pass) {
            const ground::PairFactors got = ground::pair_factors_cached(s.size, s.series);
            EXPECT_TRUE(same_bits(got.Fs, want.Fs) && same_bits(got.Fm, want.Fm))
                << "pair size " << s.size << " series " << s.series << " pass " << pass;
        }
    }
    for (std::int32_t series = 3; series <= 4; ++series)
        for (std::int32_t size = 0; size <= 16; ++size) {
            const ground::TwinFactors want = ground::twin_factors(size, series);
            const bool fits = ground::twin_selectors_valid(size, series);
            for (int pass = 0; pass < 2; ++pass) {
                ground::TwinFactors got{};
                EXPECT_EQ(ground::twin_factors_cached(size, series, got), fits)
                    << "twin size " << size << " series " << series << " pass " << pass;
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                    << "twin size " << size << " series " << series << " pass " << pass;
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

// A private copy of the library file, loaded as a separate image: its tables
// are empty, so the threads below really race on first use.
class FreshLibrary {
  public:
    explicit FreshLibrary(int k) {
        path_ = std::filesystem::temp_directory_path() /
                ("ext_tuq_fresh_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + std::to_string(k) + "_" + std::filesystem::path(ext_tuq::test::library_path()).filename().string());
        std::filesystem::copy_file(ext_tuq::test::library_path(), path_,
                                   std::filesystem::copy_options::overwrite_existing);
        lib_.open(path_.string());
    }
    ~FreshLibrary() {
        lib_.close();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    ExternalFunction *function(const char *name) const { return lib_.function(name); }
    const std::string &error() const { return lib_.error(); }

  private:
    std::filesystem::path path_;
    ext_tuq::host::Library lib_;
};

TEST(FactorCache, ThreadsRacingOnFirstUseGetTheLiteralBits) {
    const unsigned n_threads = std::max(4u, std::min(16u, std::thread::hardware_concurrency()));
    const std::vector<Selector> pairs = pair_selectors();
    const std::vector<Selector> twins = twin_selectors();
    for (int round = 0; round < 3; ++round) {
        FreshLibrary lib(round);
        ExternalFunction *mpuk_ = lib.function("MPUK_");
        ExternalFunction *mpuk = lib.function("MPUK");
        ASSERT_TRUE(mpuk_ && mpuk) << lib.error();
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
                        const Expected want = literal_twin(s, T1, 50.0, 8.0);
                        const Expected got = call_export(mpuk, s, T1, 50.0, 8.0);
                        for (int k = 0; k < 5; ++k) bad[t] += !same_bits(got.out[k], want.out[k]);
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
