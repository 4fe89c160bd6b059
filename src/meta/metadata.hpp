// The one table of what every export reads and writes: names, purposes,
// symbols, meanings, units, valid ranges and the active word. `describe`,
// the CSV headers, the plot labels and docs/functions.md all come from it.
// Its bounds and every number its texts state are the library's own
// constants (table sizes, selector ranges, thresholds, the conversion of
// counts), its exports the header's list (ext_tuq_exports.h).
#ifndef EXT_TUQ_META_METADATA_HPP
#define EXT_TUQ_META_METADATA_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/column.hpp"

namespace ext_tuq::meta {

// The numeric part of an input's range, checked by domain_warnings. The
// slot's range text is made from range_text(limits), so the warning,
// `describe` and the docs state one range.
struct Limits {
    static constexpr double kNone = std::numeric_limits<double>::infinity();
    double lo = -kNone;   // -inf: no lower bound
    double hi = kNone;    // +inf: no upper bound
    bool lo_open = false; // lo itself is outside
    bool hi_open = false;
    bool count = false;   // compared after the library's 32-bit selector conversion
    const char *outside = "";  // what the export does with a value outside, "" if unstated

    constexpr bool bounded() const { return lo != -kNone || hi != kNone; }
    bool contains(double x) const;
};

// One position of the input or output vector.
struct Slot {
    const char *symbol;   // ASCII, unique within its export; CSV header and --vary name
    const char *meaning;  // what the value is
    const char *unit;     // "-" for a dimensionless number
    const char *range;    // the valid or meaningful range, "" where none is stated
    Limits limits{};      // inputs: the bounds of `range` that are checked
    // Outputs: a short phrase shown with the value wherever it is printed or
    // plotted, for a value that is not what its name suggests ("" if none).
    const char *caveat = "";
    // Outputs: the input position of the area this value is divided by; an
    // area at or below the library's smallest area makes the value W, not
    // W/m² (-1: none).
    int per_area_of = -1;
    // Inputs: a position the export never reads; the named functions take no
    // argument for it and pass 0.
    bool unread = false;
};

struct ExportInfo {
    const char *name;
    const char *function;  // the Python and JavaScript packages' function of it
    int ordinal;
    const char *purpose;  // one line
    std::span<const Slot> inputs;
    std::span<const Slot> outputs;
    bool active;               // reads the active word and echoes it
    const char *when_inactive; // what an active export writes with the word 0
    std::uint32_t inactive_writes;  // bit k set: outputs[k] is written with the word 0
    std::span<const char *const> notes;  // edge behaviour, one sentence each
};

// The eleven exports in ordinal order.
std::span<const ExportInfo> exports();

// The export of exactly that name, or null.
const ExportInfo *find_export(std::string_view name);

// The export name nearest to `name` (case-insensitive edit distance), or ""
// when even the nearest needs more edits than half of `name`'s length.
std::string closest_export(std::string_view name);

// Index of an input given by symbol or by position number, or -1.
int input_index(const ExportInfo &e, std::string_view key);
int output_index(const ExportInfo &e, std::string_view key);

// A meaning up to its first clause, for axis labels and one-line listings.
std::string short_meaning(const Slot &s);

// The column name of output k in a CSV file or a DataFrame: its symbol, or
// the symbol and "_out" where one of the export's inputs has that symbol too
// (WATER's N_out), so every column of a table of inputs and outputs has its
// own name, and an output's column has that name whether or not the inputs
// are beside it.
std::string output_column(const ExportInfo &e, std::size_t k);

// "0 to 16", "> 0", ">= 1e-13", "3 or 4": the bounds as the range text
// states them ("" when unbounded).
std::string range_text(const Limits &limits);

// One domain warning. `input` is the position it is about, or -1 when it is
// about several together (two borehole diameters, latitude and day); `kind`
// is a fixed word ("range", "per-area", "fit", "polar-day", ...) so that
// repeated warnings of one kind can be counted instead of repeated.
struct Warning {
    int input;
    const char *kind;
    std::string text;
};

// Domain warnings for one set of inputs: every input outside its stated
// range (the slot's limits, as `describe` prints them), the relations
// between inputs that the library assumes, and the regimes where a value
// changes meaning (an area that is not divided by). The result is still the
// library's; these only say why it may be NaN or mean something else.
// `active` is the active word the call uses (an inactive call computes
// nothing, so nothing is checked).
std::vector<Warning> input_warnings(const ExportInfo &e, const double *inputs,
                                    std::int32_t active);

// The texts of input_warnings.
std::vector<std::string> domain_warnings(const ExportInfo &e, const double *inputs,
                                         std::int32_t active);

// ---- The same checks over many rows, without the texts ----------------------

// One input over rows, as the batch kernels take it (batch/column.hpp).
using Column = batch::InColumn;

// flags[i] = 1 when row i has a domain warning (input_warnings for it is not
// empty), else 0. `in`: one column per input of e; the active word of row i
// is active[i * active_step] (null: 1). Plain loops over blocks of rows; no
// allocation, no text.
void flag_warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                      const std::int32_t *active, std::ptrdiff_t active_step,
                      unsigned char *flags);

// How many of the rows have a domain warning, and the first of them (0 when
// none has); the arguments of flag_warned_rows. blocks_by_row: how many
// blocks of rows the comparison of the whole block could not clear, so that
// they were checked row by row (what the checks cost; the tests read it).
struct WarnedRows {
    std::size_t count = 0;
    std::size_t first = 0;
    std::size_t blocks_by_row = 0;
};
WarnedRows warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                       const std::int32_t *active, std::ptrdiff_t active_step);

// One row: whether input_warnings(e, inputs, active) is not empty.
bool has_warning(const ExportInfo &e, const double *inputs, std::int32_t active);

// The unit of output k for these inputs: the slot's unit, or "W" for a
// per-area output whose area is not divided by.
const char *output_unit(const ExportInfo &e, std::size_t k, const double *inputs);

// Selector conversion as the library does it (ext_tuq::frame::to_count):
// truncation toward zero, NaN and values outside the 32-bit range to
// -2147483648.
std::int32_t to_count(double x);

}  // namespace ext_tuq::meta

#endif
