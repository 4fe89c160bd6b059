/*
 * Loads the external library, calls its exports and turns names, numbers and results into text for
 * the terminal or JSON. A Caller must open the library before resolve can look up a function; call
 * then needs only that pointer, the export's description and an input array, and records which
 * outputs were written. json_call reads that record to tell an unwritten output from a computed
 * one. Error text stays in the Caller for its user to print, and print_to formats messages and
 * hands them to write_text, which treats a Windows console differently from a file or pipe.
 */
#include "calling.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#endif

#include "host/locate.hpp"

namespace ext_tuq::tool {

namespace {

// A quiet NaN with a payload no export writes.
constexpr std::uint64_t kUnwrittenBits = 0x7ff8dead5eedbeefULL;

}  // namespace

// A negative number such as -5 parses as a number and so counts as a value, and a lone "-" is too
// short to be an option.
bool looks_like_option(std::string_view word) {
    double v = 0;
    return word.size() > 1 && word[0] == '-' && !parse_number(word, v);
}


namespace {

// The length of the well-formed UTF-8 sequence at s[at] (no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the second byte's range
    // Lead bytes 0x80 to 0xc1 and 0xf5 to 0xff match no branch and leave n at 0. The narrowed
    // second-byte ranges do the rest: e0 needs a0 or more (overlong), ed at most 9f (surrogates),
    // f0 at least 90 and f4 at most 8f.
    if (c >= 0xc2 && c <= 0xdf) n = 2;
    else if (c >= 0xe0 && c <= 0xef) n = 3, lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
    // The size test must come before byte(at + 1), or a sequence cut off at the end of s would be
    // read past its end.
    if (n == 0 || at + n > s.size() || byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
    return n;
}

// Characters of s from `at`, escaped, until `limit` characters are shown;
// returns where it stopped.
std::size_t escape_into(std::string &e, std::string_view s, std::size_t at, std::size_t limit) {
    for (std::size_t shown = 0; at < s.size() && shown < limit; ++shown) {
        const unsigned char c = static_cast<unsigned char>(s[at]);
        const std::size_t n = c < 0x80 ? 1 : utf8_length(s, at);
        // A malformed sequence is escaped one byte at a time, so decoding resumes at the very next
        // byte. An escape such as \x1b counts as one shown character.
        if (c < 0x20 || c == 0x7f || n == 0) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            e += buf;
            ++at;
        } else {
            e.append(s, at, n);
            at += n;
        }
    }
    return at;
}

}  // namespace

// Every character takes at least one byte, so a limit of s.size() never cuts the text short.
std::string escape(std::string_view s) {
    std::string e;
    escape_into(e, s, 0, s.size());
    return e;
}

std::string echo(std::string_view s) {
    constexpr std::size_t kShown = 40;
    std::string e;
    // Stopping before the end means the text was cut: 50 ASCII letters give the first 40, then
    // "... (50 bytes)". The count is of bytes, not characters.
    if (escape_into(e, s, 0, kShown) < s.size()) e += "... (" + std::to_string(s.size()) + " bytes)";
    return e;
}

std::string unknown_export_text(const std::string &name) {
    const std::string nearest = closest_export(name);
    return "unknown export '" + echo(name) + "'" +
           (nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?") +
           " (ext-tuq list shows all)";
}


bool Caller::open(const std::string &path, const char *argv0) {
    // Kept as a member because resolve names the library in its own errors.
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
    // A reference into the cache, so the assignment below stores the pointer for later calls. The
    // ordinal is the index and must lie within the cache. A failed lookup leaves null and is tried
    // again next time.
    ExternalFunction *&fn = cache_[static_cast<std::size_t>(e.ordinal)];
    if (!fn) {
        fn = lib_.function(e.name);
        if (!fn) error_ = path_ + " does not export " + e.name;
    }
    return fn;
}

void Caller::call(ExternalFunction *fn, const ExportInfo &e, const double *inputs,
                  std::int32_t active, CallResult &r) {
    // Every output starts as the marker, so whatever still holds it after the call was not
    // written.
    const double marker = std::bit_cast<double>(kUnwrittenBits);
    r.out.fill(marker);
    r.echo = 0;
    std::int32_t word = active;
    // The five exports without the active word never dereference either
    // pointer; pass them anyway, as a host with one calling routine does.
    fn(nullptr, nullptr, e.inputs.empty() ? nullptr : inputs, &word, r.out.data(), &r.echo);
    // Compared as bits because a NaN never equals itself as a double; a NaN the export computed
    // still counts as written.
    for (std::size_t k = 0; k < e.outputs.size(); ++k)
        r.written[k] = std::bit_cast<std::uint64_t>(r.out[k]) != kUnwrittenBits;
}

bool write_text(std::FILE *stream, std::string_view text) {
#if defined(_WIN32)
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
        // WriteConsoleW bypasses the stream's buffer, so text already buffered must go out first
        // to keep the order.
        if (std::fflush(stream) != 0) return false;
        // In pieces of at most 32 KiB: a console takes a bounded write.
        std::wstring wide;
        while (!text.empty()) {
            std::size_t n = std::min<std::size_t>(text.size(), 1 << 15);
            // Whole characters only: back off the continuation bytes.
            while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80) --n;
            // Input with nothing but continuation bytes backs off to 0; without this reset the
            // loop would never advance.
            if (n == 0) n = std::min<std::size_t>(text.size(), 1 << 15);
            const int chars = static_cast<int>(n);
            const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), chars, nullptr, 0);
            wide.resize(static_cast<std::size_t>(count));
            MultiByteToWideChar(CP_UTF8, 0, text.data(), chars, wide.data(), count);
            DWORD written = 0;
            if (count > 0 && !WriteConsoleW(console, wide.data(), static_cast<DWORD>(count), &written, nullptr)) {
                errno = EIO;
                return false;
            }
            text.remove_prefix(n);
        }
        return true;
    }
#endif
    // True means the stream took the bytes, possibly only into its buffer; a later flush can still
    // fail.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool print_to(std::FILE *stream, const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args, and a long message needs a second pass over the same
    // arguments.
    va_copy(again, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    bool ok = n >= 0;
    // n leaves out the terminating null, so 511 characters still fit in small and 512 do not.
    if (ok && static_cast<std::size_t>(n) < sizeof small) {
        ok = write_text(stream, std::string_view(small, static_cast<std::size_t>(n)));
    } else if (ok) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        ok = write_text(stream, text);
    }
    va_end(again);
    return ok;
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
    // v - v is 0 for finite values and NaN for infinities. JSON has no literal for either special
    // case, so infinities become strings and NaN becomes null.
    if (v == v && v - v == 0) j += format_number(v);
    else if (v == v) j += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else j += "null";
}

std::string json_call(const ExportInfo &e, const double *in, std::int32_t active,
                      const CallResult &r, const std::vector<std::string> &warnings, long line) {
    std::string j = "{";
    // A line of 0 or less leaves the field out.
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
        // A computed NaN is also null, so "written": false is what marks an output the export left
        // alone.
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
