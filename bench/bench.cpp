// Benchmarks of every export, each beside its literal baseline in the same
// run, and a table of the ratios.
//
// The library is loaded as a host loads it (by path, each export resolved by
// name) and every export is called through ExternalFunction; the literal
// baselines (literal.cpp) have the same signature and are called through a
// function pointer by the same loop, so the call overhead is the same on both
// sides. Per-call exports cycle through a small array of realistic input
// vectors; WATER and WATER2 are timed per call and reported per draw.
//
// Per-call figures are medians over repetitions of paired runs: chunks of
// calls of the export and of its baseline alternate within one benchmark
// (time_pair). Repetitions of all benchmarks run interleaved in random
// order.
//
//   ext_tuq_bench [--library=PATH] [--against=PATH] [google-benchmark flags]
//
// With --against, the baseline of every row is the same export of another
// build of the library (a copy of it: one file loaded twice is one image)
// instead of the literal evaluation, and no row has a target: the table then
// compares two builds call for call, e.g. before and after a change.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>


#include "host/library.hpp"
#include "host/locate.hpp"
#include "literal.hpp"
#include "metadata.hpp"
#include "batch/batch.hpp"
#include "simd/dispatch.hpp"
#include "stochastic/stochastic.hpp"

namespace {

namespace literal = ext_tuq::bench::literal;

// ---- Input vectors ---------------------------------------------------------

constexpr std::size_t kVectors = 256;  // a power of two

// A small deterministic source for the inputs (not the library's generator).
struct InputSource {
    std::uint64_t s = 0x9e3779b97f4a7c15ULL;
    double uniform() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
};

struct Inputs {
    std::size_t stride = 0;
    std::vector<double> v;  // kVectors vectors of `stride` doubles
    const double *at(std::size_t i) const { return v.data() + i * stride; }
};

// District-heating supply and return over ground from frost to summer; every
// selector pair is visited (sizes sometimes with a fractional part).
Inputs pipe_inputs(bool twin) {
    Inputs in{5, {}};
    InputSource r;
    std::vector<std::pair<int, int>> selectors;
    for (int series = twin ? 3 : 1; series <= 4; ++series)
        for (int size = 0; size <= 16; ++size) {
            // Twin pipes whose service pipes do not fit the casing are left
            // out: the library answers them without evaluating anything.
            if (twin && size >= (series == 3 ? 14 : 15)) continue;
            selectors.push_back({size, series});
        }
    for (std::size_t i = 0; i < kVectors; ++i) {
        const auto [size, series] = selectors[(i * 7) % selectors.size()];
        const double frac = (i % 3 == 0) ? 0.5 : 0.0;
        const double T1 = r.between(60, 120);
        in.v.insert(in.v.end(), {size + frac, series + frac, T1, T1 - r.between(20, 45),
                                 r.between(-5, 15)});
    }
    return in;
}

Inputs borehole_inputs() {
    Inputs in{11, {}};
    InputSource r;
    for (std::size_t i = 0; i < kVectors; ++i) {
        const bool dn40 = i % 2;
        const double Dp = dn40 ? 0.040 : 0.032;
        const double Di = dn40 ? 0.0326 : 0.026;
        const double Db = r.between(0.11, 0.15);
        const double E = r.between(Dp + 0.01, Db - Dp - 0.01);
        const double Tb = r.between(4, 14);
        const double T1 = Tb - r.between(1, 6);
        in.v.insert(in.v.end(), {Tb, T1, T1 + r.between(0.5, 3), 0.42, r.between(0.6, 2.0),
                                 r.between(1.5, 3.5), Di, Dp, Db, E, r.between(500, 3000)});
    }
    return in;
}

Inputs solar_inputs() {
    Inputs in{3, {}};
    InputSource r;
    for (std::size_t i = 0; i < kVectors; ++i)
        in.v.insert(in.v.end(), {std::floor(r.between(1, 366)), r.between(0, 24),
                                 r.between(-60, 70)});
    return in;
}

Inputs transmitted_inputs() {
    Inputs in{9, {}};
    InputSource r;
    for (std::size_t i = 0; i < kVectors; ++i) {
        for (int k = 0; k < 4; ++k) in.v.push_back(r.between(0, 800));
        for (int k = 0; k < 4; ++k) in.v.push_back(i % 5 == static_cast<std::size_t>(k) ? 0.0 : r.between(0.5, 10));
        in.v.push_back(r.between(0.5, 0.8));
    }
    return in;
}

Inputs distribution_inputs() {
    Inputs in{10, {}};
    InputSource r;
    for (std::size_t i = 0; i < kVectors; ++i) {
        for (int k = 0; k < 4; ++k) in.v.push_back(r.between(0, 3000));
        for (int k = 0; k < 4; ++k) in.v.push_back(r.between(8, 20));
        in.v.push_back(r.between(10, 40));
        in.v.push_back(r.between(0.3, 0.7));
    }
    return in;
}

Inputs radiator_inputs() {
    Inputs in{5, {}};
    InputSource r;
    for (std::size_t i = 0; i < kVectors; ++i) {
        const double room = r.between(18, 24);
        // Mostly heating, sometimes the water below room temperature.
        const double water = (i % 8 == 0) ? room - r.between(0, 3) : r.between(30, 75);
        in.v.insert(in.v.end(), {water, room, r.between(500, 2000), i % 2 ? 50.0 : 49.83,
                                 i % 3 ? 1.3 : 1.33});
    }
    return in;
}

Inputs no_inputs() { return Inputs{1, std::vector<double>(kVectors, 0.0)}; }

// ---- The timed loops -------------------------------------------------------

// Per-call exports are timed in pairs: each iteration makes a chunk of calls
// of one side, then a chunk of the other (the order alternating), each chunk
// timed on its own. Both sides thus run at the same moments, through the same
// loop code at the same address, with the same stack and output buffer; only
// the function called differs. (Timed as separate benchmarks, two runs of one
// and the same empty function came out far apart on a shared machine: the
// position of the loop and of its buffers alone moves the shortest calls.)
constexpr std::size_t kChunk = 2048;

// kChunk calls of f on the input vectors in turn, from vector i; returns the
// next i. The pointer is hidden from the optimiser: every call is an
// indirect call, as a host makes it.
[[gnu::noinline]] std::size_t call_chunk(ExternalFunction *f, const Inputs &in, std::size_t i,
                                         double *out, std::int32_t *echo) {
    benchmark::DoNotOptimize(f);
    const std::int32_t active = 1;
    for (std::size_t k = 0; k < kChunk; ++k) {
        f(nullptr, nullptr, in.at(i), &active, out, echo);
        benchmark::ClobberMemory();
        i = (i + 1) & (kVectors - 1);
    }
    return i;
}

// Counters fast_ns and literal_ns: the mean time per call of each side over
// the run (one repetition).
void time_pair(benchmark::State &state, ExternalFunction *fast, ExternalFunction *lit,
               const Inputs &in) {
    using clock = std::chrono::steady_clock;
    double out[8] = {};
    std::int32_t echo = 0;
    std::size_t i = 0;
    double t_fast = 0, t_lit = 0;
    double calls = 0;
    bool fast_first = true;
    for (auto _ : state) {
        ExternalFunction *first = fast_first ? fast : lit;
        ExternalFunction *second = fast_first ? lit : fast;
        const clock::time_point t0 = clock::now();
        i = call_chunk(first, in, i, out, &echo);
        const clock::time_point t1 = clock::now();
        i = call_chunk(second, in, i, out, &echo);
        const clock::time_point t2 = clock::now();
        const double d1 = std::chrono::duration<double, std::nano>(t1 - t0).count();
        const double d2 = std::chrono::duration<double, std::nano>(t2 - t1).count();
        (fast_first ? t_fast : t_lit) += d1;
        (fast_first ? t_lit : t_fast) += d2;
        calls += kChunk;
        fast_first = !fast_first;
    }
    benchmark::DoNotOptimize(out);
    state.counters["fast_ns"] = t_fast / calls;
    state.counters["literal_ns"] = t_lit / calls;
}

// One call with one input vector per iteration (the water draws).
[[gnu::noinline]] void time_one_call(benchmark::State &state, ExternalFunction *f, std::vector<double> in) {
    benchmark::DoNotOptimize(f);
    double out[3] = {};
    for (auto _ : state) {
        f(nullptr, nullptr, in.data(), nullptr, out, nullptr);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out);
}

// ---- The table -------------------------------------------------------------

enum class Target { SpeedUp, NoSlower, AtMostTwice, WaterSpeedUp, WaterCallTime, RowTime, None };

struct Row {
    std::string label;   // export and case
    std::string fast;    // benchmark names
    std::string literal;
    double draws = 0;    // draws per call (water rows), rows per call (batch), 0 per-call rows
    Target target = Target::NoSlower;
    double goal = 1.05;
    bool same_bits = true;  // both sides gave the same outputs in the check
    std::string note;
    bool batch = false;     // a batch row: `draws` is rows per call
};

std::vector<Row> g_rows;
std::string g_against;  // the other build, with --against

// Median real time per iteration, in ns, by benchmark name.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                const auto fast = run.counters.find("fast_ns");
                const auto lit = run.counters.find("literal_ns");
                if (fast != run.counters.end() && lit != run.counters.end()) {
                    // A paired benchmark: one sample per side.
                    samples_[name + "#fast"].push_back(fast->second.value);
                    samples_[name + "#literal"].push_back(lit->second.value);
                } else {
                    samples_[name].push_back(run.GetAdjustedRealTime() /
                                             benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9);
                }
                if (run.repetitions <= 1) shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        print_table();
    }

  private:
    double median(const std::string &name) {
        std::vector<double> v = samples_[name];
        if (v.empty()) return NAN;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    void print_table() {
        if (g_against.empty()) {
            std::printf("\nMedian times; fast = the library's export, literal = the baseline of\n"
                        "bench/literal.cpp, both called through a function pointer in the same run.\n"
                        "speed-up = literal / fast; bits = both gave the same outputs before timing.\n");
        } else {
            std::printf("\nMedian times; fast = the library's export, literal = the same export of\n"
                        "%s, both called through a function pointer in the same run.\n"
                        "speed-up = literal / fast; bits = both gave the same outputs before timing.\n",
                        g_against.c_str());
        }
        std::printf("\n%-34s %8s %14s %14s %10s  %-26s %-4s %-5s %-13s %s\n", "export / case",
                    "unit", "fast", "literal", "speed-up", "target", "met", "bits",
                    "fast per call", "note");
        for (const Row &r : g_rows) {
            const double f = median(r.fast), l = median(r.literal);
            if (std::isnan(f) || std::isnan(l)) continue;
            const double per = r.draws > 0 ? r.draws : 1;
            const double speed = l / f;
            std::string target;
            bool met = false;
            char buf[64];
            switch (r.target) {
            case Target::SpeedUp:
            case Target::WaterSpeedUp:
                std::snprintf(buf, sizeof buf, ">= %gx faster", r.goal);
                met = speed >= r.goal;
                break;
            case Target::NoSlower:
            case Target::AtMostTwice:
                std::snprintf(buf, sizeof buf, "fast/literal <= %g", r.goal);
                met = f / l <= r.goal;
                break;
            case Target::None:
                std::snprintf(buf, sizeof buf, "-");
                met = true;
                break;
            case Target::WaterCallTime:
                std::snprintf(buf, sizeof buf, "call < %g ms", r.goal * 1e3);
                met = f * 1e-9 < r.goal;
                break;
            case Target::RowTime:
                std::snprintf(buf, sizeof buf, "fast < %g ns/row", r.goal);
                met = f / per < r.goal;
                break;
            }
            target = buf;
            // Every water call must also stay under half a second.
            if (r.draws > 0 && r.target != Target::WaterCallTime && !r.batch && !(f * 1e-9 < 0.5))
                met = false;
            char call[32];
            if (r.draws > 0) {
                std::snprintf(call, sizeof call, "%.4g ms", f * 1e-6);
            } else {
                std::snprintf(call, sizeof call, "%.3g ns", f);
            }
            std::printf("%-34s %8s %14.4g %14.4g %9.4gx  %-26s %-4s %-5s %-13s %s\n",
                        r.label.c_str(), r.batch ? "ns/row" : r.draws > 0 ? "ns/draw" : "ns/call",
                        f / per, l / per,
                        speed, target.c_str(), r.target == Target::None ? "-" : met ? "yes" : "NO",
                        r.same_bits ? "same" : "DIFF",
                        call, r.note.c_str());
        }
        std::fflush(stdout);
    }

    std::map<std::string, std::vector<double>> samples_;
};

// ---- Checks before timing: both sides give the same outputs ------------------

bool same_outputs(ExternalFunction *a, ExternalFunction *b, const Inputs &in, int n_out) {
    const std::int32_t active = 1;
    for (std::size_t i = 0; i < kVectors; ++i) {
        double oa[8], ob[8];
        std::fill(oa, oa + 8, -1.0);
        std::fill(ob, ob + 8, -1.0);
        std::int32_t ea = 0, eb = 0;
        a(nullptr, nullptr, in.at(i), &active, oa, &ea);
        b(nullptr, nullptr, in.at(i), &active, ob, &eb);
        if (std::memcmp(oa, ob, sizeof(double) * static_cast<std::size_t>(n_out)) != 0 || ea != eb)
            return false;
    }
    return true;
}

}  // namespace

using ext_tuq::simd::Path;


int main(int argc, char **argv) {
    std::string path = ext_tuq::host::default_library_path(argv[0]);
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--library=", 10) == 0) {
            path = argv[i] + 10;
        } else if (std::strncmp(argv[i], "--against=", 10) == 0) {
            g_against = argv[i] + 10;
        } else {
            args.push_back(argv[i]);
        }
    }
    ext_tuq::host::Library lib(path);
    if (!lib.is_open()) {
        std::fprintf(stderr, "ext_tuq_bench: %s\n", lib.error().c_str());
        return 1;
    }
    auto get = [&](const char *name) {
        ExternalFunction *f = lib.function(name);
        if (!f) {
            std::fprintf(stderr, "ext_tuq_bench: %s has no export %s\n", path.c_str(), name);
            std::exit(1);
        }
        return f;
    };

    // The other build, with --against: each row's baseline is its export.
    std::optional<ext_tuq::host::Library> other;
    if (!g_against.empty()) {
        other.emplace(g_against);
        if (!other->is_open()) {
            std::fprintf(stderr, "ext_tuq_bench: %s\n", other->error().c_str());
            return 1;
        }
        if (other->function("MPUK_") == lib.function("MPUK_")) {
            std::fprintf(stderr,
                         "ext_tuq_bench: %s and %s are one loaded image; compare against a copy\n",
                         path.c_str(), g_against.c_str());
            return 1;
        }
    }
    // The baseline of an export: the literal evaluation, or the other build's.
    auto baseline = [&](const char *name, ExternalFunction *lit) {
        if (!other) return lit;
        ExternalFunction *f = other->function(name);
        if (!f) {
            std::fprintf(stderr, "ext_tuq_bench: %s has no export %s\n", g_against.c_str(), name);
            std::exit(1);
        }
        return f;
    };

    // Interleave repetitions of all benchmarks in random order, so load from
    // other processes falls on both sides alike; medians of 25 short
    // repetitions unless told.
    std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true",
                                         "--benchmark_repetitions=25",
                                         "--benchmark_min_time=0.02"};
    std::vector<char *> all{args[0]};
    for (std::string &d : defaults) all.push_back(d.data());
    all.insert(all.end(), args.begin() + 1, args.end());
    int n = static_cast<int>(all.size());
    benchmark::Initialize(&n, all.data());
    if (benchmark::ReportUnrecognizedArguments(n, all.data())) return 1;

    // Per-call exports.
    struct PerCall {
        const char *name;
        ExternalFunction *lit;
        Inputs in;
        int n_out;
        Target target;
        double goal;
    };
    static std::vector<PerCall> per_call;
    per_call.push_back({"MPUK_", literal::MPUK_, pipe_inputs(false), 2, Target::SpeedUp, 8});
    per_call.push_back({"MPUK", literal::MPUK, pipe_inputs(true), 5, Target::SpeedUp, 30});
    per_call.push_back({"BOREHOLE", literal::BOREHOLE, borehole_inputs(), 4, Target::NoSlower, 1.05});
    per_call.push_back({"SOLAR_RADIATION", literal::SOLAR_RADIATION, solar_inputs(), 5,
                        Target::NoSlower, 1.05});
    per_call.push_back({"TUQ_TRANSM_IRRAD_CALC", literal::TUQ_TRANSM_IRRAD_CALC,
                        transmitted_inputs(), 5, Target::NoSlower, 1.05});
    per_call.push_back({"TRANSMRAD_4WALLDISTRIB", literal::TRANSMRAD_4WALLDISTRIB,
                        distribution_inputs(), 5, Target::NoSlower, 1.05});
    per_call.push_back({"TUQ_RADIATOR_CALC", literal::TUQ_RADIATOR_CALC, radiator_inputs(), 3,
                        Target::NoSlower, 1.05});
    per_call.push_back({"EXT_TUQ1", literal::EXT_TUQ1, no_inputs(), 1, Target::AtMostTwice, 2});
    per_call.push_back({"RANDOM_UNIFORM", literal::RANDOM_UNIFORM, no_inputs(), 1,
                        Target::NoSlower, 1.05});
    for (PerCall &p : per_call) {
        p.lit = baseline(p.name, p.lit);
        if (other) p.target = Target::None;
    }

    // The drawing exports share the generator: compare them first, from the
    // fresh load (both generators at the seed), on the same call sequence.
    ExternalFunction *const w_base = baseline("WATER", literal::WATER);
    ExternalFunction *const w2_base = baseline("WATER2", literal::WATER2);
    bool draws_same = true;
    {
        ExternalFunction *t1 = get("EXT_TUQ1"), *w = get("WATER"), *w2 = get("WATER2");
        ExternalFunction *t1_base = baseline("EXT_TUQ1", literal::EXT_TUQ1);
        const std::int32_t active = 1;
        std::int32_t e = 0;
        const double win[4] = {1000, 0, 0.3, 0.1}, w2in[5] = {1000, 0.3, 0.1, 100, -7};
        for (int k = 0; k < 3; ++k) {
            double a[3], b[3];
            t1(nullptr, nullptr, nullptr, &active, a, &e);
            t1_base(nullptr, nullptr, nullptr, &active, b, &e);
            draws_same &= a[0] == b[0];
            w(nullptr, nullptr, win, nullptr, a, nullptr);
            w_base(nullptr, nullptr, win, nullptr, b, nullptr);
            draws_same &= std::memcmp(a, b, sizeof a) == 0;
            w2(nullptr, nullptr, w2in, nullptr, a, nullptr);
            w2_base(nullptr, nullptr, w2in, nullptr, b, nullptr);
            draws_same &= std::memcmp(a, b, sizeof a) == 0;
        }
    }

    for (PerCall &p : per_call) {
        ExternalFunction *f = get(p.name);
        const std::string bench_name = std::string(p.name) + "/pair";
        Row row{p.name, bench_name + "#fast", bench_name + "#literal", 0, Target::NoSlower, 1.05,
                true, ""};
        row.target = p.target;
        row.goal = p.goal;
        const bool uses_rand = std::strcmp(p.name, "RANDOM_UNIFORM") == 0;
        const bool draws = std::strcmp(p.name, "EXT_TUQ1") == 0;
        // The runtime's rand cannot be compared call for call here; the
        // generator draws were compared above.
        row.same_bits = draws ? draws_same : uses_rand ? true : same_outputs(f, p.lit, p.in, p.n_out);
        const Inputs *in = &p.in;
        benchmark::RegisterBenchmark(bench_name.c_str(), [f, lit = p.lit, in](benchmark::State &s) {
            time_pair(s, f, lit, *in);
        })->Unit(benchmark::kMicrosecond);
        g_rows.push_back(row);
    }

    // The floor: an empty function through the same loop, on both sides.
    {
        static const Inputs floor_in = pipe_inputs(false);
        Row row{"(empty call: the loop's floor)", "EMPTY/pair#fast", "EMPTY/pair#literal", 0,
                Target::None, 0, true, "same empty function on both sides"};
        benchmark::RegisterBenchmark("EMPTY/pair", [](benchmark::State &s) {
            time_pair(s, literal::EMPTY, literal::EMPTY, floor_in);
        })->Unit(benchmark::kMicrosecond);
        g_rows.push_back(row);
    }

    // Water draws: p1 and p2 as for a dwelling's tap and shower events in a
    // time step; WATER2 with a few trials taken off each kind. At
    // N = 2147483647 WATER2 is timed twice: without reductions (a whole
    // period and one draw per kind), and with k1 = N/10, which leaves
    // 1.93e9 trials of the first kind: a period less a complement of 2e8
    // draws.
    // WATER at N = 2^30 - 1 is the slowest call of any N: each kind's run of
    // 2^30 - 2 further draws is just under half a period, the longest run
    // that is counted draw by draw rather than as a period less its
    // complement.
    struct WaterCase {
        std::int64_t N;
        bool reduced;  // WATER2: k1 = N/10, k2 = 3 (else 0 and 0)
        bool slowest = false;  // WATER only
    };
    const WaterCase kCases[] = {
        {1000, true},       {1000000, true},    {100000000, true},
        {1073741823, true, true}, {2147483647, false}, {2147483647, true},
    };
    for (const char *name : {"WATER", "WATER2"}) {
        const bool two = std::strcmp(name, "WATER2") == 0;
        ExternalFunction *f = get(name);
        ExternalFunction *lit = two ? w2_base : w_base;
        for (const WaterCase &c : kCases) {
            const std::int64_t N = c.N;
            if (!two && !c.reduced) continue;  // WATER has no reductions
            if (two && c.slowest) continue;
            const bool full = N == 2147483647 && (!two || !c.reduced);
            const double k1 = two && c.reduced ? std::floor(static_cast<double>(N) / 10) : 0;
            const double k2 = two && c.reduced ? 3 : 0;
            const std::vector<double> in =
                two ? std::vector<double>{double(N), 0.3, 0.1, k1, k2}
                    : std::vector<double>{double(N), 0, 0.3, 0.1};
            const double draws = two ? 3 + (N - k1) + (N - k2) : 2.0 * N + 3;
            std::string label = std::string(name) + " N=" + std::to_string(N);
            std::string base = std::string(name) + "/N:" + std::to_string(N);
            if (c.slowest) {
                label += " (slowest N)";
                base += "/slowest";
            }
            if (two && N == 2147483647) {
                label += c.reduced ? " k1=N/10" : " k=0";
                base += c.reduced ? "/k1:N/10" : "/k:0";
            }
            Row row{label, base + "/fast", base + "/literal", draws, Target::NoSlower, 1.05, true,
                    ""};
            if (N == 100000000) {
                row.target = Target::WaterSpeedUp;
                row.goal = 25;
            } else if (full) {
                row.target = Target::WaterCallTime;
                row.goal = 1e-3;
            } else {
                row.target = Target::WaterCallTime;
                row.goal = 0.5;
            }
            if (other) {
                row.target = Target::None;
            } else if (N == 2147483647 || c.slowest) {
                row.note = "literal: one run of one call";
            }
            row.same_bits = draws_same;
            auto *bf = benchmark::RegisterBenchmark(row.fast.c_str(), [f, in](benchmark::State &s) {
                time_one_call(s, f, in);
            });
            auto *bl = benchmark::RegisterBenchmark(row.literal.c_str(), [lit, in](benchmark::State &s) {
                time_one_call(s, lit, in);
            });
            for (auto *b : {bf, bl}) {
                b->Unit(benchmark::kMillisecond)->UseRealTime();
                if (N >= 100000000) b->Iterations(1);
            }
            // The literal loop at N = 2^31 - 1 makes 4.3e9 draws, tens of
            // seconds: it is measured, not extrapolated, in one single run of
            // one iteration. The library's call gets three.
            if (N == 2147483647 || c.slowest) {
                bf->Repetitions(3);
                bl->Repetitions(other ? 3 : 1);
            } else if (N == 100000000) {
                bf->Repetitions(5);
                bl->Repetitions(5);
            }
            g_rows.push_back(row);
        }
    }

    // The lane kernels of the water counts, each forced in turn, beside the
    // AVX2 kernel: water() of the core library called directly (the export
    // runs the best of them), from the seed, per draw.
    if (!other && ext_tuq::simd::avx2_available()) {
        namespace st = ext_tuq::stochastic;
        const std::int32_t N = 100000000;
        const double p1 = 0.3, p2 = 0.1;
        std::vector<Path> levels{Path::Portable};
        if (ext_tuq::simd::avx512_available()) levels.push_back(Path::Avx512);
        st::Draws ref(st::SEED);
        const st::WaterCounts want = st::water(ref, N, p1, p2, Path::Avx2);
        for (Path level : levels) {
            st::Draws d(st::SEED);
            const st::WaterCounts got = st::water(d, N, p1, p2, level);
            const std::string lname = ext_tuq::simd::name(level);
            const std::string base = "WATER-kernel/N:100000000/";
            Row row{"WATER N=100000000 " + lname + " kernel", base + lname, base + "avx2",
                    2.0 * N + 3, Target::None, 0,
                    got.c1 == want.c1 && got.c2 == want.c2 && d.state() == ref.state(),
                    "literal: the AVX2 kernel"};
            if (level == Path::Avx512) {
                row.target = Target::WaterSpeedUp;
                row.goal = 1.6;
            }
            for (Path timed : {level, Path::Avx2}) {
                const std::string bname = base + ext_tuq::simd::name(timed);
                if (timed == Path::Avx2 && level != levels.front()) {
                    g_rows.push_back(row);  // the AVX2 side is registered once
                    row.fast.clear();
                    break;
                }
                benchmark::RegisterBenchmark(bname.c_str(), [=](benchmark::State &s) {
                    for (auto _ : s) {
                        st::Draws draws(st::SEED);
                        benchmark::DoNotOptimize(st::water(draws, N, p1, p2, timed));
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
            }
            if (!row.fast.empty()) g_rows.push_back(row);
        }
    }

    // Batch kernels: 10^6 rows per call (beyond the caches: the rows stream
    // from memory) at every level the processor runs, and 2^14 rows (in the
    // caches) at the best level, each beside the export called once per row
    // through its function pointer on the same rows. Rows are cycled from
    // the per-call inputs.
    if (!other) {
        std::vector<Path> levels;
        for (int i = 0; i < ext_tuq::simd::kLevels; ++i)
            if (ext_tuq::simd::available(Path(i))) levels.push_back(Path(i));
        for (const std::size_t kBatchRows : {std::size_t{1000000}, std::size_t{16384}}) {
            const bool in_cache = kBatchRows < 1000000;
            for (PerCall &p : per_call) {
                const ext_tuq::batch::Kernel *rk = ext_tuq::batch::find(p.name);
                if (!rk) continue;
                ExternalFunction *f = get(p.name);
                auto in = std::make_shared<std::vector<double>>();
                in->reserve(kBatchRows * rk->inputs);
                for (std::size_t r = 0; r < kBatchRows; ++r) {
                    const double *v = p.in.at(r % kVectors);
                    in->insert(in->end(), v, v + rk->inputs);
                }
                auto out = std::make_shared<std::vector<double>>(kBatchRows * rk->outputs);
                // The rows as columns of a row-major array.
                const auto columns = [rk](const double *i, double *o) {
                    std::vector<ext_tuq::batch::InColumn> ic;
                    std::vector<ext_tuq::batch::OutColumn> oc;
                    for (int j = 0; j < rk->inputs; ++j) ic.push_back({i + j, rk->inputs});
                    for (int j = 0; j < rk->outputs; ++j) oc.push_back({o + j, rk->outputs});
                    return std::pair{ic, oc};
                };
                const std::string base =
                    std::string("batch/") + p.name + "/rows:" + std::to_string(kBatchRows) + "/";
                const int iterations = in_cache ? 100 : 3;
                benchmark::RegisterBenchmark((base + "per-call").c_str(), [=](benchmark::State &s) {
                    const std::int32_t active = 1;
                    std::int32_t echo = 0;
                    for (auto _ : s) {
                        for (std::size_t r = 0; r < kBatchRows; ++r) {
                            f(nullptr, nullptr, in->data() + r * rk->inputs, &active,
                              out->data() + r * rk->outputs, &echo);
                        }
                        benchmark::ClobberMemory();
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->Iterations(iterations);
                std::vector<double> want(kBatchRows * rk->outputs);
                {
                    const std::int32_t active = 1;
                    std::int32_t echo = 0;
                    for (std::size_t r = 0; r < kBatchRows; ++r)
                        f(nullptr, nullptr, in->data() + r * rk->inputs, &active,
                          want.data() + r * rk->outputs, &echo);
                }
                for (Path level : levels) {
                    if (in_cache && level != levels.back()) continue;
                    const std::string lname = ext_tuq::simd::name(level);
                    std::vector<double> got(want.size());
                    const auto [gi, go] = columns(in->data(), got.data());
                    rk->run(gi.data(), kBatchRows, go.data(), level);
                    Row row{std::string(p.name) + " batch " + lname + (in_cache ? " 2^14" : ""),
                            base + lname, base + "per-call", double(kBatchRows), Target::None, 0,
                            std::memcmp(got.data(), want.data(), got.size() * sizeof(double)) == 0,
                            "literal: the export per row", true};
                    if (std::strncmp(p.name, "MPUK", 4) == 0 && level == levels.back()) {
                        row.target = Target::RowTime;
                        row.goal = 1;
                    }
                    g_rows.push_back(row);
                    benchmark::RegisterBenchmark((base + lname).c_str(), [=](benchmark::State &s) {
                        const auto [ic, oc] = columns(in->data(), out->data());
                        for (auto _ : s) {
                            rk->run(ic.data(), kBatchRows, oc.data(), level);
                            benchmark::ClobberMemory();
                        }
                    })->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->Iterations(iterations);
                }
            }
        }
    }

    // The bulk domain checks alone (src/meta/metadata.hpp, the Python call's):
    // 10^6 rows without warnings (those of the per-call inputs), as a
    // C-ordered array and as one contiguous column per input. Each
    // benchmark reports its time per row (`row`).
    if (!other) {
        constexpr std::size_t kCheckRows = 1000000;
        for (const PerCall &p : per_call) {
            const ext_tuq::meta::ExportInfo *e = ext_tuq::meta::find_export(p.name);
            if (!e || e->inputs.empty()) continue;
            const std::size_t m = e->inputs.size();
            auto rows = std::make_shared<std::vector<double>>();
            std::vector<const double *> clean;
            for (std::size_t i = 0; i < kVectors; ++i)
                if (!ext_tuq::meta::has_warning(*e, p.in.at(i), 1)) clean.push_back(p.in.at(i));
            for (std::size_t i = 0; !clean.empty() && i < kCheckRows; ++i)
                rows->insert(rows->end(), clean[i % clean.size()], clean[i % clean.size()] + m);
            if (rows->size() < kCheckRows * m) continue;
            auto columns = std::make_shared<std::vector<double>>(kCheckRows * m);
            for (std::size_t i = 0; i < kCheckRows; ++i)
                for (std::size_t k = 0; k < m; ++k) (*columns)[k * kCheckRows + i] = (*rows)[i * m + k];
            // 10^6 rows from memory, and the first 4096 (the Python call's
            // group, checked from the cache).
            for (const std::size_t count : {kCheckRows, std::size_t{4096}})
            for (const bool by_row : {true, false}) {
                const std::string bname = std::string("checks/") + p.name + "/rows:" +
                                          std::to_string(count) + "/" + (by_row ? "rows" : "columns");
                benchmark::RegisterBenchmark(bname.c_str(), [=](benchmark::State &s) {
                    std::vector<ext_tuq::meta::Column> cols(m);
                    for (std::size_t k = 0; k < m; ++k)
                        cols[k] = by_row ? ext_tuq::meta::Column{rows->data() + k, std::ptrdiff_t(m)}
                                         : ext_tuq::meta::Column{columns->data() + k * kCheckRows, 1};
                    const std::int32_t active = 1;
                    for (auto _ : s)
                        benchmark::DoNotOptimize(
                            ext_tuq::meta::warned_rows(*e, count, cols.data(), &active, 0));
                    s.counters["row"] = benchmark::Counter(
                        double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
                })->Repetitions(9);
            }
        }
    }


    std::printf("library: %s\n", path.c_str());
    if (other) std::printf("against: %s\n", g_against.c_str());
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
