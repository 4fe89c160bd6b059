// `ext-tuq batch`: CSV rows of an export name and its inputs in, one CSV (or
// JSON lines) of outputs out, one library load, one call of the loaded
// library's export per line.
#ifndef EXT_TUQ_TOOLS_BATCH_HPP
#define EXT_TUQ_TOOLS_BATCH_HPP

#include <cstdint>
#include <cstdio>
#include <string>

#include "calling.hpp"

namespace ext_tuq::tool {

struct BatchOptions {
    std::int32_t active = 1;
    bool active_given = false;  // --active/--inactive: refused for an export without the word
    bool quiet = false;         // no domain warnings
    bool json = false;          // JSON lines instead of CSV
    bool echo_inputs = false;   // the inputs in the CSV too
    bool by_ordinal = false;
    bool keep_going = false;    // a bad line is a row of its own and a message; the rest goes on
};

// Reads `in` (named `source` in messages) to its end or to the first bad
// line (with keep_going: to its end, status 1 if a line was bad); writes
// complete rows only. Returns an exit status.
int run_batch(Caller &caller, std::FILE *in, const std::string &source, std::FILE *out,
              const BatchOptions &options);

}  // namespace ext_tuq::tool

#endif
