// `ext-tuq sweep`: one input varied over a range (optionally repeated for a
// few values of a second input), the calls written as CSV and, on request,
// drawn with gnuplot.
#ifndef EXT_TUQ_TOOLS_SWEEP_HPP
#define EXT_TUQ_TOOLS_SWEEP_HPP

#include <string>
#include <vector>

#include "calling.hpp"

namespace ext_tuq::tool {

// args: everything after "sweep" that is not a common option. Returns an
// exit status; messages go to stderr.
int run_sweep(const std::vector<std::string> &args, const Options &options, const char *argv0);

// The gnuplot program on PATH, or "" when it is not installed.
std::string find_gnuplot();

}  // namespace ext_tuq::tool

#endif
