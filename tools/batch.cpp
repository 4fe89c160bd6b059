// Input, one call per line:
//
//   export,x0,x1,...        e.g.  MPUK_,5,3,80,50,8
//
// Blank lines and lines starting with '#' are skipped; a first row whose
// first field is "export" is a header and skipped too. Output: before each
// run of rows of one export a header row "export,<output symbols>", then one
// row per call "NAME,y0,y1,..." with 17 significant digits; an output the
// export leaves alone (SOLAR_RADIATION's outputs 1 to 4 when inactive) is an
// empty field.
//
// A row is formed completely in memory and written only when the whole line
// has been understood, so a bad line never leaves a partial row: the rows
// before it are written, the message names the line and column, and the
// batch stops with a nonzero status.
#include "batch.hpp"

#include <cctype>
#include <string_view>
#include <vector>

namespace ext_tuq::tool {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool is_header_name(std::string_view s) {
    if (s.size() != 6) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != "export"[i]) return false;
    return true;
}

void split(std::string_view line, std::vector<std::string_view> &fields) {
    fields.clear();
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(trim(line.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

int run_batch(Caller &caller, std::istream &in, const std::string &source, std::FILE *out,
              const BatchOptions &options) {
    std::string line;
    std::string row;
    std::vector<std::string_view> fields;
    double inputs[kMaxSlots + 1] = {};
    CallResult result;
    const ExportInfo *previous = nullptr;
    bool first_data_line = true;
    long line_no = 0;
    char num[32];

    auto fail = [&](const std::string &message) {
        std::fflush(out);
        std::fprintf(stderr, "ext-tuq: %s:%ld: %s\n", source.c_str(), line_no, message.c_str());
        return kExitBadInput;
    };

    while (std::getline(in, line)) {
        ++line_no;
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        split(text, fields);
        if (first_data_line) {
            first_data_line = false;
            if (is_header_name(fields[0])) continue;
        }
        const ExportInfo *e = find_export(fields[0]);
        if (!e)
            return fail("column 1: unknown export '" + std::string(fields[0]) +
                        "'; did you mean '" + closest_export(fields[0]) + "'?");
        const std::size_t n_in = e->inputs.size();
        if (fields.size() - 1 != n_in)
            return fail(std::string(e->name) + " takes " + std::to_string(n_in) + " inputs, " +
                        std::to_string(fields.size() - 1) + " given");
        for (std::size_t k = 0; k < n_in; ++k) {
            if (!parse_number(fields[k + 1], inputs[k]))
                return fail("column " + std::to_string(k + 2) + " (" + e->inputs[k].symbol +
                            " of " + e->name + "): '" + std::string(fields[k + 1]) +
                            "' is not a number");
        }
        ExternalFunction *fn = caller.resolve(*e);
        if (!fn) {
            std::fflush(out);
            std::fprintf(stderr, "ext-tuq: %s\n", caller.error().c_str());
            return kExitFailure;
        }
        if (!options.quiet)
            for (const std::string &w : domain_warnings(*e, inputs, options.active))
                std::fprintf(stderr, "ext-tuq: %s:%ld: warning: %s: %s\n", source.c_str(), line_no,
                             e->name, w.c_str());
        Caller::call(fn, *e, inputs, options.active, result);

        row.clear();
        if (e != previous) {
            row += "export";
            for (const Slot &s : e->outputs) (row += ',') += s.symbol;
            row += '\n';
            previous = e;
        }
        row += e->name;
        for (std::size_t k = 0; k < e->outputs.size(); ++k) {
            row += ',';
            if (result.written[k]) row.append(num, format_number(num, result.out[k]));
        }
        row += '\n';
        std::fwrite(row.data(), 1, row.size(), out);
    }
    if (in.bad()) {
        std::fflush(out);
        std::fprintf(stderr, "ext-tuq: %s: read error\n", source.c_str());
        return kExitFailure;
    }
    return std::fflush(out) == 0 ? kExitOk : kExitFailure;
}

}  // namespace ext_tuq::tool
