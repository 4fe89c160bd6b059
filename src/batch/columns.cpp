// The column entry points: the level chosen once per call, the portable
// level one row at a time through the same generic code as V = double.
#include "batch/columns.hpp"

#include "batch/column_kernels.hpp"

namespace ext_tuq::batch {

namespace {

// Kernel is deduced from all three pointers, so the three levels must share exactly one function
// type; nothing runs here, the caller invokes the pointer it gets back.
template <class Kernel>
Kernel *pick(simd::Path path, Kernel *portable, Kernel *avx2, Kernel *avx512) noexcept {
    // The switch tests what resolve returns, not the path asked for; any value but the two lane
    // levels falls to portable.
    switch (simd::resolve(path)) {
    case simd::Path::Avx512: return avx512;
    case simd::Path::Avx2: return avx2;
    default: return portable;
    }
}

}  // namespace

bool mpuk_pair_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                       simd::Path path) noexcept {
    // In a build without vector lanes the AVX entry points are themselves instantiated on double,
    // so each choice stays callable.
    return pick(path, columns::pair_run<double>, columns::pair_avx2,
                columns::pair_avx512)(in, rows, out);
}

bool mpuk_twin_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                       simd::Path path) noexcept {
    return pick(path, columns::twin_run<double>, columns::twin_avx2,
                columns::twin_avx512)(in, rows, out);
}

bool transmitted_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                         simd::Path path) noexcept {
    pick(path, columns::transmitted_run<double>, columns::transmitted_avx2,
         columns::transmitted_avx512)(in, rows, out);
    // The window kernels return void, having no selectors to reject; the constant fits them to
    // ColumnsFunction for the table below.
    return true;
}

bool distribution_columns(const InColumn *in, std::size_t rows, const OutColumn *out,
                          simd::Path path) noexcept {
    pick(path, columns::distribution_run<double>, columns::distribution_avx2,
         columns::distribution_avx512)(in, rows, out);
    return true;
}

namespace {

// PIPE_IN is 5: two selectors, then three temperatures.
constexpr ColumnKernel kColumnKernels[] = {
    {"MPUK_", kernels::PIPE_IN, 2, mpuk_pair_columns},
    {"MPUK", kernels::PIPE_IN, 5, mpuk_twin_columns},
    {"TUQ_TRANSM_IRRAD_CALC", kernels::TR_IN, kernels::TR_OUT, transmitted_columns},
    {"TRANSMRAD_4WALLDISTRIB", kernels::DI_IN, kernels::DI_OUT, distribution_columns},
};

}  // namespace

// The whole name must match, case included, so "MPUK" passes over the "MPUK_" entry. The result
// points into a static table and stays valid; callers must not free it.
const ColumnKernel *find_columns(std::string_view name) noexcept {
    for (const ColumnKernel &k : kColumnKernels) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

}  // namespace ext_tuq::batch
