// The tool's numbers against the C++ library's conversions: format_number
// is std::to_chars with the general format and precision 17 (printf's
// %.17g) to the byte, and parse_number reads decimal text as
// std::from_chars does, on every kind of double and of text.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "calling.hpp"

namespace {

using ext_tuq::tool::format_number;
using ext_tuq::tool::parse_number;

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

// The double std::from_chars reads from decimal text with a sign, as the
// tool's reader does; false where it reads none.
bool reference(std::string_view t, double &v) {
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    if (negative) v = -v;
    return true;
}

::testing::AssertionResult reads_alike(const std::string &t) {
    double want = 0, have = 0;
    const bool ok = reference(t, want), read = parse_number(t, have);
    if (ok != read || (ok && std::bit_cast<std::uint64_t>(want) != std::bit_cast<std::uint64_t>(have)))
        return ::testing::AssertionFailure() << "'" << t << "' reads " << (read ? got(have) : "nothing")
                                             << ", not " << (ok ? got(want) : "nothing");
    return ::testing::AssertionSuccess();
}

TEST(ParseNumber, ReadsDecimalTextAsFromChars) {
    std::mt19937_64 rng(17);
    char buf[64];
    auto check = [&](const char *regime, long n, auto text) {
        for (long i = 0; i < n; ++i) {
            const std::string t = text();
            ASSERT_TRUE(reads_alike(t)) << regime;
            std::string negative(1, '-');
            negative += t;
            ASSERT_TRUE(reads_alike(negative)) << regime;
        }
    };
    // Decimals as typed: 1 to 19 digits, the point anywhere, an exponent
    // or none, within the exact products and quotients and beyond them.
    check("typed decimals", 2000000, [&] {
        const std::string digits = std::to_string(rng() >> (rng() % 64));
        const std::size_t point = rng() % 4 == 0 ? digits.size() : rng() % digits.size() + 1;
        std::string t = digits.substr(0, point);
        if (point < digits.size() || rng() % 8 == 0) (t += '.') += digits.substr(point);
        if (t.back() == '.') t += '5';
        if (rng() % 3 == 0) {
            t += rng() % 2 ? 'e' : 'E';
            if (rng() % 2) t += '-';
            t += std::to_string(rng() % 40);
        }
        return t;
    });
    // What the tool prints reads back: 17 digits of every kind of double.
    check("printed doubles", 1000000, [&] {
        const double v = std::bit_cast<double>(rng());
        return v == v ? std::string(buf, format_number(buf, std::abs(v))) : std::string("nan");
    });
    // The edges of the exact path: W at and beyond 2^53, scales of 22 and
    // 23, leading and trailing zeros, and text it leaves to from_chars.
    for (const char *t : {"9007199254740992", "9007199254740993", "9007199254740992e22",
                          "9007199254740993e-22", "1e22", "1e23", "1e-22", "1e-23", "123e-25",
                          "0.000000000000000000001", "00000000000000000000000000012.5",
                          "1.50000000000000000000000", "0", "0.0", "0e999", "1e+05", "1E5",
                          "1.", ".5", "1e", "1e+", "5.e3", "1..2", "1.2.3", "12a", "inf",
                          "nan", "1e400", "1e-400", "18446744073709551616",
                          "99999999999999999999"})
        EXPECT_TRUE(reads_alike(t));
}

}  // namespace
