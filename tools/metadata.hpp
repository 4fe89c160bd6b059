// The one table of what every export reads and writes: names, purposes,
// symbols, meanings, units, valid ranges and the active word. `describe`,
// the CSV headers, the plot labels and docs/functions.md all come from it.
#ifndef EXT_TUQ_TOOLS_METADATA_HPP
#define EXT_TUQ_TOOLS_METADATA_HPP

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ext_tuq::tool {

// One position of the input or output vector.
struct Slot {
    const char *symbol;   // ASCII, unique within its export; CSV header and --vary name
    const char *meaning;  // what the value is
    const char *unit;     // "-" for a dimensionless number
    const char *range;    // the valid or meaningful range, "" where none is stated
};

struct ExportInfo {
    const char *name;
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

// The export name nearest to `name` (case-insensitive edit distance).
std::string closest_export(std::string_view name);

// Index of an input given by symbol or by position number, or -1.
int input_index(const ExportInfo &e, std::string_view key);
int output_index(const ExportInfo &e, std::string_view key);

// A meaning up to its first clause, for axis labels and one-line listings.
std::string short_meaning(const Slot &s);

// Domain warnings for one set of inputs: the cases where the inputs leave
// the range in which the export's result means anything. The result is
// still the library's; these only say why it may be NaN or meaningless.
// `active` is the active word the call uses (an inactive call computes
// nothing, so nothing is checked).
std::vector<std::string> domain_warnings(const ExportInfo &e, const double *inputs,
                                         std::int32_t active);

// Selector conversion as the library does it: truncation toward zero, NaN
// and values outside the 32-bit range to -2147483648.
std::int32_t to_count(double x);

}  // namespace ext_tuq::tool

#endif
