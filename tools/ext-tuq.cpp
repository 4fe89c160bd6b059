// ext-tuq: the user's tool for the ext_tuq library. It loads the library
// through the platform loader, resolves exports by name and calls them
// through ExternalFunction, exactly as a simulation host does: every call,
// batch line and sweep point is one call of the loaded library's export.
//
//   ext-tuq list                              the eleven exports
//   ext-tuq describe NAME                     inputs, outputs, units, ranges
//   ext-tuq [call] NAME x0 x1 ...             one call, every output
//   ext-tuq batch FILE|-                      CSV rows in, CSV rows out
//   ext-tuq sweep NAME --vary K=FROM:TO:STEPS [--vary ...] [--each K=V1,...]
//                 [--plot FILE.png|FILE.svg] [--plot-outputs LIST]
//                 [--output FILE] x0 x1 ...
//
// Common options: --lib PATH, --active N, --inactive, --json, --quiet,
// --markdown, --echo-inputs, --keep-going, --by-ordinal (Windows);
// --version; -- ends the options. Each is refused by a command or export for
// which it means nothing; a word that looks like an option and is none is
// refused too. Exit status 0 on success, 1 when the library, gnuplot, a file
// or standard output fails (read and write errors are statuses, never
// exceptions, with the system's reason) or a batch under --keep-going had a
// bad line, 2 on bad input (the message names the argument, or the line and
// column; a usage error adds a pointer to --help).
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch.hpp"
#include "calling.hpp"
#include "metadata.hpp"
#include "sweep.hpp"

namespace {

using namespace ext_tuq::tool;

// The reason of the first write to standard output that failed (0: none),
// kept for the one message at the end: a later flush that has nothing
// left to write no longer knows it.
int write_errno = 0;

void note_write(bool failed) {
    // A failure that left errno at 0 is stored as EIO, because 0 in write_errno stands for no
    // failure. Once a reason is held, later failures leave it alone.
    if (failed && write_errno == 0) write_errno = errno ? errno : EIO;
}

// Clears errno first, so that the reason note_write reads belongs to this write and not to some
// earlier call. Nothing is returned: a failure stays in write_errno until main turns it into the
// exit status.
void put(std::string_view text) {
    errno = 0;
    note_write(!write_text(stdout, text));
}

// printf to standard output.
#if defined(__MINGW_PRINTF_FORMAT)
[[gnu::format(__MINGW_PRINTF_FORMAT, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
void say(const char *format, ...) {
    std::va_list args;
    va_start(args, format);
    // Short lines are formatted on the stack; the heap string further down is built only for text
    // that does not fit here.
    char small[512];
    // vsnprintf returns the length of the whole text without its NUL, even when the buffer cut it,
    // so n tells both whether it fitted and how much room it needs.
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return note_write(true);
    // The comparison is strict because the NUL takes a byte too: 511 characters fit in the 512
    // bytes, while n == 512 would have lost the last one.
    if (static_cast<std::size_t>(n) < sizeof small) return put(std::string_view(small, static_cast<std::size_t>(n)));
    // One byte more than the text, for the NUL that vsnprintf writes; pop_back removes it again so
    // that it is not sent to standard output.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again before the second.
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.pop_back();
    put(text);
}

// The layout help2man reads into the man page: a "Usage:" line and "  or:"
// lines, paragraphs under headings that end in ':', option lines that start
// with "  -".
constexpr const char *kUsage =
    "Usage: ext-tuq [OPTION]... list\n"
    "  or:  ext-tuq [OPTION]... describe [NAME]\n"
    "  or:  ext-tuq [OPTION]... [call] NAME x0 x1 ...\n"
    "  or:  ext-tuq [OPTION]... batch FILE|-\n"
    "  or:  ext-tuq [OPTION]... sweep NAME --vary K=FROM:TO:STEPS [SWEEP OPTION]... x0 x1 ...\n"
    "  or:  ext-tuq --version\n"
    "Call the exports of the ext_tuq library as a simulation host does: list and\n"
    "describe them, call one, a batch of CSV rows, or a sweep of inputs.\n"
    "\n"
    "Options (each is refused where it has no meaning):\n"
    "  --lib PATH     load this library instead of the installed or built one\n"
    "  --active N     the active word (default 1); --inactive sets it to 0; only for\n"
    "                 the exports that read the word\n"
    "  --inactive     the active word 0\n"
    "  --json         JSON: list and describe (without NAME: every export), a call's\n"
    "                 object, batch and sweep as JSON lines (one object per row)\n"
    "  --quiet        no domain warnings on standard error\n"
    "  --markdown     list and describe as Markdown tables\n"
    "  --echo-inputs  batch: the inputs in the CSV too\n"
    "  --keep-going   batch: a bad line gives a row of its line number and export\n"
    "                 with empty outputs, and a message; the rest is computed (exit\n"
    "                 status 1 if a line was bad)\n"
    "  --by-ordinal   resolve the export through its ordinal (Windows loader only)\n"
    "  --version      the version, and the path of the library the tool loads\n"
    "  -h, --help     this text\n"
    "  --             the end of the options\n"
    "\n"
    "Sweep options:\n"
    "  --vary K=FROM:TO:STEPS\n"
    "                 input K (symbol or position) over STEPS points, FROM and TO\n"
    "                 (finite) included, \"_\" at its position; a second --vary makes\n"
    "                 a grid\n"
    "  --each K=V1,V2,...\n"
    "                 the sweep once per value (may be repeated)\n"
    "  --plot FILE    draw the outputs with gnuplot into FILE.png or FILE.svg: curves,\n"
    "                 or a heat map for a grid\n"
    "  --plot-outputs LIST\n"
    "                 the outputs to draw, e.g. G0,N\n"
    "  --output FILE  the CSV to FILE instead of standard output\n"
    "\n"
    "Sweep rows:\n"
    "  The --each values outermost, then the first --vary, the second --vary\n"
    "  fastest. Progress goes to standard error if it is a terminal.\n"
    "\n"
    "Numbers:\n"
    "  Decimal, scientific (1.5e3) or hexadecimal floating point (0x1.8p1), nan,\n"
    "  inf; beyond the double range (1e400, 1e-400) is an error.\n"
    "\n"
    "Warnings:\n"
    "  An input outside the range that describe states is named on standard error.\n"
    "\n"
    "Batch lines:\n"
    "  NAME,x0,x1,... (blank lines and '#' comments skipped; a first line starting\n"
    "  with 'export' is a header; LF or CR LF line ends; empty fields after the\n"
    "  last input are absent). The output is one CSV: for one export\n"
    "  'export,<outputs>' then NAME,y0,...; for several 'line,export,y0,...' with\n"
    "  the input line number and the outputs by position. Columns are named by\n"
    "  symbol; an output that shares its symbol with an input is SYMBOL_out.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  the library, gnuplot, a file or standard output failed, or a batch line\n"
    "     was bad under --keep-going\n"
    "  2  bad input (the message names the argument, or the line and column)\n"
    "\n"
    "Environment:\n"
    "  EXT_TUQ_PROGRESS_DELAY  seconds before progress shows (default 1)\n";

// For mistakes in the form of the command line. Returning the status lets a caller report and
// leave in one return statement.
int usage_error(const std::string &message) {
    print_to(stderr, "ext-tuq: %s\nTry 'ext-tuq --help' for more information.\n", message.c_str());
    return kExitBadInput;
}

// An unknown name gets no pointer to --help, since unknown_export_text already says where the
// names can be seen.
int unknown_export(const std::string &name) {
    print_to(stderr, "ext-tuq: %s\n", unknown_export_text(name).c_str());
    return kExitBadInput;
}

// The options that mean nothing for a command, named before any work.
int command_option_error(const std::string &command, const Options &o) {
    // Returns the nonzero bad-input status, so each check below can return it directly and run can
    // take 0 as "nothing to refuse".
    auto refuse = [&](const char *option, const char *why = "") {
        print_to(stderr, "ext-tuq: %s has no meaning for %s%s\n", option, command.c_str(), why);
        return kExitBadInput;
    };
    const bool tables = command == "list" || command == "describe";
    // Comes before the tests for single options, so a call given both is told about the pair and
    // not about --markdown alone.
    if (o.json && o.markdown) return refuse("--json together with --markdown");
    if (tables) {
        // cmd_list and cmd_describe answer from the export tables and never open a library, so
        // options that steer loading or calling are refused for them.
        if (!o.lib.empty()) return refuse("--lib", " (its tables need no library)");
        if (o.active_given) return refuse("--active/--inactive");
        if (o.quiet) return refuse("--quiet");
        if (o.by_ordinal) return refuse("--by-ordinal");
    } else if (o.markdown) {
        return refuse("--markdown");
    }
#if !defined(_WIN32)
    if (o.by_ordinal) return refuse("--by-ordinal", " here (only the Windows loader has ordinals)");
#endif
    if (o.echo_inputs && command != "batch")
        return refuse("--echo-inputs", " (only batch leaves its inputs out)");
    if (o.keep_going && command != "batch")
        return refuse("--keep-going", " (only batch reads lines that can be bad)");
    // Reached with echo_inputs set only for batch, since the test above has already returned for
    // other commands.
    if (o.echo_inputs && o.json)
        return refuse("--echo-inputs with --json", " (each JSON line carries its inputs)");
    return 0;
}

// --active/--inactive for an export without the active word.
int option_error(const ExportInfo &e, const Options &o) {
    // Tests whether the option was given, not its value: --active 1 equals the default but is
    // still refused for an export that ignores the word.
    if (o.active_given && !e.active) {
        print_to(stderr,
                     "ext-tuq: --active/--inactive has no meaning for %s: it does not read the "
                     "active word\n",
                     e.name);
        return kExitBadInput;
    }
    return 0;
}

// Appends one array for either vector of an export. With `inputs` true, slots that have limits
// also get their numeric bounds; outputs get just the range text.
void json_slots(std::string &j, std::span<const Slot> slots, bool inputs) {
    j += '[';
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const Slot &s = slots[k];
        // The separator goes before each element but the first, so no trailing comma is left,
        // which JSON would not allow.
        j += k ? ", " : "";
        j += "{\"position\": " + std::to_string(k) + ", \"symbol\": ";
        json_string(j, s.symbol);
        j += ", \"meaning\": ";
        json_string(j, s.meaning);
        j += ", \"unit\": ";
        json_string(j, s.unit);
        j += ", \"range\": ";
        json_string(j, s.range);
        if (inputs && s.limits.bounded()) {
            // A side without a bound is null.
            auto bound = [&j](double b) {
                // b - b is 0 for a finite number and NaN for an infinity, so an infinite limit
                // takes the null branch. json_number would have written it as the string
                // "Infinity".
                if (b - b == 0) json_number(j, b);
                else j += "null";
            };
            j += ", \"min\": ";
            bound(s.limits.lo);
            j += ", \"max\": ";
            bound(s.limits.hi);
            j += std::string(", \"min_open\": ") + (s.limits.lo_open ? "true" : "false");
            j += std::string(", \"max_open\": ") + (s.limits.hi_open ? "true" : "false");
            j += std::string(", \"truncated\": ") + (s.limits.count ? "true" : "false");
        }
        // An empty caveat leaves the key out altogether. The pointer is dereferenced here, so a
        // slot without a caveat needs an empty string, not null.
        if (*s.caveat) {
            j += ", \"caveat\": ";
            json_string(j, s.caveat);
        }
        j += '}';
    }
    j += ']';
}

// The short form serves list and the full form serves describe. The keys "inputs" and "outputs"
// occur in both but differ in type: counts in the short form, arrays of slots in the full one.
std::string json_export(const ExportInfo &e, bool full) {
    std::string j = "{\"name\": ";
    json_string(j, e.name);
    j += ", \"ordinal\": " + std::to_string(e.ordinal) + ", \"purpose\": ";
    json_string(j, e.purpose);
    j += std::string(", \"active\": ") + (e.active ? "true" : "false");
    if (!full) {
        j += ", \"inputs\": " + std::to_string(e.inputs.size()) +
             ", \"outputs\": " + std::to_string(e.outputs.size()) + "}";
        return j;
    }
    // The key is present only for exports that read the active word, as there is no inactive
    // behaviour to state for the others.
    if (e.active) {
        j += ", \"when_inactive\": ";
        json_string(j, e.when_inactive);
    }
    j += ", \"inputs\": ";
    json_slots(j, e.inputs, true);
    j += ", \"outputs\": ";
    json_slots(j, e.outputs, false);
    j += ", \"notes\": [";
    for (std::size_t k = 0; k < e.notes.size(); ++k) {
        j += k ? ", " : "";
        json_string(j, e.notes[k]);
    }
    return j + "]}";
}

// Display width of UTF-8 text (units carry ° and ²).
std::size_t width(const std::string &s) {
    // Counts code points by skipping UTF-8 continuation bytes, whose top two bits are 10. "m²" is
    // three bytes long but gives 2, so columns line up where size() would push them apart.
    std::size_t w = 0;
    for (unsigned char c : s) w += (c & 0xc0) != 0x80;
    return w;
}

// Fills to w columns and adds one space, so neighbouring cells never touch: pad("G0", 4) gives
// "G0" and three spaces, five columns in all. Text of w columns or more still gets its one space,
// and testing for it first keeps the unsigned w - have from wrapping around.
std::string pad(const std::string &s, std::size_t w) {
    const std::size_t have = width(s);
    return have >= w ? s + " " : s + std::string(w - have + 1, ' ');
}

std::string symbols(std::span<const Slot> slots) {
    std::string s;
    for (const Slot &slot : slots) (s += s.empty() ? "" : " ") += slot.symbol;
    return s;
}

// Shared by the text and Markdown forms of describe, so both state the same rule for the word.
std::string active_text(const ExportInfo &e) {
    if (!e.active)
        return "not used: `active` and `active_echo` are never dereferenced (they may be null); "
               "every call computes.";
    return std::string("used: any nonzero word (negative ones too) computes; with the word 0 it "
                       "writes ") +
           e.when_inactive + "; the word is copied to `active_echo` last.";
}

// ---- list ------------------------------------------------------------------

int cmd_list(const Options &o) {
    if (o.json) {
        std::string j = "[";
        // j starts as "[", so a size above 1 means that an element is already there and a
        // separator is due.
        for (const ExportInfo &e : exports()) (j += j.size() > 1 ? ",\n " : "") += json_export(e, false);
        put(j + "]\n");
        return kExitOk;
    }
    if (o.markdown) {
        say("| Ordinal | Export | What it computes | Inputs | Outputs | Active word |\n"
                    "|---|---|---|---|---|---|\n");
        for (const ExportInfo &e : exports())
            say("| %d | `%s` | %s | %zu | %zu | %s |\n", e.ordinal, e.name, e.purpose,
                        e.inputs.size(), e.outputs.size(), e.active ? "yes" : "no");
        return kExitOk;
    }
    for (const ExportInfo &e : exports())
        say("%-23s %s\n", e.name, e.purpose);
    return kExitOk;
}

// ---- describe --------------------------------------------------------------

// What describe adds to an output's meaning: its caveat, and its CSV
// column where that is not its symbol.
std::string output_remarks(const ExportInfo &e, std::size_t k) {
    const Slot &s = e.outputs[k];
    // Each remark brings its own leading "; ", so the result can follow the meaning directly and
    // is empty when there is nothing to add.
    std::string r;
    if (*s.caveat) (r += "; caveat: ") += s.caveat;
    if (const std::string column = output_column(e, k); column != s.symbol)
        r += "; CSV column " + column;
    return r;
}

std::string md_cell(const char *text) {
    std::string s;
    for (const char *p = text; *p; ++p) {
        // A bare '|' would end the cell and shift the rest of the row, so "a|b" becomes "a\|b".
        if (*p == '|') s += '\\';
        s += *p;
    }
    return s.empty() ? std::string("") : s;
}

void describe_markdown(const ExportInfo &e) {
    say("| Input | Symbol | Meaning | Unit | Range |\n|---|---|---|---|---|\n");
    // Keeps a body row in the table for an export without inputs.
    if (e.inputs.empty()) say("| none | | | | |\n");
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        const Slot &s = e.inputs[k];
        // The strings md_cell returns are temporaries that live until the end of this statement,
        // so their c_str() pointers hold for the whole of say but must not be stored.
        say("| `inputs[%zu]` | %s | %s | %s | %s |\n", k, s.symbol,
                    md_cell(s.meaning).c_str(), s.unit, md_cell(s.range).c_str());
    }
    say("\n| Output | Symbol | Meaning | Unit | Range |\n|---|---|---|---|---|\n");
    for (std::size_t k = 0; k < e.outputs.size(); ++k) {
        const Slot &s = e.outputs[k];
        say("| `outputs[%zu]` | %s | %s%s | %s | %s |\n", k, s.symbol,
                    md_cell(s.meaning).c_str(), md_cell(output_remarks(e, k).c_str()).c_str(),
                    s.unit, md_cell(s.range).c_str());
    }
    say("\nActive word: %s\n", active_text(e).c_str());
    say("\nAt the edges:\n\n");
    for (const char *note : e.notes) say("- %s\n", note);
}

void describe_text(const ExportInfo &e) {
    say("%s (ordinal %d): %s\n", e.name, e.ordinal, e.purpose);
    say("active word: %s\n", active_text(e).c_str());
    // Prints either vector in two passes: the first finds the widest symbol and unit, the second
    // pads every row to them.
    auto table = [&e](const char *title, const char *vec, std::span<const Slot> slots) {
        say("\n%s (%zu):\n", title, slots.size());
        std::size_t wsym = 0, wunit = 0;
        for (const Slot &s : slots) {
            wsym = std::max(wsym, width(s.symbol));
            // The 2 is for the square brackets put around the unit when the row is printed.
            wunit = std::max(wunit, width(s.unit) + 2);
        }
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const Slot &s = slots[k];
            const std::string pos = std::string(vec) + "[" + std::to_string(k) + "]";
            // Eleven columns hold the longest position there is: with kMaxSlots at 11 the last one
            // is "outputs[10]", exactly 11 characters.
            say("  %s%s%s%s", pad(pos, 11).c_str(), pad(s.symbol, wsym).c_str(),
                        pad(std::string("[") + s.unit + "]", wunit).c_str(), s.meaning);
            if (*s.range) say("; range: %s", s.range);
            // The lambda serves both tables and recognises the outputs by their storage.
            // output_remarks indexes e.outputs with k, so it must not run for an input row.
            if (slots.data() == e.outputs.data()) say("%s", output_remarks(e, k).c_str());
            say("\n");
        }
    };
    if (e.inputs.empty()) say("\ninputs: none (inputs is never read)\n");
    else table("inputs", "inputs", e.inputs);
    table("outputs", "outputs", e.outputs);
    say("\nat the edges:\n");
    for (const char *note : e.notes) say("  - %s\n", note);
}

// Without a name every export is described, in the chosen form; with one name, just that export.
// JSON differs in shape between the two: an array without a name, a single object with one.
int cmd_describe(const std::vector<std::string> &args, const Options &o) {
    if (args.empty() && o.json) {
        std::string j = "[";
        for (const ExportInfo &e : exports()) (j += j.size() > 1 ? ",\n " : "") += json_export(e, true);
        put(j + "]\n");
        return kExitOk;
    }
    if (args.empty() && o.markdown) {
        for (const ExportInfo &e : exports()) {
            say("### %s\n\n", e.name);
            describe_markdown(e);
            say("\n");
        }
        return kExitOk;
    }
    if (args.empty()) {
        for (const ExportInfo &e : exports()) {
            // Puts a blank line between exports and none before the first. This relies on no later
            // export sharing the first one's ordinal.
            if (e.ordinal != exports().front().ordinal) say("\n");
            describe_text(e);
        }
        return kExitOk;
    }
    // The empty list has been dealt with above, so this catches two names or more.
    if (args.size() != 1) return usage_error("describe takes at most one export name");
    const ExportInfo *e = find_export(args[0]);
    if (!e) return unknown_export(args[0]);
    if (o.json) put(json_export(*e, true) + "\n");
    else if (o.markdown) describe_markdown(*e);
    else describe_text(*e);
    return kExitOk;
}

// ---- call --------------------------------------------------------------------

int cmd_call(const std::vector<std::string> &args, const Options &o, const char *argv0) {
    // Here args[0] is the export and the inputs follow, whether or not the word "call" was typed:
    // run strips it or passes the words whole. Everything the tables can check comes before the
    // library is opened, so a wrong name, count or number gives status 2 even where no library can
    // be loaded.
    if (args.empty()) return usage_error("call needs an export name");
    const ExportInfo *e = find_export(args[0]);
    if (!e) return unknown_export(args[0]);
    if (const int bad = option_error(*e, o)) return bad;
    const std::size_t n_in = e->inputs.size();
    if (args.size() - 1 != n_in) {
        print_to(stderr, "ext-tuq: %s takes %zu inputs%s%s%s, %zu given\n", e->name, n_in,
                     n_in ? " (" : "", symbols(e->inputs).c_str(), n_in ? ")" : "",
                     args.size() - 1);
        return kExitBadInput;
    }
    // One element more than the longest vector, the same length as Caller::kRowStride. It is
    // zeroed, so elements past the export's inputs hold a defined value.
    double in[kMaxSlots + 1] = {};
    for (std::size_t k = 0; k < n_in; ++k) {
        // args[0] is the name, so input k is word k + 1. The message counts the same way: a bad
        // first input is "argument 1".
        if (!parse_number(args[k + 1], in[k])) {
            print_to(stderr, "ext-tuq: argument %zu (%s of %s): '%s' %s\n", k + 1,
                         e->inputs[k].symbol, e->name, echo(args[k + 1]).c_str(),
                         number_problem(args[k + 1]).c_str());
            return kExitBadInput;
        }
    }
    Caller caller;
    if (!caller.open(o.lib, argv0)) {
        print_to(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }
    ExternalFunction *fn = caller.resolve(*e, o.by_ordinal);
    if (!fn) {
        print_to(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }
    // Worked out even under --quiet, which silences only standard error: the JSON object below
    // still carries the warnings.
    const std::vector<std::string> warnings = domain_warnings(*e, in, o.active);
    if (!o.quiet)
        for (const std::string &w : warnings)
            print_to(stderr, "ext-tuq: warning: %s: %s\n", e->name, w.c_str());
    CallResult r;
    Caller::call(fn, *e, in, o.active, r);

    if (o.json) {
        put(json_call(*e, in, o.active, r, warnings) + "\n");
        return kExitOk;
    }

    // First pass over the outputs: it formats the values and finds the column widths that the
    // second pass pads to.
    std::size_t wsym = 0, wval = 0, wunit = 0;
    std::vector<std::string> values;
    for (std::size_t k = 0; k < e->outputs.size(); ++k) {
        // An output the export left alone is shown as such, instead of the marker NaN it still
        // holds, which would look like a computed result.
        values.push_back(r.written[k] ? format_number(r.out[k]) : "(not written)");
        wsym = std::max(wsym, width(e->outputs[k].symbol));
        wval = std::max(wval, values.back().size());
        wunit = std::max(wunit, width(output_unit(*e, k, in)));
    }
    for (std::size_t k = 0; k < e->outputs.size(); ++k) {
        const Slot &s = e->outputs[k];
        const std::string pos = "outputs[" + std::to_string(k) + "]";
        std::string meaning = short_meaning(s);
        if (*s.caveat) meaning += std::string(" (") + s.caveat + ")";
        // output_unit depends on this call's inputs and can differ from the unit in the table. The
        // string_view makes this a comparison of text, where two plain C strings would compare by
        // address.
        if (std::string_view(output_unit(*e, k, in)) != s.unit)
            meaning += " (its area is at or below 1e-7 m² and not divided by)";
        // Value and unit are padded to one more than their widest, which with pad's own space
        // leaves two spaces after the longest entry.
        say("%s%s= %s%s%s\n", pad(pos, 11).c_str(), pad(s.symbol, wsym).c_str(),
                    pad(values[k], wval + 1).c_str(), pad(output_unit(*e, k, in), wunit + 1).c_str(),
                    meaning.c_str());
    }
    // Shown just for exports that read the word, since the others never write the echo.
    if (e->active) say("active_echo = %" PRId32 "\n", r.echo);
    return kExitOk;
}

// ---- batch -------------------------------------------------------------------

int cmd_batch(const std::vector<std::string> &args, const Options &o, const char *argv0) {
    if (args.size() != 1) return usage_error("batch takes one file name, or - for standard input");
    Caller caller;
    if (!caller.open(o.lib, argv0)) {
        print_to(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }
    // Static because stdout goes on using this buffer after the function returns, up to the flush
    // in main and at exit; a local array would be gone by then.
    static char out_buffer[1 << 16];
    // setvbuf has to come before the first output to the stream. That holds here, as the paths
    // before it write to standard error alone. Full buffering collects many rows into one write.
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    // Filled by position, so the order must match what BatchOptions expects. Six of the values are
    // bool, and swapping two of them would still compile.
    const BatchOptions bo{o.active,      o.active_given, o.quiet,     o.json,
                          o.echo_inputs, o.by_ordinal,   o.keep_going};
    if (args[0] == "-") return run_batch(caller, stdin, "<stdin>", stdout, bo);
    // Binary mode keeps the bytes as they are in the file; Windows text mode would translate line
    // ends before run_batch sees them.
    std::FILE *file = std::fopen(args[0].c_str(), "rb");
    if (!file) {
        print_to(stderr, "ext-tuq: batch: cannot open %s: %s\n", escape(args[0]).c_str(),
                     std::strerror(errno));
        return kExitFailure;
    }
    // The status is kept so that the file is closed whether or not the batch succeeded.
    const int status = run_batch(caller, file, args[0], stdout, bo);
    std::fclose(file);
    return status;
}

// Accepts a whole decimal integer in the int32 range and leaves `word` alone otherwise:
// "-2147483648" passes, "2147483648" and "7x" do not.
bool parse_active(const std::string &text, std::int32_t &word) {
    char *end = nullptr;
    // Parsed in a wider type, so a value just past 32 bits is seen and refused instead of
    // wrapping. Beyond long long, strtoll returns its own limit, which the range test refuses too.
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The empty string needs its own test: strtoll converts nothing and leaves end at the
    // terminating NUL, so *end alone would let it pass as 0.
    if (text.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    word = static_cast<std::int32_t>(v);
    return true;
}

// The tool's version (the header's) and the library file it loads: its
// directory resolved (no "..", links followed, one kind of separator), and
// the file a link such as libext_tuq.so resolves to.
int print_version(const Options &o, const char *argv0) {
    namespace fs = std::filesystem;
    // Written before the library is opened, so the tool's version appears even when loading fails.
    say("ext-tuq %s\n", EXT_TUQ_VERSION_FULL);
    Caller caller;
    if (!caller.open(o.lib, argv0)) {
        print_to(stderr, "ext-tuq: %s\n", caller.error().c_str());
        return kExitFailure;
    }
    const fs::path loaded(caller.path());
    std::error_code ec;
    fs::path shown = loaded;
    // The overload with an error_code reports failure through ec instead of throwing. A bare file
    // name has no parent path, so the current directory stands in for it.
    const fs::path dir = fs::canonical(loaded.has_parent_path() ? loaded.parent_path() : ".", ec);
    // If the directory could not be resolved, the path is shown as it was loaded.
    if (!ec) shown = dir / loaded.filename();
    shown.make_preferred();
    // This call sets ec afresh, so the test below concerns this result and not the directory's.
    const fs::path file = fs::canonical(loaded, ec);
    say("library: %s", shown.string().c_str());
    // The name in parentheses appears only when following links ends at a file with a different
    // name.
    if (!ec && file.filename() != loaded.filename())
        say(" (%s)", file.filename().string().c_str());
    say("\n");
    return kExitOk;
}

// One pass sorts the command line into shared options, kept in o, and all other words, kept in
// rest, so options may stand before or after the command. Checks of the combination come after the
// pass, when the command is known, and the dispatch comes last.
int run(int argc, char **argv) {
    Options o;
    bool version = false;
    std::vector<std::string> rest;
    // Starts at argc, a count that rest cannot reach, so without "--" every word is open to the
    // unknown-option check.
    std::size_t options_end = static_cast<std::size_t>(argc);  // words of rest before "--"
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {  // the end of the options: every word after it is taken as it is
            options_end = rest.size();
            rest.insert(rest.end(), argv + i + 1, argv + argc);
            break;
        }
        if (a == "--lib" || a == "--active") {
            if (i + 1 >= argc) return usage_error(a + " needs a value");
            // The next word is taken as the value whatever it looks like, so --active -1 works.
            const std::string v = argv[++i];
            if (a == "--lib") o.lib = v;
            else if (!parse_active(v, o.active))
                return usage_error("--active " + echo(v) + ": not a 32-bit integer");
            else o.active_given = true;
        } else if (a == "--inactive") {
            // Overwrites an earlier --active, as a later --active overwrites this: the last one on
            // the line counts.
            o.active = 0;
            o.active_given = true;
        } else if (a == "--echo-inputs") {
            o.echo_inputs = true;
        } else if (a == "--keep-going") {
            o.keep_going = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--markdown") {
            o.markdown = true;
        } else if (a == "--by-ordinal") {
            o.by_ordinal = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--help" || a == "-h" || a == "help") {
            // Answers at once, so words after it are not looked at; a bad --active before it has
            // already returned an error.
            put(kUsage);
            return kExitOk;
        } else {
            rest.push_back(a);
        }
    }
    // Handled after the loop, so a --lib that follows --version still decides which library is
    // reported.
    if (version)
        return rest.empty() ? print_version(o, argv[0]) : usage_error("--version takes no arguments");
    if (rest.empty()) return usage_error("no command");
    const std::string command = rest[0];
    const std::vector<std::string> args(rest.begin() + 1, rest.end());
    // A first word that is no command is not an error yet: it is taken as an export name, and
    // cmd_call reports it if there is none by that name.
    const bool known = command == "list" || command == "describe" || command == "call" ||
                       command == "batch" || command == "sweep";
    // A word like an option that none is: short or long, the same message
    // (the sweep names its own, which take values).
    for (std::size_t k = 0; k < rest.size() && k < options_end; ++k)
        if (looks_like_option(rest[k]) && (k == 0 || command != "sweep"))
            return usage_error("unknown option " + echo(rest[k]));
    // With the word "call" left out, the refusal names "call" and not the export's name.
    if (const int bad = command_option_error(known ? command : "call", o)) return bad;
    if (command == "list") return args.empty() ? cmd_list(o) : usage_error("list takes no arguments");
    if (command == "describe") return cmd_describe(args, o);
    if (command == "call") return cmd_call(args, o, argv[0]);
    if (command == "batch") return cmd_batch(args, o, argv[0]);
    if (command == "sweep") return run_sweep(args, o, argv[0]);
    // Passes rest, not args: the first word is itself the export name, which cmd_call expects at
    // index 0.
    return cmd_call(rest, o, argv[0]);
}

}  // namespace

// A result that did not reach standard output (a full disk, a closed pipe)
// is a failure, whatever the command (batch and sweep name their own).
int main(int argc, char **argv) {
    const int status = run(argc, argv);
    // Cleared so that a failing flush leaves its own reason and not an old one.
    errno = 0;
    // Buffered output may reach the file or pipe only now, so a full disk can first show here.
    note_write(std::fflush(stdout) != 0);
    // A command that already failed keeps its status and its message. ferror also catches failed
    // writes to stdout that did not go through put and so left write_errno at 0; the message then
    // falls back on EIO.
    if (status == kExitOk && (write_errno != 0 || std::ferror(stdout))) {
        print_to(stderr, "ext-tuq: cannot write standard output: %s\n",
                     std::strerror(write_errno ? write_errno : EIO));
        return kExitFailure;
    }
    return status;
}
