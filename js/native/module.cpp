// The WebAssembly module of the npm package: the library's eleven exports,
// linked in as they are, and what the JavaScript side needs around them from
// the one metadata table (its JSON, the domain warnings of a row, the
// unit of an output) and from the tool's number text (17 significant
// digits, and the shortest text that reads back), so that the package's
// batch command writes the tool's bytes. Memory for the vectors comes from
// tuq_alloc; every other buffer is the module's own and valid until the
// next call that returns one.
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "ext_tuq.h"
#include "ext_tuq_version.h"
#include "metadata.hpp"
#include "numbers.hpp"

namespace {

using ext_tuq::meta::ExportInfo;
using ext_tuq::meta::Limits;
using ext_tuq::meta::Slot;

// Ordinal order, as the header lists them and the metadata table holds them.
ExternalFunction *const kFunctions[] = {
    TUQ_RADIATOR_CALC, TUQ_TRANSM_IRRAD_CALC, BOREHOLE,        EXT_TUQ1,
    MPUK,              MPUK_,                 RANDOM_UNIFORM,  SOLAR_RADIATION,
    TRANSMRAD_4WALLDISTRIB, WATER,            WATER2,
};
constexpr int kCount = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);

const ExportInfo *info(int ordinal) {
    const auto all = ext_tuq::meta::exports();
    if (ordinal < 1 || ordinal > static_cast<int>(all.size())) return nullptr;
    return &all[static_cast<std::size_t>(ordinal - 1)];
}

std::string g_text;  // the last text returned

void json_string(std::string &j, std::string_view s) {
    j += '"';
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            j += '\\';
            j += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            j += buf;
        } else {
            j += c;
        }
    }
    j += '"';
}

// A finite number in the shortest text that reads back; an infinity as null
// (JSON has none: the reader knows the side from the field).
void json_number(std::string &j, double v) {
    if (!std::isfinite(v)) {
        j += "null";
        return;
    }
    char buf[32];
    j.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void json_field(std::string &j, const char *key) {
    if (j.back() != '{') j += ',';
    json_string(j, key);
    j += ':';
}

// Input or output k of e; an output also gives its column name.
void json_slot(std::string &j, const ExportInfo &e, std::size_t k, bool input) {
    const Slot &s = input ? e.inputs[k] : e.outputs[k];
    j += '{';
    json_field(j, "symbol"), json_string(j, s.symbol);
    json_field(j, "meaning"), json_string(j, s.meaning);
    json_field(j, "unit"), json_string(j, s.unit);
    json_field(j, "range"), json_string(j, s.range);
    if (input) {
        json_field(j, "unread"), j += s.unread ? "true" : "false";
        const Limits &l = s.limits;
        json_field(j, "limits");
        j += '{';
        json_field(j, "lo"), json_number(j, l.lo);
        json_field(j, "hi"), json_number(j, l.hi);
        json_field(j, "lo_open"), j += l.lo_open ? "true" : "false";
        json_field(j, "hi_open"), j += l.hi_open ? "true" : "false";
        json_field(j, "count"), j += l.count ? "true" : "false";
        json_field(j, "outside"), json_string(j, l.outside);
        j += '}';
    } else {
        json_field(j, "caveat"), json_string(j, s.caveat);
        json_field(j, "column"), json_string(j, ext_tuq::meta::output_column(e, k));
        json_field(j, "per_area_of"), j += std::to_string(s.per_area_of);
    }
    j += '}';
}

}  // namespace

extern "C" {

__attribute__((export_name("tuq_alloc"))) void *tuq_alloc(std::size_t bytes) {
    return std::malloc(bytes);
}
__attribute__((export_name("tuq_free"))) void tuq_free(void *p) { std::free(p); }

// The export of that ordinal (1 .. 11), for a call through the table.
__attribute__((export_name("tuq_function"))) ExternalFunction *tuq_function(int ordinal) {
    return ordinal >= 1 && ordinal <= kCount ? kFunctions[ordinal - 1] : nullptr;
}

// n rows of one export in order: row i's inputs at in + i * n_in, its active
// word active[i * active_step], its outputs at out + i * n_out, its echo at
// echo[i] (echo may be null). written (may be null): written[i * n_out + k]
// = 1 when the call wrote output k, else 0 and the output is NaN (each
// output starts as a quiet NaN with a payload no export writes).
__attribute__((export_name("tuq_call_rows"))) void tuq_call_rows(
    int ordinal, std::size_t rows, const double *in, std::size_t n_in, const std::int32_t *active,
    std::size_t active_step, double *out, std::size_t n_out, std::int32_t *echo,
    unsigned char *written) {
    ExternalFunction *f = tuq_function(ordinal);
    if (!f) return;
    constexpr std::uint64_t kUnwritten = 0x7ff8dead5eedbeefULL;
    double mark;
    std::memcpy(&mark, &kUnwritten, sizeof mark);
    std::int32_t spare = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        double *o = out + i * n_out;
        if (written)
            for (std::size_t k = 0; k < n_out; ++k) o[k] = mark;
        f(nullptr, nullptr, in + i * n_in, active + i * active_step, o, echo ? echo + i : &spare);
        if (!written) continue;
        for (std::size_t k = 0; k < n_out; ++k) {
            std::uint64_t b;
            std::memcpy(&b, &o[k], sizeof b);
            const bool left = b == kUnwritten;
            written[i * n_out + k] = left ? 0 : 1;
            if (left) o[k] = std::numeric_limits<double>::quiet_NaN();
        }
    }
}

// The whole table as JSON: {"version": ..., "exports": [...]} in ordinal order.
__attribute__((export_name("tuq_metadata_json"))) const char *tuq_metadata_json() {
    std::string &j = g_text;
    j = "{";
    json_field(j, "version"), json_string(j, EXT_TUQ_VERSION_FULL);
    json_field(j, "exports");
    j += '[';
    for (const ExportInfo &e : ext_tuq::meta::exports()) {
        if (j.back() != '[') j += ',';
        j += '{';
        json_field(j, "name"), json_string(j, e.name);
        json_field(j, "function"), json_string(j, e.function);
        json_field(j, "ordinal"), j += std::to_string(e.ordinal);
        json_field(j, "purpose"), json_string(j, e.purpose);
        json_field(j, "active"), j += e.active ? "true" : "false";
        json_field(j, "when_inactive"), json_string(j, e.when_inactive);
        json_field(j, "inactive_writes"), j += std::to_string(e.inactive_writes);
        json_field(j, "inputs");
        j += '[';
        for (std::size_t k = 0; k < e.inputs.size(); ++k) {
            if (j.back() != '[') j += ',';
            json_slot(j, e, k, true);
        }
        j += ']';
        json_field(j, "outputs");
        j += '[';
        for (std::size_t k = 0; k < e.outputs.size(); ++k) {
            if (j.back() != '[') j += ',';
            json_slot(j, e, k, false);
        }
        j += ']';
        json_field(j, "notes");
        j += '[';
        for (const char *n : e.notes) {
            if (j.back() != '[') j += ',';
            json_string(j, n);
        }
        j += "]}";
    }
    j += "]}";
    return j.c_str();
}

// The domain warnings of one row as a JSON array of {input, kind, text}.
__attribute__((export_name("tuq_warnings"))) const char *tuq_warnings(
    int ordinal, const double *inputs, std::int32_t active) {
    std::string &j = g_text;
    j = "[";
    if (const ExportInfo *e = info(ordinal)) {
        for (const auto &w : ext_tuq::meta::input_warnings(*e, inputs, active)) {
            if (j.back() != '[') j += ',';
            j += '{';
            json_field(j, "input"), j += std::to_string(w.input);
            json_field(j, "kind"), json_string(j, w.kind);
            json_field(j, "text"), json_string(j, w.text);
            j += '}';
        }
    }
    j += ']';
    return j.c_str();
}

// flags[i] = 1 for each row with a domain warning; rows as tuq_call_rows
// lays them out. Returns how many have one.
__attribute__((export_name("tuq_warned_rows"))) std::size_t tuq_warned_rows(
    int ordinal, std::size_t rows, const double *in, const std::int32_t *active,
    std::size_t active_step, unsigned char *flags) {
    const ExportInfo *e = info(ordinal);
    if (!e) return 0;
    const std::size_t n = e->inputs.size();
    ext_tuq::meta::Column columns[16];
    if (n > 16) return 0;
    for (std::size_t k = 0; k < n; ++k)
        columns[k] = {in + k, static_cast<std::ptrdiff_t>(n)};
    ext_tuq::meta::flag_warned_rows(*e, rows, columns, active,
                                    static_cast<std::ptrdiff_t>(active_step), flags);
    std::size_t count = 0;
    for (std::size_t i = 0; i < rows; ++i) count += flags[i];
    return count;
}

// The unit of output k for these inputs ("W" for a per-area output whose
// area is not divided by).
__attribute__((export_name("tuq_output_unit"))) const char *tuq_output_unit(
    int ordinal, int k, const double *inputs) {
    const ExportInfo *e = info(ordinal);
    if (!e || k < 0 || static_cast<std::size_t>(k) >= e->outputs.size()) return "";
    return ext_tuq::meta::output_unit(*e, static_cast<std::size_t>(k), inputs);
}

// The units of all outputs for these inputs, separated by tabs.
__attribute__((export_name("tuq_output_units"))) const char *tuq_output_units(
    int ordinal, const double *inputs) {
    g_text.clear();
    if (const ExportInfo *e = info(ordinal)) {
        for (std::size_t k = 0; k < e->outputs.size(); ++k) {
            if (k) g_text += '\t';
            g_text += ext_tuq::meta::output_unit(*e, k, inputs);
        }
    }
    return g_text.c_str();
}

// The export name nearest to a misspelt one (`size` bytes at `name`, any
// bytes), or "".
__attribute__((export_name("tuq_closest_export"))) const char *tuq_closest_export(
    const char *name, std::size_t size) {
    g_text = ext_tuq::meta::closest_export(std::string_view(name, size));
    return g_text.c_str();
}

// Number text into buf (32 bytes), as the native tool writes it; returns
// its length.
__attribute__((export_name("tuq_format_number"))) int tuq_format_number(double v, char *buf) {
    return static_cast<int>(ext_tuq::meta::format_number(buf, v) - buf);
}

// The shortest text that reads back as v, as the native tool echoes inputs.
__attribute__((export_name("tuq_format_shortest"))) int tuq_format_shortest(double v, char *buf) {
    return static_cast<int>(ext_tuq::meta::format_shortest(buf, v) - buf);
}

// A number as the native tool reads one. Returns 0 (value in *out), 1 not a
// number, 2 beyond the largest double, 3 nonzero below the smallest.
__attribute__((export_name("tuq_parse_number"))) int tuq_parse_number(const char *text,
                                                                        std::size_t n,
                                                                        double *out) {
    using ext_tuq::meta::NumberRead;
    switch (ext_tuq::meta::read_number(std::string_view(text, n), *out)) {
    case NumberRead::ok: return 0;
    case NumberRead::overflow: return 2;
    case NumberRead::underflow: return 3;
    case NumberRead::not_a_number: break;
    }
    return 1;
}

}  // extern "C"
