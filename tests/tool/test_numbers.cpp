// The tool's number text: what it prints reads back as the same double, NaN
// prints as "nan" whatever its sign, and the grammar of what it reads
// (signs, blanks, hexadecimal, the range) with the message for what it
// refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "calling.hpp"

namespace {

using ext_tuq::meta::format_number;
using ext_tuq::meta::format_shortest;
using ext_tuq::meta::number_problem;
using ext_tuq::meta::parse_number;

// Pins down how the tool turns doubles into text and back. format_number and format_shortest each
// make a text that parse_number must read as the same double, and number_problem must return an
// empty string for what parse_number accepts and the reason for what it refuses. Both tests
// compare bits, because == would take -0 for 0. Most results go into a variable the test has set
// first, so the return value and the value read are checked together.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(FormatNumber, SeventeenDigitsReadBackAndNanHasNoSign) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The expected texts follow the %.17g rule: 1e16 has exponent 16, below the 17 digits, and
    // stays plain, while 1e17 turns to an exponent, as does 1e-5 with its exponent under -4.
    const struct {
        double value;
        const char *text;
    } cases[] = {{0.1, "0.10000000000000001"}, {1.1, "1.1000000000000001"}, {-0.0, "-0"},
                 {1e16, "10000000000000000"},  {1e17, "1e+17"},             {1e-5, "1.0000000000000001e-05"},
                 {5e-324, "4.9406564584124654e-324"}, {kInf, "inf"},         {-kInf, "-inf"},
                 {11.415523941453877, "11.415523941453877"}};
    for (const auto &c : cases) EXPECT_EQ(format_number(c.value), c.text);
    EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(format_number(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(format_shortest(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(format_shortest(0.1), "0.1");
    // Every kind of double reads back from both texts.
    std::mt19937_64 rng(20261224);
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than a random value, so that subnormals, infinities and the whole
        // span of exponents can turn up.
        const double v = std::bit_cast<double>(rng());
        // True for NaN alone, whose payload the text does not carry, so its bits could not match.
        if (v != v) continue;
        double a = 0, b = 0;
        ASSERT_TRUE(parse_number(format_number(v), a) && same_bits(a, v)) << format_number(v);
        ASSERT_TRUE(parse_number(format_shortest(v), b) && same_bits(b, v)) << format_shortest(v);
    }
}

TEST(ParseNumber, ReadsTheToolsGrammarAndNamesWhatItRefuses) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one,
    // 9007199254740992.
    const struct {
        const char *text;
        double value;
    } read[] = {{"80", 80},          {"+80", 80},       {"-80", -80},         {" 1.5\t", 1.5},
                {"1e+05", 1e5},      {"1E5", 1e5},      {"1.", 1},            {".5", 0.5},
                {"5.e3", 5e3},       {"-0", -0.0},      {"0e999", 0},         {"0x1p6", 64},
                {"-0x1.8p-3", -0.1875}, {"0X1.0P6", 64}, {"0x32", 50},        {"inf", kInf},
                {"-inf", -kInf},     {"infinity", kInf}, {"5e-324", 5e-324}, {"0x1p-1074", 5e-324},
                {"9007199254740993", 9007199254740992.0}, {"1.7976931348623157e308", 1.7976931348623157e308},
                {"00000000000000000000000000012.5", 12.5}};
    for (const auto &c : read) {
        // 1234 is in no row, so a value left unset fails the comparison.
        double v = 1234;
        EXPECT_TRUE(parse_number(c.text, v) && same_bits(v, c.value)) << c.text << " read as " << v;
        EXPECT_EQ(number_problem(c.text), "") << c.text;
    }
    double nan = 0;
    // No bit comparison here: isnan accepts whichever sign and payload the reading gives.
    EXPECT_TRUE(parse_number("nan", nan) && std::isnan(nan));
    EXPECT_TRUE(parse_number("-nan", nan) && std::isnan(nan));

    const struct {
        const char *text;
        const char *problem;
    } refused[] = {{"", "is not a number"},       {"1e", "is not a number"},     {"1e+", "is not a number"},
                   {"1..2", "is not a number"},   {"12a", "is not a number"},    {"+-1", "is not a number"},
                   {"--1", "is not a number"},    {"0x-1p6", "is not a number"}, {"0x", "is not a number"},
                   {"1 2", "is not a number"},    {"80C", "is not a number"},
                   {"1e400", "is out of range: its magnitude exceeds the largest double, 1.7976931348623157e308"},
                   {"-1e400", "is out of range: its magnitude exceeds"},
                   {"0x1p2000", "is out of range: its magnitude exceeds"},
                   {"1e-400", "is out of range: it is not 0 but below the smallest double, 5e-324"},
                   {"0x1p-2000", "is out of range: it is not 0 but below"}};
    for (const auto &c : refused) {
        double v = 0;
        EXPECT_FALSE(parse_number(c.text, v)) << c.text;
        // rfind from position 0 tests for a prefix, so a row may give just the start of a long
        // message.
        EXPECT_EQ(number_problem(c.text).rfind(c.problem, 0), 0u) << c.text << ": " << number_problem(c.text);
    }
}

}  // namespace
