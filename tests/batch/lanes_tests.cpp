// The library's own log, pow, sin, cos, tan and acos over lanes (math/lanes.hpp)
// against the double functions, bit for bit (NaNs included: a lane whose
// argument is special takes the double function), on 2^20 seeded arguments
// per function mixing the whole exponent range, the ranges the exports
// reach, arguments near 1 for log and near multiples of pi/2, 2^13 and 2^23 for
// the trigonometric functions (where the first pass fails most often, or
// the reduction changes) and special values; for
// each lane width the processor runs: every level of the list as wide as
// its registers (two lanes of plain x86-64 or of NEON, four built for AVX2,
// eight for AVX-512).
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "math/portable.hpp"
#include "support/bits.hpp"
#include "simd/dispatch.hpp"

#if defined(EXT_TUQ_MATH_PORTABLE)
#include "math/lanes.hpp"
#include "simd/vec.hpp"
#endif

namespace {

#if defined(EXT_TUQ_MATH_PORTABLE) && defined(EXT_TUQ_VECTOR_LANES) && \
    (defined(EXT_TUQ_X86_LANES) || defined(EXT_TUQ_NEON_LANES))

namespace pm = ext_tuq::math::portable;
using ext_tuq::simd::Vec;

using ext_tuq::test::bits;
using ext_tuq::test::from_bits;

// Arrays through lanes of W: out[i] = f(x[i]) or f(x[i], y[i]). Called
// from the functions below, which GCC's flatten turns into one body built
// for their instruction set; where a compiler leaves these out of line
// (Clang 14), they and all they call are plain x86-64 code, and no vector
// crosses a call between code built for different instruction sets.
template <int W>
void log_array(const double *x, double *out, std::size_t n) {
    for (std::size_t i = 0; i + W <= n; i += W) {
        const Vec<W> v = ext_tuq::simd::load_lanes<Vec<W>>(x + i);
        const Vec<W> r = ext_tuq::math::log_lanes(v);
        std::memcpy(out + i, &r, sizeof r);
    }
}
template <int W>
void pow_array(const double *x, const double *y, double *out, std::size_t n) {
    for (std::size_t i = 0; i + W <= n; i += W) {
        const Vec<W> a = ext_tuq::simd::load_lanes<Vec<W>>(x + i);
        const Vec<W> b = ext_tuq::simd::load_lanes<Vec<W>>(y + i);
        const Vec<W> r = ext_tuq::math::pow_lanes(a, b);
        std::memcpy(out + i, &r, sizeof r);
    }
}

#define EXT_TUQ_UNARY_ARRAY(name)                                                     \
    template <int W>                                                                  \
    void name##_array(const double *x, double *out, std::size_t n) {                  \
        for (std::size_t i = 0; i + W <= n; i += W) {                                 \
            const Vec<W> v = ext_tuq::simd::load_lanes<Vec<W>>(x + i);                \
            const Vec<W> r = ext_tuq::math::name##_lanes(v);                          \
            std::memcpy(out + i, &r, sizeof r);                                       \
        }                                                                             \
    }
EXT_TUQ_UNARY_ARRAY(sin)
EXT_TUQ_UNARY_ARRAY(cos)
EXT_TUQ_UNARY_ARRAY(tan)
EXT_TUQ_UNARY_ARRAY(acos)

// Each level of the list (simd/levels.hpp) with its attributes, over
// vectors as wide as its registers: two lanes of plain x86-64, four for
// AVX2, eight for AVX-512.
template <class L>
constexpr int kWidth = L::words / 2;

#define EXT_TUQ_LEVEL_ARRAYS(L)                                                               \
    using L##_level = ext_tuq::simd::level::L;                                                \
    [[gnu::noinline, gnu::flatten]] EXT_TUQ_TARGET_##L void log_##L(const double *x,          \
                                                                    double *o,                \
                                                                    std::size_t n) {          \
        log_array<kWidth<L##_level>>(x, o, n);                                                \
    }                                                                                         \
    [[gnu::noinline, gnu::flatten]] EXT_TUQ_TARGET_##L void pow_##L(                          \
        const double *x, const double *y, double *o, std::size_t n) {                         \
        pow_array<kWidth<L##_level>>(x, y, o, n);                                             \
    }                                                                                         \
    EXT_TUQ_LEVEL_UNARY(L, sin)                                                               \
    EXT_TUQ_LEVEL_UNARY(L, cos)                                                               \
    EXT_TUQ_LEVEL_UNARY(L, tan)                                                               \
    EXT_TUQ_LEVEL_UNARY(L, acos)
#define EXT_TUQ_LEVEL_UNARY(L, name)                                                          \
    [[gnu::noinline, gnu::flatten]] EXT_TUQ_TARGET_##L void name##_##L(const double *x,       \
                                                                       double *o,             \
                                                                       std::size_t n) {       \
        name##_array<kWidth<L##_level>>(x, o, n);                                             \
    }
EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_ARRAYS)
#undef EXT_TUQ_LEVEL_UNARY
#undef EXT_TUQ_LEVEL_ARRAYS

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();
const double kSpecial[] = {
    0.0, -0.0, INF, -INF, NaN, -NaN, from_bits(0x7ff4000000000001ull), 5e-324, -5e-324,
    2.2250738585072014e-308, 2.2250738585072009e-308, 1.7976931348623157e308, 1.0, -1.0,
    2.0, -2.0, 0.5, 3.0, -3.0, 1e-300, 1e300,
};

// Mostly: random bits (every exponent, both signs), [0.5, 3] and 1 +- 2^-7
// (the exports' logarithms), [0, 5] (the radiator's ratios); sometimes a
// special value.
double argument(std::mt19937_64 &rng) {
    const std::uint64_t u = rng();
    switch (u % 8) {
    case 0: return kSpecial[(u >> 8) % std::size(kSpecial)];
    case 1: return from_bits(rng());
    case 2: return from_bits(rng() >> 1);
    case 3:
        return 1.0 + std::ldexp(static_cast<double>(rng() >> 11), -53 - 7) * ((u & 256) ? 1 : -1);
    case 4: return 0.5 + 2.5 * std::ldexp(static_cast<double>(rng() >> 11), -53);
    default: return 5.0 * std::ldexp(static_cast<double>(rng() >> 11), -53);
    }
}
// Exponents: the radiator's (1.1 .. 1.5), small integers, halves, random
// bits over a narrow exponent range (results over the whole range,
// overflow and underflow), special values.
double exponent(std::mt19937_64 &rng) {
    const std::uint64_t u = rng();
    switch (u % 8) {
    case 0: return kSpecial[(u >> 8) % std::size(kSpecial)];
    case 1: return static_cast<double>(static_cast<int>(rng() % 41) - 20);
    case 2: return static_cast<double>(static_cast<int>(rng() % 41) - 20) * 0.5;
    case 3:
        return from_bits((rng() & 0x800fffffffffffffull) |
                         (std::uint64_t{0x3f0 + rng() % 24} << 52));
    default: return 1.1 + 0.4 * std::ldexp(static_cast<double>(rng() >> 11), -53);
    }
}

// Angles: the solar exports' range (|x| < 12 radians), random bits below
// 2^14 (across the 2^13 switch to the large reduction), within a few ulp of
// k pi/4 (|k| < 2^12: near the zeros of sin and cos and the poles of tan),
// tiny ones (around the 2^-27 cut), random bits of every exponent, special
// values.
double angle(std::mt19937_64 &rng) {
    const std::uint64_t u = rng();
    const double unit = std::ldexp(static_cast<double>(rng() >> 11), -53);
    switch (u % 8) {
    case 0: return kSpecial[(u >> 8) % std::size(kSpecial)];
    case 1: return from_bits(rng());
    case 2: return std::ldexp(unit, static_cast<int>(rng() % 26)) * ((u & 256) ? 1 : -1);
    case 3: {
        const double k = static_cast<double>(static_cast<int>(rng() % 8192) - 4096);
        const double near = k * 0.78539816339744828;
        const std::int64_t ulps = static_cast<std::int64_t>(rng() % 9) - 4;
        return from_bits(bits(near) + static_cast<std::uint64_t>(ulps));
    }
    case 4: return std::ldexp(unit, -static_cast<int>(26 + rng() % 3)) * ((u & 256) ? 1 : -1);
    default: return (unit * 2.0 - 1.0) * 12.0;
    }
}

using Unary = void (*)(const double *, double *, std::size_t);
struct Width {
    const char *name;
    bool runs;
    void (*log)(const double *, double *, std::size_t);
    void (*pow)(const double *, const double *, double *, std::size_t);
    Unary sin, cos, tan, acos;
};

std::vector<Width> widths() {
    using ext_tuq::simd::Path;
    return {
#define EXT_TUQ_LEVEL_WIDTH(L)                                                                \
    {#L, ext_tuq::simd::available(Path::L), log_##L, pow_##L, sin_##L, cos_##L, tan_##L,       \
     acos_##L},
        EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_WIDTH)
#undef EXT_TUQ_LEVEL_WIDTH
    };
}

constexpr std::size_t kArgs = std::size_t{1} << 20;

int report(const std::vector<double> &want, const std::vector<double> &got,
           const std::vector<double> &x, const std::vector<double> *y, const std::string &label) {
    int bad = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (bits(want[i]) == bits(got[i])) continue;
        if (++bad <= 5) {
            ADD_FAILURE() << label << ": x = " << std::hexfloat << x[i]
                          << (y ? " y = " : "") << (y ? (*y)[i] : 0.0) << ": double "
                          << want[i] << ", lanes " << got[i];
        }
    }
    return bad;
}

TEST(MathLanes, LogInEveryLaneIsTheDoubleFunction) {
    std::mt19937_64 rng(0x106);
    std::vector<double> x(kArgs), want(kArgs);
    for (std::size_t i = 0; i < kArgs; ++i) want[i] = pm::log(x[i] = argument(rng));
    for (const Width &w : widths()) {
        if (!w.runs) continue;
        std::vector<double> got(kArgs);
        w.log(x.data(), got.data(), kArgs);
        EXPECT_EQ(report(want, got, x, nullptr, std::string("log, ") + w.name), 0);
    }
}

TEST(MathLanes, PowInEveryLaneIsTheDoubleFunction) {
    std::mt19937_64 rng(0x907);
    std::vector<double> x(kArgs), y(kArgs), want(kArgs);
    for (std::size_t i = 0; i < kArgs; ++i) {
        x[i] = argument(rng);
        y[i] = exponent(rng);
        want[i] = pm::pow(x[i], y[i]);
    }
    for (const Width &w : widths()) {
        if (!w.runs) continue;
        std::vector<double> got(kArgs);
        w.pow(x.data(), y.data(), got.data(), kArgs);
        EXPECT_EQ(report(want, got, x, &y, std::string("pow, ") + w.name), 0);
    }
}

TEST(MathLanes, SinCosTanInEveryLaneAreTheDoubleFunctions) {
    struct Function {
        const char *name;
        double (*scalar)(double) noexcept;
        Unary Width::*lanes;
    };
    const Function functions[] = {{"sin", pm::sin, &Width::sin},
                                  {"cos", pm::cos, &Width::cos},
                                  {"tan", pm::tan, &Width::tan}};
    std::mt19937_64 rng(0x514);
    std::vector<double> x(kArgs);
    for (double &a : x) a = angle(rng);
    // The joint evaluation of one angle gives each function's bits.
    std::size_t joint_wrong = 0;
    for (const double a : x) {
        double s, c, t;
        pm::sincostan(a, s, c, t);
        joint_wrong += bits(s) != bits(pm::sin(a)) || bits(c) != bits(pm::cos(a)) ||
                       bits(t) != bits(pm::tan(a));
    }
    EXPECT_EQ(joint_wrong, 0u);
    for (const Function &f : functions) {
        std::vector<double> want(kArgs);
        for (std::size_t i = 0; i < kArgs; ++i) want[i] = f.scalar(x[i]);
        for (const Width &w : widths()) {
            if (!w.runs) continue;
            std::vector<double> got(kArgs);
            (w.*f.lanes)(x.data(), got.data(), kArgs);
            EXPECT_EQ(report(want, got, x, nullptr, std::string(f.name) + ", " + w.name), 0);
        }
    }
}

// Arc cosine arguments: uniform on [-1, 1] (the solar exports' clamped
// sunset cosine), within a few ulp of +-1/2, +-3/4, +-7/8 and +-15/16 (the
// switches between the cases) and of +-1, tiny ones, |x| just above 1,
// random bits, special values.
double cosine(std::mt19937_64 &rng) {
    const std::uint64_t u = rng();
    const double unit = std::ldexp(static_cast<double>(rng() >> 11), -53);
    const double sign = (u & 256) ? 1 : -1;
    const std::uint64_t ulps = rng() % 16;
    switch (u % 8) {
    case 0: return kSpecial[(u >> 8) % std::size(kSpecial)];
    case 1: return from_bits(rng());
    case 2: return sign * from_bits(bits(0.5) - 8 + ulps);
    case 3: return sign * from_bits(bits(1.0) - 8 + ulps);
    case 4: return sign * std::ldexp(unit, -static_cast<int>(rng() % 60));
    case 5: {
        const double edge[] = {0.75, 0.875, 0.9375};
        return sign * from_bits(bits(edge[(u >> 9) % 3]) - 8 + ulps);
    }
    default: return (unit * 2.0 - 1.0);
    }
}

TEST(MathLanes, AcosInEveryLaneIsTheDoubleFunction) {
    std::mt19937_64 rng(0xac05);
    std::vector<double> x(kArgs), want(kArgs);
    for (std::size_t i = 0; i < kArgs; ++i) want[i] = pm::acos(x[i] = cosine(rng));
    for (const Width &w : widths()) {
        if (!w.runs) continue;
        std::vector<double> got(kArgs);
        w.acos(x.data(), got.data(), kArgs);
        EXPECT_EQ(report(want, got, x, nullptr, std::string("acos, ") + w.name), 0);
    }
}

#endif

}  // namespace
