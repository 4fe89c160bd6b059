// Calling an export as a host does, and the number format of every output.
#ifndef EXT_TUQ_TOOLS_CALLING_HPP
#define EXT_TUQ_TOOLS_CALLING_HPP

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ext_tuq.h"
#include "host/library.hpp"
#include "metadata.hpp"
#include "numbers.hpp"

namespace ext_tuq::tool {

// The export table and the number text (src/meta) are the tool's vocabulary.
using namespace ext_tuq::meta;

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
    bool active_given = false; // --active or --inactive was given
    bool echo_inputs = false;  // --echo-inputs (batch)
    bool keep_going = false;   // --keep-going (batch)
};

// The longest vectors of any export.
inline constexpr std::size_t kMaxSlots = 11;


// A word given as an option: "-" and more, and not a number ("-80",
// "-inf" and "-" itself are not options).
bool looks_like_option(std::string_view word);


// Text from outside (a file name, a token) as a message shows it: control
// bytes and bytes that are not well-formed UTF-8 escaped as \xNN, so a NUL
// byte cannot cut the message nor invalid UTF-8 reach the terminal.
std::string escape(std::string_view text);

// User input as a message repeats it: escaped, and at most 40 characters
// (the rest replaced by its length), so a huge token cannot flood it.
std::string echo(std::string_view text);

// "unknown export 'NAME'", with the nearest name when it is a likely
// misspelling, and where to see them all.
std::string unknown_export_text(const std::string &name);



// One call's vectors. Outputs start as a marker NaN, so an output that the
// export leaves alone (SOLAR_RADIATION's outputs 1 to 4 when inactive) shows
// as not written.
struct CallResult {
    std::array<double, kMaxSlots> out{};
    std::array<bool, kMaxSlots> written{};
    std::int32_t echo = 0;
};

// Text to one of the tool's streams; false if the write failed (errno
// says why). A Windows console is written through its wide API, the UTF-8
// text converted, so units (° and ²) show right whatever the console's
// code page and C runtime; a file or pipe gets the bytes.
bool write_text(std::FILE *stream, std::string_view text);

// printf through write_text (MinGW's C99 format, which knows %zu).
#if defined(__MINGW_PRINTF_FORMAT)
[[gnu::format(__MINGW_PRINTF_FORMAT, 2, 3)]]
#else
[[gnu::format(printf, 2, 3)]]
#endif
bool print_to(std::FILE *stream, const char *format, ...);

// JSON text of a string and of a number, appended to j. JSON has no NaN
// nor infinities: NaN is null, and the infinities are the strings
// "Infinity" and "-Infinity", which every JSON reader takes and Python's
// float() and JavaScript's Number() turn back into the infinities.
void json_string(std::string &j, std::string_view s);
void json_number(std::string &j, double v);

// One call as a JSON object (no newline): the export, its inputs by symbol,
// the active word, the outputs with symbol, value, unit (as output_unit
// gives it) and caveat, the echo and the warnings. `line` > 0 adds the line
// of a batch.
std::string json_call(const ExportInfo &e, const double *inputs, std::int32_t active,
                      const CallResult &r, const std::vector<std::string> &warnings,
                      long line = 0);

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

    // The step between consecutive rows' inputs where batch and sweep keep
    // a block of rows.
    static constexpr std::size_t kRowStride = kMaxSlots + 1;

  private:
    host::Library lib_;
    std::string path_;
    std::string error_;
    std::array<ExternalFunction *, 12> cache_{};
};

}  // namespace ext_tuq::tool

#endif
