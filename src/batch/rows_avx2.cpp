// The batch kernels on four lanes of AVX2. Only this file's functions use
// AVX2, through the target attribute; flatten inlines the generic code into
// them, so it is compiled for AVX2 here and nowhere else.
// The generic vectors cross no boundary compiled apart: every helper is
// inlined here, so the ABI of passing them by value (which GCC warns
// differs without the instruction set enabled) never applies.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "batch/kernels.hpp"
#include "batch/lanes.hpp"
#include "simd/dispatch.hpp"

namespace ext_tuq::batch::lanes {

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#define EXT_TUQ_LEVEL [[gnu::flatten]] __attribute__((target("avx2")))
using V = simd::Vec<4>;
#else
#define EXT_TUQ_LEVEL
using V = double;
#endif

// MPUK_, MPUK and TUQ_TRANSM_IRRAD_CALC one row at a time: moved lane by lane
// between rows and four lanes, their few operations per row came out slower
// than the plain row loop (bench/, batch rows). TUQ_TRANSM_IRRAD_CALC's row
// loop is the plain x86-64 one: built for AVX2, GCC 12 packs each row's
// facades through the stack in halves and stalls on store forwarding.
EXT_TUQ_LEVEL void pair_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::pair_rows<double>(in, rows, out);
}
EXT_TUQ_LEVEL void twin_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::twin_rows<double>(in, rows, out);
}
void transmitted_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::transmitted_rows<double>(in, rows, out);
}
EXT_TUQ_LEVEL void distribution_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::distribution_rows<V>(in, rows, out);
}

}  // namespace ext_tuq::batch::lanes
