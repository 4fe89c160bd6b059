// The tool's number text against the C++ library's: format_number is
// std::to_chars with the general format and precision 17 (printf's %.17g)
// to the byte, on every kind of double.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "calling.hpp"

namespace {

using ext_tuq::tool::format_number;

std::string expected(double v) {
    if (v != v) return "nan";
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + 64, v, std::chars_format::general, 17).ptr);
}

std::string got(double v) {
    char buf[32];
    return std::string(buf, format_number(buf, v));
}

// The first value of `n` drawn by `draw` whose text differs, as a message.
template <class Draw>
::testing::AssertionResult all_agree(const char *regime, long n, Draw draw) {
    for (long i = 0; i < n; ++i) {
        const double v = draw();
        for (const double x : {v, -v}) {
            if (got(x) != expected(x))
                return ::testing::AssertionFailure()
                       << regime << ": " << std::bit_cast<std::uint64_t>(x) << " gives " << got(x)
                       << ", not " << expected(x);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(FormatNumber, IsPrintfsSeventeenDigitsOnEveryKindOfDouble) {
    std::mt19937_64 rng(20261224);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    // Every exponent, every mantissa.
    EXPECT_TRUE(all_agree("bit patterns", 3000000, [&] { return std::bit_cast<double>(rng()); }));
    EXPECT_TRUE(all_agree("temperatures and powers", 1000000, [&] { return real(-50, 2000); }));
    // Short decimals, as inputs are typed: 17 digits show their binary error.
    EXPECT_TRUE(all_agree("short decimals", 1000000, [&] {
        return static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000;
    }));
    // Integers, exact up to 2^53 and spaced beyond; 17 digits and 18.
    EXPECT_TRUE(all_agree("integers", 1000000, [&] {
        return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 12));
    }));
    // Dyadic fractions with 18 or more significant digits: the half-way
    // cases of the rounding (c / 4 with c odd above 4e15 ends in ...25 or
    // ...75) and their neighbours.
    EXPECT_TRUE(all_agree("dyadic ties", 1000000, [&] {
        const std::uint64_t c = (std::uint64_t{1} << 52) + (rng() >> 12);
        return std::ldexp(static_cast<double>(c | 1), -static_cast<int>(1 + rng() % 12));
    }));
    // Powers of ten and their neighbours: the digit count's edges.
    constexpr double kMax = std::numeric_limits<double>::max();
    for (int e = -330; e <= 310; ++e) {
        const double p = std::pow(10.0, e);
        double x = p;
        for (int step = 0; step < 4; ++step) x = std::nextafter(x, 0.0);
        for (int step = 0; step < 9; ++step, x = std::nextafter(x, kMax)) {
            ASSERT_EQ(got(x), expected(x)) << std::bit_cast<std::uint64_t>(x);
            ASSERT_EQ(got(-x), expected(-x));
        }
    }
    // Zeros, subnormals, the extremes, the infinities, NaN.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (double x : {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
                     kMax, -kMax, kInf, -kInf, 1.0, 0.1, 1e-5, 1e-4, 1e16, 1e17, 0.5,
                     123456789012345678.0, 9.9999999999999995e-8})
        EXPECT_EQ(got(x), expected(x)) << x;
    EXPECT_EQ(got(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(got(-std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
