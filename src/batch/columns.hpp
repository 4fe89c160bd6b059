// Many rows per call with the inputs and outputs as columns: MPUK_, MPUK,
// TUQ_TRANSM_IRRAD_CALC and TRANSMRAD_4WALLDISTRIB, bit for bit what the
// export gives for each row on its own (as batch/rows.hpp, whose reservation
// on NaN payloads holds here too). Internal to the library.
//
// Input k of row r is in[k].p[r * in[k].step], output k of row r is
// out[k].p[r * out[k].step], with in[] and out[] as long as the export's
// input and output vectors. A step of 1 is a contiguous column, loaded into
// lanes as it lies; a step of 0 is one value for every row (a broadcast);
// any other step is read lane by lane. Steps may be negative. Every row is
// evaluated as an active call. Output columns must not overlap the inputs
// or each other.
#ifndef EXT_TUQ_BATCH_COLUMNS_HPP
#define EXT_TUQ_BATCH_COLUMNS_HPP

#include <cstddef>
#include <string_view>

#include "simd/dispatch.hpp"

namespace ext_tuq::batch {

struct InColumn {
    const double *p;
    std::ptrdiff_t step;  // in doubles
};
struct OutColumn {
    double *p;
    std::ptrdiff_t step;  // in doubles
};

// True when every row's selector pair named a table entry, as the row
// kernels answer (batch/rows.hpp); the window exports return true.
using ColumnsFunction = bool(const InColumn *in, std::size_t rows, const OutColumn *out,
                             simd::Path path) noexcept;

bool mpuk_pair_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                       simd::Path path = simd::Path::Best) noexcept;
bool mpuk_twin_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                       simd::Path path = simd::Path::Best) noexcept;
bool transmitted_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                         simd::Path path = simd::Path::Best) noexcept;
bool distribution_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                          simd::Path path = simd::Path::Best) noexcept;

struct ColumnKernel {
    const char *name;  // the export's name
    int inputs;        // columns in
    int outputs;       // columns out
    ColumnsFunction *run;
};

// The column kernel of the export `name`, or null where it has none.
const ColumnKernel *find_columns(std::string_view name) noexcept;

}  // namespace ext_tuq::batch

#endif
