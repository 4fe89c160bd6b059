// The lanes of the portable elementary functions (math/lanes.hpp) beside
// other vector libraries' functions of the same names, per element.
//
//   ext_tuq_lanes_bench [google-benchmark flags]
//
// Each benchmark runs one function over 1024 arguments per iteration, drawn
// as ext_tuq_math_bench draws them (the same ranges, generator and seeds),
// a vector at a time, the results summed so that none is dropped. Rows are
// FUNCTION/IMPL:
//   ours_avx2, ours_avx512   the lanes in blocks of four doubles, inside a
//                            function carrying the level's target attributes,
//                            as the batch kernels run them (batch/batch.cpp);
//   ours_avx512_8            the same in blocks of eight at AVX-512;
//   sleef_avx2, sleef_avx512 SLEEF's 1-ulp functions (Sleef_logd4_u10avx2,
//                            Sleef_logd8_u10avx512f, ...);
//   mvec_avx2, mvec_avx512   the C library's vector functions (libmvec's
//                            _ZGVdN4v_log, _ZGVeN8v_log, ...);
//   glibc, portable          the scalar functions, one call per element.
// Only ours and portable are correctly rounded. Levels this processor lacks
// are not registered. A benchmark only: nothing shipped links SLEEF or
// libmvec.
#include "simd/lane_warnings.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "math/lanes.hpp"
#include "math/portable.hpp"
#include "simd/levels.hpp"

// The peers' entry points, declared here: sleef.h declares its vector
// functions only where the whole file is compiled for their instruction set
// (this one is not: only its level functions are), and glibc names libmvec's
// only through the simd attributes of math.h (the vector function ABI's
// names).
extern "C" {
__m256d Sleef_logd4_u10avx2(__m256d);
__m256d Sleef_sind4_u10avx2(__m256d);
__m256d Sleef_cosd4_u10avx2(__m256d);
__m256d Sleef_tand4_u10avx2(__m256d);
__m256d Sleef_acosd4_u10avx2(__m256d);
__m256d Sleef_powd4_u10avx2(__m256d, __m256d);
__m512d Sleef_logd8_u10avx512f(__m512d);
__m512d Sleef_sind8_u10avx512f(__m512d);
__m512d Sleef_cosd8_u10avx512f(__m512d);
__m512d Sleef_tand8_u10avx512f(__m512d);
__m512d Sleef_acosd8_u10avx512f(__m512d);
__m512d Sleef_powd8_u10avx512f(__m512d, __m512d);
__m256d _ZGVdN4v_log(__m256d);
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
__m256d _ZGVdN4v_tan(__m256d);
__m256d _ZGVdN4v_acos(__m256d);
__m256d _ZGVdN4vv_pow(__m256d, __m256d);
__m512d _ZGVeN8v_log(__m512d);
__m512d _ZGVeN8v_sin(__m512d);
__m512d _ZGVeN8v_cos(__m512d);
__m512d _ZGVeN8v_tan(__m512d);
__m512d _ZGVeN8v_acos(__m512d);
__m512d _ZGVeN8vv_pow(__m512d, __m512d);
}

namespace {

namespace math = ext_tuq::math;
namespace pm = ext_tuq::math::portable;
namespace simd = ext_tuq::simd;

using ext_tuq::bench::draw;
using ext_tuq::bench::kArgs;

// The sum of EXPR over the arguments, W lanes at a time (x and y name the
// lanes of the arguments), in a function compiled for LEVEL.
#define EXT_TUQ_SWEEP(NAME, LEVEL, W, EXPR)                                      \
    EXT_TUQ_TARGET_##LEVEL double NAME(const double *xs, const double *ys) noexcept { \
        using V = simd::Vec<W>;                                                  \
        V acc{};                                                                 \
        for (std::size_t i = 0; i < kArgs; i += W) {                             \
            V x, y;                                                              \
            std::memcpy(&x, xs + i, sizeof x);                                   \
            std::memcpy(&y, ys + i, sizeof y);                                   \
            acc += (EXPR);                                                       \
        }                                                                        \
        double s = 0;                                                            \
        for (int i = 0; i < W; ++i) s += acc[i];                                 \
        return s;                                                                \
    }

#define EXT_TUQ_M4(x) reinterpret_cast<__m256d>(x)
#define EXT_TUQ_M8(x) reinterpret_cast<__m512d>(x)

// One function F of one argument at every vector row.
#define EXT_TUQ_UNARY(F)                                                                     \
    EXT_TUQ_SWEEP(ours_##F##_avx2, Avx2, 4, math::F##_lanes(x))                              \
    EXT_TUQ_SWEEP(ours_##F##_avx512, Avx512, 4, math::F##_lanes(x))                          \
    EXT_TUQ_SWEEP(ours_##F##_avx512_8, Avx512, 8, math::F##_lanes(x))                        \
    EXT_TUQ_SWEEP(sleef_##F##_avx2, Avx2, 4, reinterpret_cast<V>(Sleef_##F##d4_u10avx2(EXT_TUQ_M4(x)))) \
    EXT_TUQ_SWEEP(sleef_##F##_avx512, Avx512, 8,                                             \
                  reinterpret_cast<V>(Sleef_##F##d8_u10avx512f(EXT_TUQ_M8(x))))              \
    EXT_TUQ_SWEEP(mvec_##F##_avx2, Avx2, 4, reinterpret_cast<V>(_ZGVdN4v_##F(EXT_TUQ_M4(x)))) \
    EXT_TUQ_SWEEP(mvec_##F##_avx512, Avx512, 8, reinterpret_cast<V>(_ZGVeN8v_##F(EXT_TUQ_M8(x))))

EXT_TUQ_UNARY(log)
EXT_TUQ_UNARY(sin)
EXT_TUQ_UNARY(cos)
EXT_TUQ_UNARY(tan)
EXT_TUQ_UNARY(acos)

EXT_TUQ_SWEEP(ours_pow_avx2, Avx2, 4, math::pow_lanes(x, y))
EXT_TUQ_SWEEP(ours_pow_avx512, Avx512, 4, math::pow_lanes(x, y))
EXT_TUQ_SWEEP(ours_pow_avx512_8, Avx512, 8, math::pow_lanes(x, y))
EXT_TUQ_SWEEP(sleef_pow_avx2, Avx2, 4,
              reinterpret_cast<V>(Sleef_powd4_u10avx2(EXT_TUQ_M4(x), EXT_TUQ_M4(y))))
EXT_TUQ_SWEEP(sleef_pow_avx512, Avx512, 8,
              reinterpret_cast<V>(Sleef_powd8_u10avx512f(EXT_TUQ_M8(x), EXT_TUQ_M8(y))))
EXT_TUQ_SWEEP(mvec_pow_avx2, Avx2, 4, reinterpret_cast<V>(_ZGVdN4vv_pow(EXT_TUQ_M4(x), EXT_TUQ_M4(y))))
EXT_TUQ_SWEEP(mvec_pow_avx512, Avx512, 8,
              reinterpret_cast<V>(_ZGVeN8vv_pow(EXT_TUQ_M8(x), EXT_TUQ_M8(y))))

#undef EXT_TUQ_UNARY
#undef EXT_TUQ_M4
#undef EXT_TUQ_M8
#undef EXT_TUQ_SWEEP

// The scalar rows: one call per element.
template <double (*F)(double)>
double scalar1(const double *xs, const double *) noexcept {
    double s = 0;
    for (std::size_t i = 0; i < kArgs; ++i) s += F(xs[i]);
    return s;
}
template <double (*F)(double, double)>
double scalar2(const double *xs, const double *ys) noexcept {
    double s = 0;
    for (std::size_t i = 0; i < kArgs; ++i) s += F(xs[i], ys[i]);
    return s;
}
double sys_log(double x) { return std::log(x); }
double sys_sin(double x) { return std::sin(x); }
double sys_cos(double x) { return std::cos(x); }
double sys_tan(double x) { return std::tan(x); }
double sys_acos(double x) { return std::acos(x); }
double sys_pow(double x, double y) { return std::pow(x, y); }
double own_log(double x) { return pm::log(x); }
double own_sin(double x) { return pm::sin(x); }
double own_cos(double x) { return pm::cos(x); }
double own_tan(double x) { return pm::tan(x); }
double own_acos(double x) { return pm::acos(x); }
double own_pow(double x, double y) { return pm::pow(x, y); }

using Sweep = double (*)(const double *, const double *) noexcept;

// One function's rows, in the order of the table.
struct Rows {
    Sweep ours_avx2, ours_avx512, ours_avx512_8, sleef_avx2, sleef_avx512, mvec_avx2,
        mvec_avx512, glibc, portable;
};

#define EXT_TUQ_ROWS(F, S)                                                                 \
    Rows {                                                                                 \
        ours_##F##_avx2, ours_##F##_avx512, ours_##F##_avx512_8, sleef_##F##_avx2,         \
            sleef_##F##_avx512, mvec_##F##_avx2, mvec_##F##_avx512, S<sys_##F>, S<own_##F> \
    }

struct Case {
    const char *name;
    Rows rows;
    double lo, hi, ylo, yhi;
};

}  // namespace

int main(int argc, char **argv) {
    const Case cases[] = {
        {"log", EXT_TUQ_ROWS(log, scalar1), 0.5, 3.0, 0, 0},
        {"log_wide", EXT_TUQ_ROWS(log, scalar1), 1e-3, 1e3, 0, 0},
        {"pow", EXT_TUQ_ROWS(pow, scalar2), 0.05, 3.0, 1.1, 1.4},
        {"pow_wide", EXT_TUQ_ROWS(pow, scalar2), 0.1, 10.0, -3.0, 3.0},
        {"sin", EXT_TUQ_ROWS(sin, scalar1), -12.0, 12.0, 0, 0},
        {"cos", EXT_TUQ_ROWS(cos, scalar1), -12.0, 12.0, 0, 0},
        {"tan", EXT_TUQ_ROWS(tan, scalar1), -1.56, 1.56, 0, 0},
        {"tan_10", EXT_TUQ_ROWS(tan, scalar1), -10.0, 10.0, 0, 0},
        {"sin_1e6", EXT_TUQ_ROWS(sin, scalar1), -1e6, 1e6, 0, 0},
        {"cos_1e6", EXT_TUQ_ROWS(cos, scalar1), -1e6, 1e6, 0, 0},
        {"tan_1e6", EXT_TUQ_ROWS(tan, scalar1), -1e6, 1e6, 0, 0},
        {"acos", EXT_TUQ_ROWS(acos, scalar1), -1.0, 1.0, 0, 0},
    };
    // SLEEF's AVX2 functions use FMA, as the AVX2 level does.
    const bool avx2 = simd::avx2_available() && simd::fma_available();
    const bool avx512 = simd::avx512_available();
    for (const Case &c : cases) {
        const auto add = [&c](const char *impl, Sweep f) {
            const std::vector<double> x = draw(c.lo, c.hi, 1);
            const std::vector<double> y = draw(c.ylo, c.yhi, 2);
            benchmark::RegisterBenchmark((std::string(c.name) + "/" + impl).c_str(),
                                         [=](benchmark::State &state) {
                                             for (auto _ : state) {
                                                 benchmark::DoNotOptimize(f(x.data(), y.data()));
                                             }
                                             state.SetItemsProcessed(static_cast<std::int64_t>(
                                                 state.iterations() * kArgs));
                                         });
        };
        const Rows &r = c.rows;
        if (avx2) add("ours_avx2", r.ours_avx2);
        if (avx512) add("ours_avx512", r.ours_avx512);
        if (avx512) add("ours_avx512_8", r.ours_avx512_8);
        if (avx2) add("sleef_avx2", r.sleef_avx2);
        if (avx512) add("sleef_avx512", r.sleef_avx512);
        if (avx2) add("mvec_avx2", r.mvec_avx2);
        if (avx512) add("mvec_avx512", r.mvec_avx512);
        add("glibc", r.glibc);
        add("portable", r.portable);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
