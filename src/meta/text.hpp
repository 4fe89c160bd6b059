// Texts made at compile time from the library's constants, for the metadata
// table: a range, a note or a meaning that states a limit is built from the
// constant itself, and the table points at the result.
#ifndef EXT_TUQ_META_TEXT_HPP
#define EXT_TUQ_META_TEXT_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ext_tuq::meta {

// A text of at most kCapacity characters, null-terminated; a constexpr
// variable of this type is static storage that a table entry can point at.
struct Text {
    static constexpr std::size_t kCapacity = 320;
    char s[kCapacity + 1] = {};
    std::size_t n = 0;

    constexpr std::string_view view() const { return {s, n}; }
    constexpr void append(std::string_view v);
    constexpr void append(const Text &t) { append(t.view()); }
    // A number as the shortest decimal that reads back as it (below).
    constexpr void append(double v);
};

// Reached only where a constant evaluation must fail (a text too long, a
// number append cannot write, a table that breaks what its text assumes): a
// compile-time error there.
void refused_at_compile_time();

constexpr void Text::append(std::string_view v) {
    if (v.size() > kCapacity - n) refused_at_compile_time();
    for (char c : v) s[n++] = c;
    s[n] = '\0';
}

namespace text_detail {

// 10^k, exact for 0 <= k <= 22.
constexpr double power_of_ten(int k) {
    double p = 1;
    for (int i = 0; i < k; ++i) p *= 10;
    return p;
}

constexpr int digit_count(std::uint64_t m) {
    int d = 1;
    while (m >= 10) m /= 10, ++d;
    return d;
}

}  // namespace text_detail

// The number as std::to_chars writes its shortest round trip (the fewest
// significant digits that read back as v; fixed or scientific, whichever is
// shorter, fixed on a tie), with the exponent written without '+' and
// leading zeros: 16, -2147483648, 23.45, 1e-7. Each candidate m 10^q is read
// back as strtod does, by one correctly rounded operation on the exact m and
// 10^|q|, so the digits found are exact; a number that needs |q| > 22 or
// m >= 2^53 is refused.
constexpr void Text::append(double v) {
    using text_detail::digit_count;
    using text_detail::power_of_ten;
    if (v != v || v - v != 0) refused_at_compile_time();  // NaN, infinities
    const bool negative = v < 0;
    const double a = negative ? -v : v;
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;  // every integer below is a double
    std::uint64_t m = 0;
    int q = 0, digits = 0;
    if (a == 0) {
        digits = 1;
    } else {
        for (int k = -22; k <= 22; ++k) {
            const double scaled = k >= 0 ? a / power_of_ten(k) : a * power_of_ten(-k);
            if (!(scaled >= 0.5 && scaled < static_cast<double>(kExact))) continue;
            const auto nearest = static_cast<std::uint64_t>(scaled + 0.5);
            for (std::uint64_t c = nearest - 1; c <= nearest + 1; ++c) {
                if (c == 0 || c >= kExact) continue;
                const double back = k >= 0 ? static_cast<double>(c) * power_of_ten(k)
                                           : static_cast<double>(c) / power_of_ten(-k);
                if (back == a && (digits == 0 || digit_count(c) < digits))
                    m = c, q = k, digits = digit_count(c);
            }
        }
        if (digits == 0) refused_at_compile_time();
    }
    char d[24] = {};
    for (int i = digits - 1; i >= 0; --i, m /= 10) d[i] = static_cast<char>('0' + m % 10);
    const int x = q + digits - 1;  // the exponent of the first digit
    const int x_abs = x < 0 ? -x : x;
    const int sci = digits + (digits > 1) + 2 + (x_abs >= 100 ? 3 : 2);  // d.ddde-07
    const int fixed = q >= 0 ? digits + q : x >= 0 ? digits + 1 : 2 + (-x - 1) + digits;
    if (negative) append("-");
    const std::string_view all(d, static_cast<std::size_t>(digits));
    if (fixed <= sci) {
        if (q >= 0) {
            append(all);
            for (int i = 0; i < q; ++i) append("0");
        } else if (x >= 0) {
            append(all.substr(0, static_cast<std::size_t>(x + 1)));
            append(".");
            append(all.substr(static_cast<std::size_t>(x + 1)));
        } else {
            append("0.");
            for (int i = 0; i < -x - 1; ++i) append("0");
            append(all);
        }
        return;
    }
    append(all.substr(0, 1));
    if (digits > 1) {
        append(".");
        append(all.substr(1));
    }
    append(x < 0 ? "e-" : "e");
    char e[4] = {};
    int ne = 0;
    for (int r = x_abs; r > 0 || ne == 0; r /= 10) e[ne++] = static_cast<char>('0' + r % 10);
    for (int i = ne - 1; i >= 0; --i) append(std::string_view(&e[i], 1));
}

// The pieces one after another: texts, strings and numbers.
template <class... Pieces>
constexpr Text cat(const Pieces &...pieces) {
    Text t;
    (t.append(pieces), ...);
    return t;
}

}  // namespace ext_tuq::meta

#endif
