// The batch entry points: the level chosen once per call, the portable
// level one row at a time through the same generic code as V = double.
#include "batch/rows.hpp"

#include "batch/kernels.hpp"
#include "batch/lanes.hpp"

namespace ext_tuq::batch {

namespace {

// The kernel of the level that runs for `path`.
template <class Kernel>
Kernel *pick(simd::Path path, Kernel *portable, Kernel *avx2, Kernel *avx512) noexcept {
    // The level is resolved here once, so a call's whole block runs in one kernel. All three
    // pointers must deduce the same Kernel, so a level's kernel cannot differ in signature from
    // the portable one.
    switch (simd::resolve(path)) {
    case simd::Path::Avx512: return avx512;
    case simd::Path::Avx2: return avx2;
    default: return portable;
    }
}

}  // namespace

bool mpuk_pair_rows(const double *inputs, std::size_t rows, double *outputs,
                    simd::Path path) noexcept {
    // Both lane kernels are defined in every build; without vector lanes they run this same
    // pair_rows<double>, so no level needs a guard here. The kernel's bool is passed on unchanged.
    return pick(path, kernels::pair_rows<double>, lanes::pair_avx2,
                lanes::pair_avx512)(inputs, rows, outputs);
}

bool mpuk_twin_rows(const double *inputs, std::size_t rows, double *outputs,
                    simd::Path path) noexcept {
    return pick(path, kernels::twin_rows<double>, lanes::twin_avx2,
                lanes::twin_avx512)(inputs, rows, outputs);
}

bool transmitted_rows(const double *inputs, std::size_t rows, double *outputs,
                      simd::Path path) noexcept {
    // The AVX2 and AVX-512 entries also run transmitted_rows<double>, one row at a time, so the
    // level changes at most the instructions used, not the row loop.
    pick(path, kernels::transmitted_rows<double>, lanes::transmitted_avx2,
         lanes::transmitted_avx512)(inputs, rows, outputs);
    // This kernel returns void, having no selectors to reject; the constant gives the function the
    // RowsFunction signature that kRowKernels stores.
    return true;
}

bool distribution_rows(const double *inputs, std::size_t rows, double *outputs,
                       simd::Path path) noexcept {
    pick(path, kernels::distribution_rows<double>, lanes::distribution_avx2,
         lanes::distribution_avx512)(inputs, rows, outputs);
    return true;
}

bool borehole_rows(const double *inputs, std::size_t rows, double *outputs,
                   simd::Path path) noexcept {
    // The AVX-512 kernel also works on four lanes, not eight, when vector lanes are built in.
    pick(path, kernels::borehole_rows, lanes::borehole_avx2, lanes::borehole_avx512)(inputs, rows,
                                                                                    outputs);
    return true;
}

bool solar_rows(const double *inputs, std::size_t rows, double *outputs,
                simd::Path path) noexcept {
    pick(path, kernels::solar_rows, lanes::solar_avx2, lanes::solar_avx512)(inputs, rows,
                                                                            outputs);
    return true;
}

bool radiator_rows(const double *inputs, std::size_t rows, double *outputs,
                   simd::Path path) noexcept {
    pick(path, kernels::radiator_rows, lanes::radiator_avx2, lanes::radiator_avx512)(inputs, rows,
                                                                                    outputs);
    return true;
}

namespace {

// The counts are row strides and must equal those the kernels step by: row 3 of MPUK starts at
// inputs + 15 and outputs + 15, but row 3 of MPUK_ at outputs + 6. Calls through run must pass a
// path, since a function pointer carries no default argument.
constexpr RowKernel kRowKernels[] = {
    {"BOREHOLE", kernels::BH_IN, kernels::BH_OUT, borehole_rows},
    {"SOLAR_RADIATION", kernels::SUN_IN, kernels::SUN_OUT, solar_rows},
    {"TUQ_RADIATOR_CALC", kernels::RAD_IN, kernels::RAD_OUT, radiator_rows},
    {"MPUK_", kernels::PIPE_IN, 2, mpuk_pair_rows},
    {"MPUK", kernels::PIPE_IN, 5, mpuk_twin_rows},
    {"TUQ_TRANSM_IRRAD_CALC", kernels::TR_IN, kernels::TR_OUT, transmitted_rows},
    {"TRANSMRAD_4WALLDISTRIB", kernels::DI_IN, kernels::DI_OUT, distribution_rows},
};

}  // namespace

const RowKernel *find_rows(std::string_view name) noexcept {
    for (const RowKernel &k : kRowKernels) {
        // The whole name is compared, case included, so "MPUK" passes over the earlier "MPUK_"
        // entry. The pointer returned refers to static storage and stays valid.
        if (name == k.name) return &k;
    }
    return nullptr;
}

}  // namespace ext_tuq::batch
