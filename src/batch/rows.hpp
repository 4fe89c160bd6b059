// Many rows per call: the stateless exports over a block of input rows,
// bit for bit what the export gives for each row on its own. Internal to the
// library (linked into libext_tuq.so but not exported); the Python
// extension links the core library and calls it.
//
// Rows are row-major as the exports' vectors: row r of the inputs is
// inputs[r * in .. r * in + in - 1], its outputs outputs[r * out ..], with
// `in` and `out` the export's vector lengths. Every row is evaluated as an
// active call (the active word nonzero); an inactive call's fixed outputs
// are the caller's to write. Input and output blocks must not overlap.
//
// The rows run in lanes of the best vector code the processor has (AVX-512,
// AVX2, else one row at a time), or at the level asked for (tests,
// benchmarks; simd::resolve). The results do not depend on the level, with
// one reservation: where two NaN operands meet, the NaN passed on (its
// payload and sign) may be the other one; a NaN output is a quiet NaN
// wherever the export's is.
// BOREHOLE, SOLAR_RADIATION and TUQ_RADIATOR_CALC run their scalar code once
// per row at every level with the platform's elementary functions
// (EXT_TUQ_MATH=system), while with the library's own they run in lanes.
#ifndef EXT_TUQ_BATCH_ROWS_HPP
#define EXT_TUQ_BATCH_ROWS_HPP

#include <cstddef>
#include <string_view>

#include "simd/dispatch.hpp"

namespace ext_tuq::batch {

// True when every row's selector pair named a table entry (for MPUK, of
// service pipes that fit their casing); false when some row's outputs are
// the NaN of a pair outside the tables. The exports without selectors
// return true.
using RowsFunction = bool(const double *inputs, std::size_t rows, double *outputs,
                          simd::Path path) noexcept;

bool mpuk_pair_rows(const double *inputs, std::size_t rows, double *outputs,
                    simd::Path path = simd::Path::Best) noexcept;
bool mpuk_twin_rows(const double *inputs, std::size_t rows, double *outputs,
                    simd::Path path = simd::Path::Best) noexcept;
bool transmitted_rows(const double *inputs, std::size_t rows, double *outputs,
                      simd::Path path = simd::Path::Best) noexcept;
bool distribution_rows(const double *inputs, std::size_t rows, double *outputs,
                       simd::Path path = simd::Path::Best) noexcept;
// In lanes with the library's own elementary functions, else one row at a
// time at every level.
bool borehole_rows(const double *inputs, std::size_t rows, double *outputs,
                   simd::Path path = simd::Path::Best) noexcept;
bool radiator_rows(const double *inputs, std::size_t rows, double *outputs,
                   simd::Path path = simd::Path::Best) noexcept;
// As borehole_rows; in lanes, a call keeps the day parts of the whole days
// its rows name and reuses a block's latitude part for the next block of
// the same latitudes (batch/kernels.hpp).
bool solar_rows(const double *inputs, std::size_t rows, double *outputs,
                simd::Path path = simd::Path::Best) noexcept;

// An export that has a batch path, by its export name.
struct RowKernel {
    const char *name;  // the export's name, e.g. "MPUK_"
    int inputs;        // doubles per input row
    int outputs;       // doubles per output row
    RowsFunction *run;
};

// The batch path of the export `name`, or null where it has none (the
// drawing exports).
const RowKernel *find_rows(std::string_view name) noexcept;

}  // namespace ext_tuq::batch

#endif
