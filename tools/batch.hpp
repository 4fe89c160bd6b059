// `ext-tuq batch`: CSV rows of an export name and its inputs in, CSV rows of
// outputs out, one library load and one call per row.
#ifndef EXT_TUQ_TOOLS_BATCH_HPP
#define EXT_TUQ_TOOLS_BATCH_HPP

#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>

#include "calling.hpp"

namespace ext_tuq::tool {

struct BatchOptions {
    std::int32_t active = 1;
    bool quiet = false;  // no domain warnings
};

// Reads `in` (named `source` in messages) to its end or to the first bad
// line; writes complete rows only. Returns an exit status.
int run_batch(Caller &caller, std::istream &in, const std::string &source, std::FILE *out,
              const BatchOptions &options);

}  // namespace ext_tuq::tool

#endif
