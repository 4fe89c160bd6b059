#include "numbers.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ext_tuq::meta {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without its surrounding blanks and its one optional sign (in
// `negative`); false when nothing that can start a number follows the sign.
bool unsigned_part(std::string_view &s, bool &negative) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    return !s.empty() && s.front() != '+' && s.front() != '-' && !blank(s.front());
}

}  // namespace

#if defined(__cpp_lib_to_chars)
NumberRead read_number(std::string_view s, double &value) {
    bool negative = false;
    if (!unsigned_part(s, negative)) return NumberRead::not_a_number;
    std::chars_format format = std::chars_format::general;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        if (s.front() == '+' || s.front() == '-') return NumberRead::not_a_number;
        format = std::chars_format::hex;
    }
    const char *end = s.data() + s.size();
    double v = 0;
    const auto r = std::from_chars(s.data(), end, v, format);
    if (r.ptr != end) return NumberRead::not_a_number;
    if (r.ec == std::errc::result_out_of_range) {
        // Which way: the exponent's sign says (1e400 against 1e-400, 0x1p2000
        // against 0x1p-2000).
        const std::size_t at = s.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        const bool small = at != std::string_view::npos && at + 1 < s.size() && s[at + 1] == '-';
        return small ? NumberRead::underflow : NumberRead::overflow;
    }
    if (r.ec != std::errc()) return NumberRead::not_a_number;
    value = negative ? -v : v;
    return NumberRead::ok;
}
#else
// A standard library without from_chars for double (libc++ 14, the
// WebAssembly build): strtod in the C locale, held to the same grammar by
// the checks before it (one sign, then a digit, a point, "0x", "nan" or
// "inf"; nothing after the number).
NumberRead read_number(std::string_view s, double &value) {
    bool negative = false;
    if (!unsigned_part(s, negative)) return NumberRead::not_a_number;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex && (s[2] == '+' || s[2] == '-' || blank(s[2]))) return NumberRead::not_a_number;
    if (!hex && s.front() != '.' && !(s.front() >= '0' && s.front() <= '9') &&
        s.front() != 'n' && s.front() != 'N' && s.front() != 'i' && s.front() != 'I')
        return NumberRead::not_a_number;
    const std::string copy(s);
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return NumberRead::not_a_number;
    if (errno == ERANGE && (v == 0 || std::isinf(v)))
        return v == 0 ? NumberRead::underflow : NumberRead::overflow;
    value = negative ? -v : v;
    return NumberRead::ok;
}
#endif

std::string number_problem(std::string_view s) {
    double v = 0;
    switch (read_number(s, v)) {
    case NumberRead::ok: return "";
    case NumberRead::overflow:
        return "is out of range: its magnitude exceeds the largest double, 1.7976931348623157e308";
    case NumberRead::underflow:
        return "is out of range: it is not 0 but below the smallest double, 5e-324";
    case NumberRead::not_a_number: break;
    }
    return "is not a number";
}


// NaN is "nan" whatever its sign and payload, on every platform.
char *format_number(char *buf, double value) {
    if (value != value) return std::memcpy(buf, "nan", 3), buf + 3;
    return std::to_chars(buf, buf + 32, value, std::chars_format::general, 17).ptr;
}

std::string format_number(double value) {
    char buf[32];
    return std::string(buf, format_number(buf, value));
}

char *format_shortest(char *buf, double value) {
    if (value != value) return std::memcpy(buf, "nan", 3), buf + 3;
    return std::to_chars(buf, buf + 32, value).ptr;
}

std::string format_shortest(double value) {
    char buf[32];
    return std::string(buf, format_shortest(buf, value));
}

}  // namespace ext_tuq::meta
