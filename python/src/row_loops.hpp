// The loops that call one export once per row. Each export has one loop, in
// a table indexed by ordinal; a faster loop for one export (a batch kernel
// of the same results) replaces only its entry.
#ifndef EXT_TUQ_PYTHON_ROW_LOOPS_HPP
#define EXT_TUQ_PYTHON_ROW_LOOPS_HPP

#include <cstddef>
#include <cstdint>

#include "ext_tuq.h"

namespace ext_tuq::python {

// Element i of a column is p[i * step]; step counts doubles and may be 0
// (one value for every row).
struct InColumn {
    const double *p;
    std::ptrdiff_t step;
};
struct OutColumn {
    double *p;
    std::ptrdiff_t step;
};

struct Batch {
    std::size_t rows;
    std::size_t n_in, n_out;
    const InColumn *in;    // n_in columns
    const OutColumn *out;  // n_out columns
    // The active word of row i is active[i * active_step]; null for the
    // exports that never read it.
    const std::int32_t *active;
    std::ptrdiff_t active_step;
    // Echo of row i to echo[i]; null: not kept.
    std::int32_t *echo;
    // Outputs that a call may leave unwritten (SOLAR_RADIATION with the
    // word 0) are set to NaN before the call, so they read NaN.
    bool prefill_nan;
};

// Calls f once per row, in row order: rows of b.in in, rows of b.out out.
// True when the loop knows that every row's selectors named a table entry
// of the export (a pipe kernel's answer, batch/rows.hpp); false when it does
// not know, or some row's did not.
using RowLoop = bool (*)(ExternalFunction *f, const Batch &b);

// The loop of the export with this ordinal (1 to 11), for its vector lengths.
RowLoop row_loop(int ordinal, std::size_t n_in, std::size_t n_out);

}  // namespace ext_tuq::python

#endif
