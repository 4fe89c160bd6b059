// The portable elementary functions (src/math) beside the C library's, over
// the arguments the exports give them.
//
//   ext_tuq_math_bench [google-benchmark flags]
//
// Each benchmark calls one function on 1024 arguments per iteration, drawn
// once from the range the physics uses (logarithms of diameter ratios, the
// radiator's pow, the solar angles, the sunset-angle arc cosine, the hour
// reduction; sin, cos and tan also on +-1e6, and sincostan beside the three
// calls it replaces), log_wide over [1e-3, 1e3] and pow_wide over x in
// [0.1, 10], y in [-3, 3] for a general log and pow; results are summed so
// that no call is dropped. Rows come in
// pairs, system/NAME and portable/NAME; the ratio is what docs/
// reproducibility.md reports.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "math/portable.hpp"

namespace {

namespace pm = ext_tuq::math::portable;

using ext_tuq::bench::draw;
using ext_tuq::bench::kArgs;

template <double (*F)(double)>
void unary(benchmark::State &state, double lo, double hi) {
    const std::vector<double> x = draw(lo, hi, 1);
    for (auto _ : state) {
        double sum = 0;
        for (double v : x) sum += F(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kArgs));
}

template <double (*F)(double, double)>
void binary(benchmark::State &state, double lo, double hi, double ylo, double yhi) {
    const std::vector<double> x = draw(lo, hi, 1);
    const std::vector<double> y = draw(ylo, yhi, 2);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < kArgs; ++i) sum += F(x[i], y[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kArgs));
}

double sys_log(double x) { return std::log(x); }
double sys_sin(double x) { return std::sin(x); }
double sys_cos(double x) { return std::cos(x); }
double sys_tan(double x) { return std::tan(x); }
double sys_acos(double x) { return std::acos(x); }
// sin, cos and tan of one angle, summed, as the solar angles need them.
double sys_sincostan(double x) { return std::sin(x) + std::cos(x) + std::tan(x); }
double own_sincostan(double x) {
    double s, c, t;
    pm::sincostan(x, s, c, t);
    return s + c + t;
}
double sys_pow(double x, double y) { return std::pow(x, y); }
double sys_fmod(double x, double y) { return std::fmod(x, y); }

}  // namespace

int main(int argc, char **argv) {
    using benchmark::RegisterBenchmark;
    const auto pair1 = [](const char *name, auto sys, auto own, double lo, double hi) {
        RegisterBenchmark((std::string("system/") + name).c_str(), [=](benchmark::State &s) { sys(s, lo, hi); });
        RegisterBenchmark((std::string("portable/") + name).c_str(), [=](benchmark::State &s) { own(s, lo, hi); });
    };
    const auto pair2 = [](const char *name, auto sys, auto own, double lo, double hi, double ylo,
                          double yhi) {
        RegisterBenchmark((std::string("system/") + name).c_str(),
                          [=](benchmark::State &s) { sys(s, lo, hi, ylo, yhi); });
        RegisterBenchmark((std::string("portable/") + name).c_str(),
                          [=](benchmark::State &s) { own(s, lo, hi, ylo, yhi); });
    };
    pair1("log", unary<sys_log>, unary<pm::log>, 0.5, 3.0);
    pair1("log_wide", unary<sys_log>, unary<pm::log>, 1e-3, 1e3);
    pair2("pow", binary<sys_pow>, binary<pm::pow>, 0.05, 3.0, 1.1, 1.4);
    pair2("pow_wide", binary<sys_pow>, binary<pm::pow>, 0.1, 10.0, -3.0, 3.0);
    pair1("sin", unary<sys_sin>, unary<pm::sin>, -12.0, 12.0);
    pair1("cos", unary<sys_cos>, unary<pm::cos>, -12.0, 12.0);
    pair1("tan", unary<sys_tan>, unary<pm::tan>, -1.56, 1.56);
    pair1("tan_10", unary<sys_tan>, unary<pm::tan>, -10.0, 10.0);
    pair1("sin_1e6", unary<sys_sin>, unary<pm::sin>, -1e6, 1e6);
    pair1("cos_1e6", unary<sys_cos>, unary<pm::cos>, -1e6, 1e6);
    pair1("tan_1e6", unary<sys_tan>, unary<pm::tan>, -1e6, 1e6);
    pair1("sincostan", unary<sys_sincostan>, unary<own_sincostan>, -1.56, 1.56);
    pair1("acos", unary<sys_acos>, unary<pm::acos>, -1.0, 1.0);
    pair2("fmod", binary<sys_fmod>, binary<pm::fmod>, -100.0, 9000.0, 24.0, 24.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
