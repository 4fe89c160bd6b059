// The loops that run one export over many rows: the export called once per
// row, or, for the seven stateless exports, their batch kernel
// (batch/batch.hpp) over the columns as they lie, with the same results.
#ifndef EXT_TUQ_PYTHON_ROW_LOOPS_HPP
#define EXT_TUQ_PYTHON_ROW_LOOPS_HPP

#include <cstddef>
#include <cstdint>

#include "batch/batch.hpp"
#include "batch/column.hpp"
#include "ext_tuq.h"

namespace ext_tuq::python {

using batch::InColumn;
using batch::OutColumn;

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
    // The rows of the whole call this batch is a slice of (0: this batch);
    // a kernel stores past the caches by that size.
    std::size_t whole = 0;

    // The rows [start, start + count) of this batch (count clipped to the
    // rows left), their columns in in[] and out[].
    Batch slice(std::size_t start, std::size_t count, InColumn *in, OutColumn *out) const;
};

// How one export runs over rows: its batch kernel where it has one of its
// vector lengths, else one call per row.
struct RowLoop {
    ExternalFunction *f;
    const batch::Kernel *kernel;  // null: one call per row
    void (*per_row)(ExternalFunction *f, const Batch &b);

    // Every row of b, in row order.
    void operator()(const Batch &b) const;
};

RowLoop row_loop(ExternalFunction *f, const char *name, std::size_t n_in, std::size_t n_out);

}  // namespace ext_tuq::python

#endif
