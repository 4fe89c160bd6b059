// Many rows per call: the seven stateless exports over columns of rows
// (batch/column.hpp), bit for bit what the export gives for each row on its
// own. Internal to the library (linked into libext_tuq.so but not
// exported); the Python extension links the core library and calls it.
//
// in[] and out[] hold one column per position of the export's input and
// output vectors. Every row is evaluated as an active call (the active word
// nonzero); an inactive call's fixed outputs are the caller's to write.
// Output columns must not overlap the inputs or each other.
//
// The rows run in lanes of the best level the processor has
// (simd/levels.hpp), or at the level asked for (tests, benchmarks;
// simd::resolve). The results do not depend on the level, with one
// reservation: where two NaN operands meet, the NaN passed on (its payload
// and sign) may be the other one; a NaN output is a quiet NaN wherever the
// export's is. BOREHOLE, SOLAR_RADIATION and TUQ_RADIATOR_CALC run their
// scalar code once per row at every level with the platform's elementary
// functions (EXT_TUQ_MATH=system), while with the library's own they run in
// lanes.
#ifndef EXT_TUQ_BATCH_BATCH_HPP
#define EXT_TUQ_BATCH_BATCH_HPP

#include <cstddef>
#include <span>
#include <string_view>

#include "batch/column.hpp"
#include "simd/dispatch.hpp"

namespace ext_tuq::batch {

// The kernels: X(id, export name, inputs, outputs).
#define EXT_TUQ_BATCH_KERNELS(X)                       \
    X(borehole, "BOREHOLE", 11, 4)                     \
    X(solar, "SOLAR_RADIATION", 3, 5)                  \
    X(radiator, "TUQ_RADIATOR_CALC", 5, 3)             \
    X(pair, "MPUK_", 5, 2)                             \
    X(twin, "MPUK", 5, 5)                              \
    X(transmitted, "TUQ_TRANSM_IRRAD_CALC", 9, 5)      \
    X(distribution, "TRANSMRAD_4WALLDISTRIB", 10, 5)

enum class Id : int {
#define EXT_TUQ_KERNEL_ID(id, name, n_in, n_out) id,
    EXT_TUQ_BATCH_KERNELS(EXT_TUQ_KERNEL_ID)
#undef EXT_TUQ_KERNEL_ID
};

// A kernel at one level; it returns that level. whole: the rows of the
// caller's whole call of which these are a part (for the choice of storing
// large outputs past the caches), at least rows.
using KernelFunction = simd::Path(const InColumn *in, std::size_t rows, const OutColumn *out,
                                  std::size_t whole) noexcept;

struct Kernel {
    const char *name;  // the export's name, e.g. "MPUK_"
    int inputs;        // columns in
    int outputs;       // columns out
    KernelFunction *const (*levels)[simd::kLevels];  // by level, in the list's order
    // The level Best asks for: the highest of the list, or a lower one where
    // the higher levels run the kernel no faster (docs/performance.md).
    simd::Path best;

    // The rows at the level that runs for `path` (Best: for `best`). Returns
    // the level whose code ran (tests read it: which level ran, not only
    // what it gave). whole: the rows of a larger call these rows are one
    // slice of, where the caller runs it a slice at a time (0: these rows
    // are the call); the results do not depend on it.
    simd::Path run(const InColumn *in, std::size_t rows, const OutColumn *out,
                   simd::Path path = simd::Path::Best, std::size_t whole = 0) const noexcept;
};

// The seven kernels, in the order of the list.
std::span<const Kernel> all() noexcept;

// The batch kernel of the export `name`, or null where it has none (the
// drawing exports).
const Kernel *find(std::string_view name) noexcept;

}  // namespace ext_tuq::batch

#endif
