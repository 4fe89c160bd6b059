#include "calling.hpp"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "batch/batch.hpp"
#include "host/locate.hpp"

namespace ext_tuq::tool {

namespace {

// A quiet NaN with a payload no export writes.
constexpr std::uint64_t kUnwrittenBits = 0x7ff8dead5eedbeefULL;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

namespace {

enum class Parsed { ok, not_a_number, overflow, underflow };

// Decimal text as most numbers are typed, D[.D][e[+-]D] with at most 19
// significant digits W < 2^53 and a scale of at most 22 decimal places
// either way: W and 10^|e| are doubles exactly, so one product or quotient,
// rounded once, is the nearest double, as std::from_chars finds it. False
// for anything else, which from_chars reads.
bool parse_plain(std::string_view s, double &value) {
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const std::size_t n = s.size();
    std::uint64_t w = 0;
    int digits = 0, scale = 0;
    auto digit = [&](std::size_t at) { return at < n && s[at] >= '0' && s[at] <= '9'; };
    if (!digit(0)) return false;
    for (; digit(i); ++i) {
        if (w != 0 || s[i] != '0') ++digits;
        w = w * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (digits > 19) return false;
    }
    if (i < n && s[i] == '.') {
        if (!digit(++i)) return false;
        for (; digit(i); ++i, --scale) {
            if (w != 0 || s[i] != '0') ++digits;
            w = w * 10 + static_cast<std::uint64_t>(s[i] - '0');
            if (digits > 19) return false;
        }
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        bool minus = false;
        if (++i < n && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
        if (!digit(i)) return false;
        int e = 0;
        for (; digit(i) && e < 1000; ++i) e = e * 10 + (s[i] - '0');
        scale += minus ? -e : e;
    }
    if (i != n || w > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    const double v = static_cast<double>(w);
    value = scale >= 0 ? v * kTen[scale] : v / kTen[-scale];
    return true;
}

Parsed parse(std::string_view s, double &value) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-') return Parsed::not_a_number;
    if (double v = 0; parse_plain(s, v)) {
        value = negative ? -v : v;
        return Parsed::ok;
    }
    std::chars_format format = std::chars_format::general;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        if (s.front() == '+' || s.front() == '-') return Parsed::not_a_number;
        format = std::chars_format::hex;
    }
    const char *end = s.data() + s.size();
    double v = 0;
    const auto r = std::from_chars(s.data(), end, v, format);
    if (r.ptr != end) return Parsed::not_a_number;
    if (r.ec == std::errc::result_out_of_range) {
        // Which way: the exponent's sign says (1e400 against 1e-400, 0x1p2000
        // against 0x1p-2000).
        const std::size_t at = s.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
        const bool small = at != std::string_view::npos && at + 1 < s.size() && s[at + 1] == '-';
        return small ? Parsed::underflow : Parsed::overflow;
    }
    if (r.ec != std::errc()) return Parsed::not_a_number;
    value = negative ? -v : v;
    return Parsed::ok;
}

}  // namespace

bool parse_number(std::string_view s, double &value) { return parse(s, value) == Parsed::ok; }

std::string number_problem(std::string_view s) {
    double v = 0;
    switch (parse(s, v)) {
    case Parsed::ok: return "";
    case Parsed::overflow:
        return "is out of range: its magnitude exceeds the largest double, 1.7976931348623157e308";
    case Parsed::underflow:
        return "is out of range: it is not 0 but below the smallest double, 5e-324";
    case Parsed::not_a_number: break;
    }
    return "is not a number";
}

std::string echo(std::string_view s) {
    constexpr std::size_t kShown = 40;
    std::string e;
    std::size_t shown = 0, at = 0;
    for (; at < s.size() && shown < kShown; ++at) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            e += buf;
        } else {
            e += static_cast<char>(c);
        }
        // A character is counted at its first byte; continuation bytes follow it.
        if (at + 1 >= s.size() || (static_cast<unsigned char>(s[at + 1]) & 0xc0) != 0x80) ++shown;
    }
    if (at < s.size()) e += "... (" + std::to_string(s.size()) + " bytes)";
    return e;
}

std::string unknown_export_text(const std::string &name) {
    const std::string nearest = closest_export(name);
    return "unknown export '" + echo(name) + "'" +
           (nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?") +
           " (ext-tuq list shows all)";
}

// format_number(char *, double): format_number.cpp.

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

bool Caller::open(const std::string &path, const char *argv0) {
    path_ = path.empty() ? host::default_library_path(argv0) : path;
    kernels_ = path.empty();
    if (!lib_.open(path_)) {
        error_ = "cannot load the library " + path_ + ": " + lib_.error();
        return false;
    }
    return true;
}

ExternalFunction *Caller::resolve(const ExportInfo &e, bool by_ordinal) {
    if (by_ordinal) {
        kernels_ = false;  // every row through the export the ordinal names
#if defined(_WIN32)
        ExternalFunction *fn = lib_.function_by_ordinal(static_cast<unsigned>(e.ordinal));
        if (!fn)
            error_ = path_ + " does not export ordinal " + std::to_string(e.ordinal) + " (" +
                     e.name + ")";
        return fn;
#else
        error_ = "--by-ordinal needs the Windows loader";
        return nullptr;
#endif
    }
    ExternalFunction *&fn = cache_[static_cast<std::size_t>(e.ordinal)];
    if (!fn) {
        fn = lib_.function(e.name);
        if (!fn) error_ = path_ + " does not export " + e.name;
    }
    return fn;
}

void Caller::call(ExternalFunction *fn, const ExportInfo &e, const double *inputs,
                  std::int32_t active, CallResult &r) {
    const double marker = std::bit_cast<double>(kUnwrittenBits);
    r.out.fill(marker);
    r.echo = 0;
    std::int32_t word = active;
    // The five exports without the active word never dereference either
    // pointer; pass them anyway, as a host with one calling routine does.
    fn(nullptr, nullptr, e.inputs.empty() ? nullptr : inputs, &word, r.out.data(), &r.echo);
    for (std::size_t k = 0; k < e.outputs.size(); ++k)
        r.written[k] = std::bit_cast<std::uint64_t>(r.out[k]) != kUnwrittenBits;
}

void Caller::call_rows(ExternalFunction *fn, const ExportInfo &e, const double *inputs,
                       std::size_t n, std::int32_t active, CallResult *results) {
    // A kernel evaluates every row as an active call.
    const batch::Kernel *k =
        kernels_ && (!e.active || active != 0) ? batch::find(e.name) : nullptr;
    if (!k || static_cast<std::size_t>(k->inputs) != e.inputs.size() ||
        static_cast<std::size_t>(k->outputs) != e.outputs.size()) {
        for (std::size_t i = 0; i < n; ++i) call(fn, e, inputs + i * kRowStride, active, results[i]);
        return;
    }
    const std::size_t n_in = e.inputs.size(), n_out = e.outputs.size();
    // Rows packed and unpacked by copies of a fixed kMaxSlots doubles (moves,
    // not calls), each row's tail overwritten by the next: kMaxSlots more.
    constexpr std::size_t kRowBytes = kMaxSlots * sizeof(double);
    rows_in_.resize(n * n_in + kMaxSlots);
    rows_out_.resize(n * n_out + kMaxSlots);
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(rows_in_.data() + i * n_in, inputs + i * kRowStride, kRowBytes);
    batch::InColumn in[kMaxSlots];
    batch::OutColumn out[kMaxSlots];
    for (std::size_t j = 0; j < n_in; ++j) in[j] = {rows_in_.data() + j, std::ptrdiff_t(n_in)};
    for (std::size_t j = 0; j < n_out; ++j) out[j] = {rows_out_.data() + j, std::ptrdiff_t(n_out)};
    k->run(in, n, out);
    // As call() leaves them: the export writes every output of an active
    // call, and the active word to the echo where it reads one.
    const double marker = std::bit_cast<double>(kUnwrittenBits);
    for (std::size_t i = 0; i < n; ++i) {
        CallResult &r = results[i];
        std::memcpy(r.out.data(), rows_out_.data() + i * n_out, kRowBytes);
        for (std::size_t j = n_out; j < kMaxSlots; ++j) r.out[j] = marker;
        r.echo = e.active ? active : 0;
        for (std::size_t j = 0; j < n_out; ++j)
            r.written[j] = std::bit_cast<std::uint64_t>(r.out[j]) != kUnwrittenBits;
    }
}

void json_string(std::string &j, std::string_view s) {
    j += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') j += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            j += buf;
            continue;
        }
        j += c;
    }
    j += '"';
}

void json_number(std::string &j, double v) {
    if (v == v && v - v == 0) j += format_number(v);
    else j += "null";
}

std::string json_call(const ExportInfo &e, const double *in, std::int32_t active,
                      const CallResult &r, const std::vector<std::string> &warnings, long line) {
    std::string j = "{";
    if (line > 0) j += "\"line\": " + std::to_string(line) + ", ";
    j += "\"export\": ";
    json_string(j, e.name);
    j += ", \"inputs\": {";
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        if (k) j += ", ";
        json_string(j, e.inputs[k].symbol);
        j += ": ";
        json_number(j, in[k]);
    }
    j += "}";
    if (e.active) j += ", \"active\": " + std::to_string(active);
    j += ", \"outputs\": [";
    for (std::size_t k = 0; k < e.outputs.size(); ++k) {
        const Slot &s = e.outputs[k];
        j += k ? ", " : "";
        j += "{\"position\": " + std::to_string(k) + ", \"symbol\": ";
        json_string(j, s.symbol);
        j += ", \"value\": ";
        if (r.written[k]) json_number(j, r.out[k]);
        else j += "null, \"written\": false";
        j += ", \"unit\": ";
        json_string(j, output_unit(e, k, in));
        if (*s.caveat) {
            j += ", \"caveat\": ";
            json_string(j, s.caveat);
        }
        j += "}";
    }
    j += "]";
    if (e.active) j += ", \"active_echo\": " + std::to_string(r.echo);
    j += ", \"warnings\": [";
    for (std::size_t k = 0; k < warnings.size(); ++k) {
        j += k ? ", " : "";
        json_string(j, warnings[k]);
    }
    return j + "]}";
}

}  // namespace ext_tuq::tool
