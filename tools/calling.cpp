#include "calling.hpp"

#include <bit>
#include <charconv>
#include <cstring>

#include "host/locate.hpp"

namespace ext_tuq::tool {

namespace {

// A quiet NaN with a payload no export writes.
constexpr std::uint64_t kUnwrittenBits = 0x7ff8dead5eedbeefULL;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool parse_number(std::string_view s, double &value) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false;
    }
    if (s.empty()) return false;
    const char *end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, value);
    // Out of range (1e999) is an error of from_chars; the value is not a
    // number the host could pass either.
    return r.ec == std::errc() && r.ptr == end;
}

char *format_number(char *buf, double value) {
    return std::to_chars(buf, buf + 32, value, std::chars_format::general, 17).ptr;
}

std::string format_number(double value) {
    char buf[32];
    return std::string(buf, format_number(buf, value));
}

std::string format_shortest(double value) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + 32, value).ptr);
}

bool Caller::open(const std::string &path, const char *argv0) {
    path_ = path.empty() ? host::default_library_path(argv0) : path;
    if (!lib_.open(path_)) {
        error_ = "cannot load the library " + path_ + ": " + lib_.error();
        return false;
    }
    return true;
}

ExternalFunction *Caller::resolve(const ExportInfo &e, bool by_ordinal) {
    if (by_ordinal) {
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

}  // namespace ext_tuq::tool
