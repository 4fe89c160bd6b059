// The column kernels on four lanes of AVX2. Only this file's
// functions use the instruction set, through the target attribute; flatten
// inlines the generic code into them. Contiguous columns are plain vector
// loads and stores; broadcasts, one load and a broadcast.
// The generic vectors cross no boundary compiled apart (every helper is
// inlined), so the ABI GCC warns about (-Wpsabi) never applies.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "batch/column_kernels.hpp"
#include "simd/dispatch.hpp"

namespace ext_tuq::batch::columns {

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#define EXT_TUQ_LEVEL [[gnu::flatten]] __attribute__((target("avx2")))
using V = simd::Vec<4>;
#else
#define EXT_TUQ_LEVEL
using V = double;
#endif

EXT_TUQ_LEVEL void pair_avx2(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    pair_run<V>(in, rows, out);
}
EXT_TUQ_LEVEL void twin_avx2(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    twin_run<V>(in, rows, out);
}
EXT_TUQ_LEVEL void transmitted_avx2(const InColumn *in, std::size_t rows,
                                   const OutColumn *out) noexcept {
    transmitted_run<V>(in, rows, out);
}
EXT_TUQ_LEVEL void distribution_avx2(const InColumn *in, std::size_t rows,
                                    const OutColumn *out) noexcept {
    distribution_run<V>(in, rows, out);
}

}  // namespace ext_tuq::batch::columns
