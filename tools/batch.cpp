// Input, one call per line:
//
//   export,x0,x1,...        e.g.  MPUK_,5,3,80,50,8
//
// Blank lines and lines starting with '#' are skipped, and so are a UTF-8
// byte-order mark at the start and a first row whose first field is
// "export" (a header). Lines end in LF or CR LF; a CR inside a line (CR-only
// line ends) is an error. Empty fields after a line's last input are
// absent, as a CSV writer pads the shorter rows of a table.
//
// Output, one CSV with one header line and one row per input line:
// - every line names one export: "export,<output columns>" then
//   "NAME,y0,y1,..."; --echo-inputs puts the input symbols and values
//   between the name and the outputs;
// - several exports: "line,export,y0,...,y{m-1}" with m the most outputs of
//   the exports named (--echo-inputs: x0 ... before them), each row its line
//   number, export and values by position, empty beyond its own.
// Values have 17 significant digits; an output the export leaves alone
// (SOLAR_RADIATION's outputs 1 to 4 when inactive) is an empty field. With
// --json: one JSON object per row instead (JSON lines).
//
// The input is read whole first, to know the exports before the header. A
// row is written only when its line has been understood, so a bad line
// never leaves a partial row: the rows before it are written, the message
// names the line and column, and the batch stops with status 2. With
// --keep-going a bad line is a row of its line number, its export and empty
// fields instead (every row then starts with its line number), and the
// batch goes on to its end, status 1.
#include "batch.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

#include "progress.hpp"

namespace ext_tuq::tool {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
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

// The lines of the input, each without its LF or CR LF.
class Lines {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view &line) {
        if (rest_.empty()) return false;
        const std::size_t nl = rest_.find('\n');
        line = rest_.substr(0, nl);
        rest_.remove_prefix(nl == std::string_view::npos ? rest_.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

  private:
    std::string_view rest_;
};

// The data lines' first fields: how many lines, and whether they name more
// than one export (and the most inputs and outputs among those named).
struct Scan {
    long lines = 0;
    bool mixed = false;
    std::size_t max_in = 0, max_out = 0;
    const ExportInfo *first = nullptr;  // the first export named
};

Scan scan(std::string_view text) {
    Scan s;
    Lines lines(text);
    std::string_view line;
    bool first_data_line = true;
    std::vector<std::string_view> seen;
    while (lines.next(line)) {
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#') continue;
        const std::string_view name = trim(t.substr(0, t.find(',')));
        if (first_data_line) {
            first_data_line = false;
            if (is_header_name(name)) continue;
        }
        ++s.lines;
        // An unknown name stops the batch at its line: it does not make the
        // rows before it mixed.
        const ExportInfo *e = find_export(name);
        bool known = e == nullptr;
        for (std::string_view n : seen) known = known || n == name;
        if (known) continue;
        seen.push_back(name);
        if (!s.first) s.first = e;
        s.max_in = std::max(s.max_in, e->inputs.size());
        s.max_out = std::max(s.max_out, e->outputs.size());
    }
    s.mixed = seen.size() > 1;
    return s;
}

// Consecutive rows of one export, called and written together.
struct Block {
    static constexpr std::size_t kRows = 256;
    const ExportInfo *e = nullptr;
    ExternalFunction *fn = nullptr;
    std::size_t n = 0;
    double inputs[kRows * Caller::kRowStride] = {};
    long line[kRows] = {};
    std::vector<std::string> warnings[kRows];
    CallResult results[kRows];
};

}  // namespace

int run_batch(Caller &caller, std::FILE *in, const std::string &source, std::FILE *out,
              const BatchOptions &options) {
    // C streams: a read error (a directory, a closed descriptor, EIO) is a
    // status, never an exception.
    std::string data;
    char chunk[1 << 16];
    errno = 0;
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) data.append(chunk, n);
    if (std::ferror(in)) {
        print_to(stderr, "ext-tuq: batch: cannot read %s: %s\n", escape(source).c_str(),
                     errno ? std::strerror(errno) : "read error");
        return kExitFailure;
    }
    std::string_view text = data;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const Scan shape = scan(text);

    std::string row;
    std::vector<std::string_view> fields;
    auto block = std::make_unique<Block>();
    bool header_written = false;
    long line_no = 0, done = 0, bad_lines = 0;
    int write_errno = 0;  // the first failed write's reason
    Progress progress("batch", "lines", static_cast<double>(shape.lines));
    // Rows start with their line number where the exports are mixed, and
    // under --keep-going, where a bad line's row says which line it was.
    const bool numbered = shape.mixed || options.keep_going;
    // The fields after the export: inputs (with --echo-inputs) and outputs.
    const std::size_t width =
        shape.mixed ? (options.echo_inputs ? shape.max_in : 0) + shape.max_out
        : shape.first ? (options.echo_inputs ? shape.first->inputs.size() : 0) + shape.first->outputs.size()
                      : 0;

    auto header = [&]() {
        if (options.json || header_written) return;
        header_written = true;
        row += numbered ? "line,export" : "export";
        if (shape.mixed) {
            if (options.echo_inputs)
                for (std::size_t k = 0; k < shape.max_in; ++k) row += ",x" + std::to_string(k);
            for (std::size_t k = 0; k < shape.max_out; ++k) row += ",y" + std::to_string(k);
        } else if (const ExportInfo *e = shape.first) {
            if (options.echo_inputs)
                for (const Slot &s : e->inputs) (row += ',') += s.symbol;
            for (std::size_t k = 0; k < e->outputs.size(); ++k) (row += ',') += output_column(*e, k);
        }
        row += '\n';
    };

    // Evaluates and writes the rows of the block.
    auto flush = [&]() {
        Block &b = *block;
        if (b.n == 0) return;
        for (std::size_t i = 0; i < b.n; ++i)
            Caller::call(b.fn, *b.e, b.inputs + i * Caller::kRowStride, options.active, b.results[i]);
        row.clear();
        header();
        const std::size_t n_in = b.e->inputs.size(), n_out = b.e->outputs.size();
        if (options.json) {
            for (std::size_t i = 0; i < b.n; ++i)
                (row += json_call(*b.e, b.inputs + i * Caller::kRowStride, options.active,
                                  b.results[i], b.warnings[i], b.line[i])) += '\n';
        } else {
            // The rows written in place: a line number and its comma take at
            // most 21 chars, a name and its comma 23, a number 24 and its
            // separator one more; the formatters may write 32.
            const std::size_t name_size = std::strlen(b.e->name);
            const std::size_t columns = std::max(n_in, shape.max_in) + std::max(n_out, shape.max_out);
            const std::size_t at = row.size();
            row.resize(at + b.n * (44 + 25 * columns + 1) + 32);
            char *w = row.data() + at;
            for (std::size_t i = 0; i < b.n; ++i) {
                const double *x = b.inputs + i * Caller::kRowStride;
                const CallResult &r = b.results[i];
                if (numbered) w = std::to_chars(w, w + 20, b.line[i]).ptr, *w++ = ',';
                w = std::copy_n(b.e->name, name_size, w);
                if (options.echo_inputs) {
                    for (std::size_t k = 0; k < n_in; ++k) *w++ = ',', w = format_shortest(w, x[k]);
                    if (shape.mixed) w = std::fill_n(w, shape.max_in - n_in, ',');
                }
                for (std::size_t k = 0; k < n_out; ++k) {
                    *w++ = ',';
                    if (r.written[k]) w = format_number(w, r.out[k]);
                }
                if (shape.mixed) w = std::fill_n(w, shape.max_out - n_out, ',');
                *w++ = '\n';
            }
            row.resize(static_cast<std::size_t>(w - row.data()));
        }
        errno = 0;
        if (!write_text(out, row) && write_errno == 0)
            write_errno = errno ? errno : EIO;
        done += static_cast<long>(b.n);
        b.n = 0;
        progress.update(static_cast<double>(done));
    };

    // A bad line: without --keep-going the batch stops after the rows before
    // it; with it, the line's row has its number, its export (where the name
    // is one) and empty fields, and the batch goes on. True: stop.
    auto bad = [&](const std::string &message, const ExportInfo *e) {
        flush();
        progress.finish();
        if (!options.keep_going) {
            std::fflush(out);
            print_to(stderr, "ext-tuq: %s:%ld: %s\n", escape(source).c_str(), line_no, message.c_str());
            return true;
        }
        row.clear();
        if (options.json) {
            row += "{\"line\": " + std::to_string(line_no) + ", \"export\": ";
            if (e) json_string(row, e->name);
            else row += "null";
            row += ", \"error\": ";
            json_string(row, message);
            row += "}\n";
        } else {
            header();
            row += std::to_string(line_no) + "," + (e ? e->name : "") + std::string(width, ',') + "\n";
        }
        errno = 0;
        if (!write_text(out, row) && write_errno == 0)
            write_errno = errno ? errno : EIO;
        std::fflush(out);
        print_to(stderr, "ext-tuq: %s:%ld: %s\n", escape(source).c_str(), line_no, message.c_str());
        ++bad_lines;
        return false;
    };

    Lines lines(text);
    std::string_view line;
    bool first_data_line = true;
    while (lines.next(line)) {
        ++line_no;
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == '#') continue;
        if (t.find('\r') != std::string_view::npos) {
            first_data_line = false;
            if (bad("a carriage return inside the line: CR-only line ends are not read; "
                    "end the lines with LF or CR LF", nullptr))
                return kExitBadInput;
            continue;
        }
        split(t, fields);
        if (first_data_line) {
            first_data_line = false;
            if (is_header_name(fields[0])) continue;
        }
        const ExportInfo *e = find_export(fields[0]);
        if (!e) {
            if (bad("column 1: " + unknown_export_text(std::string(fields[0])), nullptr))
                return kExitBadInput;
            continue;
        }
        if (options.active_given && !e->active) {
            if (bad(std::string("--active/--inactive has no meaning for ") + e->name +
                        ": it does not read the active word", e))
                return kExitBadInput;
            continue;
        }
        // Empty fields after the last input are absent, as a CSV writer pads
        // the shorter rows of a table (the tool's mixed output, pandas).
        const std::size_t n_in = e->inputs.size();
        while (fields.size() - 1 > n_in && fields.back().empty()) fields.pop_back();
        if (fields.size() - 1 != n_in) {
            if (bad(std::string(e->name) + " takes " + std::to_string(n_in) + " inputs, " +
                        std::to_string(fields.size() - 1) + " given", e))
                return kExitBadInput;
            continue;
        }
        if (block->n == Block::kRows || (block->n > 0 && block->e != e)) flush();
        Block &b = *block;
        double *x = b.inputs + b.n * Caller::kRowStride;
        std::size_t k = 0;
        while (k < n_in && parse_number(fields[k + 1], x[k])) ++k;
        if (k < n_in) {
            if (bad("column " + std::to_string(k + 2) + " (" + e->inputs[k].symbol + " of " +
                        e->name + "): '" + echo(fields[k + 1]) + "' " + number_problem(fields[k + 1]),
                    e))
                return kExitBadInput;
            continue;
        }
        if (b.n == 0) {
            b.fn = caller.resolve(*e, options.by_ordinal);
            if (!b.fn) {
                flush();
                std::fflush(out);
                print_to(stderr, "ext-tuq: %s\n", caller.error().c_str());
                return kExitFailure;
            }
            b.e = e;
        }
        b.warnings[b.n].clear();
        if (!options.quiet || options.json) {
            b.warnings[b.n] = domain_warnings(*e, x, options.active);
            if (!options.quiet)
                for (const std::string &w : b.warnings[b.n])
                    print_to(stderr, "ext-tuq: %s:%ld: warning: %s: %s\n", escape(source).c_str(),
                                 line_no, e->name, w.c_str());
        }
        b.line[b.n] = line_no;
        ++b.n;
    }
    flush();
    progress.finish();
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) || write_errno != 0) {
        print_to(stderr, "ext-tuq: batch: cannot write standard output: %s\n",
                     std::strerror(write_errno ? write_errno : errno ? errno : EIO));
        return kExitFailure;
    }
    return bad_lines > 0 ? kExitFailure : kExitOk;
}

}  // namespace ext_tuq::tool
