// Calling an export as a host does, and the number format of every output.
#ifndef EXT_TUQ_TOOLS_CALLING_HPP
#define EXT_TUQ_TOOLS_CALLING_HPP

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ext_tuq.h"
#include "host/library.hpp"
#include "metadata.hpp"

namespace ext_tuq::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // library, gnuplot or file trouble
inline constexpr int kExitBadInput = 2; // bad command line or batch line

// Options that every subcommand shares.
struct Options {
    std::string lib;           // --lib PATH; empty: the default location
    std::int32_t active = 1;   // --active N, --inactive
    bool json = false;         // --json
    bool quiet = false;        // --quiet: no domain warnings
    bool markdown = false;     // --markdown (describe)
    bool by_ordinal = false;   // --by-ordinal: resolve through the export ordinal (Windows)
};

// The longest vectors of any export.
inline constexpr std::size_t kMaxSlots = 11;

// A number as the tool accepts it: decimal or scientific notation, an
// optional sign, "nan", "inf"; surrounding blanks allowed, nothing else.
bool parse_number(std::string_view text, double &value);

// 17 significant digits (as printf's %.17g), so every double round-trips.
// Writes into buf (at least 32 chars) and returns the end.
char *format_number(char *buf, double value);
std::string format_number(double value);

// The shortest text that reads back as the same double (1.1, not
// 1.1000000000000001), for inputs echoed in CSV files and plot labels.
std::string format_shortest(double value);

// One call's vectors. Outputs start as a marker NaN, so an output that the
// export leaves alone (SOLAR_RADIATION's outputs 1 to 4 when inactive) shows
// as not written.
struct CallResult {
    std::array<double, kMaxSlots> out{};
    std::array<bool, kMaxSlots> written{};
    std::int32_t echo = 0;
};

class Caller {
  public:
    // Loads the library from `path` (empty: the default beside the tool or in
    // the install prefix). False with error() set when it cannot.
    bool open(const std::string &path, const char *argv0);
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }

    // The export's function, resolved once by name (or, with by_ordinal, by
    // its ordinal in the Windows export directory); null (with error()) if
    // missing.
    ExternalFunction *resolve(const ExportInfo &e, bool by_ordinal = false);

    // Calls `fn` with the inputs and active word, through ExternalFunction.
    static void call(ExternalFunction *fn, const ExportInfo &e, const double *inputs,
                     std::int32_t active, CallResult &r);

  private:
    host::Library lib_;
    std::string path_;
    std::string error_;
    std::array<ExternalFunction *, 12> cache_{};
};

}  // namespace ext_tuq::tool

#endif
