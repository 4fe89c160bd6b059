// The batch kernels at every level of the list (simd/levels.hpp): each
// kernel of batch/kernels.hpp instantiated once per level, in a function
// carrying that level's target attributes, with a block of the level's
// width; the table is made from the list of kernels and the list of levels,
// and pick() chooses a kernel's entry.
#include "simd/lane_warnings.hpp"

#include "batch/batch.hpp"

#include "batch/kernels.hpp"

namespace ext_tuq::batch {

namespace {

// The lanes of kernel K's blocks at level L: the level's wide lanes for the
// pipe pair, which compares no doubles (its selectors are checked as 32-bit
// integers) and moves its rows by whole-register shuffles; the level's
// doubles for the others.
template <class L, Id K>
using BlockOf = simd::Lanes<K == Id::pair ? simd::kWideDoubles<L> : L::doubles>;

template <class V>
EXT_TUQ_LANES_INLINE void pair_rows(const InColumn *in, std::size_t rows,
                                    const OutColumn *out, std::size_t whole) noexcept {
    kernels::pipe_rows<V, kernels::PairTable>(in, rows, out, whole);
}
template <class V>
EXT_TUQ_LANES_INLINE void twin_rows(const InColumn *in, std::size_t rows,
                                    const OutColumn *out, std::size_t whole) noexcept {
    kernels::pipe_rows<V, kernels::TwinTable>(in, rows, out, whole);
}
using kernels::borehole_rows;
using kernels::distribution_rows;
using kernels::radiator_rows;
using kernels::solar_rows;
using kernels::transmitted_rows;

// Kernel K at level L: one function each, with L's attributes. The kernels
// that store past the caches (the pipes') take the size of the whole call.
template <class V, Id K>
EXT_TUQ_LANES_INLINE void rows_of(const InColumn *in, std::size_t rows, const OutColumn *out,
                                  std::size_t whole) noexcept {
#define EXT_TUQ_KERNEL_CASE(id, name, n_in, n_out)                      \
    if constexpr (K == Id::id) {                                        \
        if constexpr (requires { id##_rows<V>(in, rows, out, whole); }) \
            id##_rows<V>(in, rows, out, whole);                         \
        else                                                            \
            id##_rows<V>(in, rows, out);                                \
    }
    EXT_TUQ_BATCH_KERNELS(EXT_TUQ_KERNEL_CASE)
#undef EXT_TUQ_KERNEL_CASE
}
#define EXT_TUQ_LEVEL_ENTRY(L)                                                             \
    template <Id K>                                                                        \
    EXT_TUQ_TARGET_##L simd::Path run_##L(const InColumn *in, std::size_t rows,           \
                                          const OutColumn *out, std::size_t whole) noexcept { \
        rows_of<BlockOf<simd::level::L, K>, K>(in, rows, out, whole);                      \
        return simd::Path::L;                                                              \
    }
EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_ENTRY)
#undef EXT_TUQ_LEVEL_ENTRY

// The table: for each kernel, its function at each level.
template <Id K>
constexpr KernelFunction *kAtLevels[simd::kLevels] = {
#define EXT_TUQ_LEVEL_POINTER(L) run_##L<K>,
    EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_POINTER)
#undef EXT_TUQ_LEVEL_POINTER
};

// The level Best asks for, by kernel. BOREHOLE, TUQ_RADIATOR_CALC and
// SOLAR_RADIATION, whose lanes are mostly the elementary functions of
// math/lanes.hpp in blocks of four, run no faster at AVX-512 than at AVX2
// (docs/performance.md): Best keeps them at AVX2, whose bits are the same.
// A level asked for by name still runs as asked.
constexpr simd::Path best_level(Id k) noexcept {
#if defined(EXT_TUQ_X86_LANES)
    if (k == Id::borehole || k == Id::radiator || k == Id::solar) return simd::Path::Avx2;
#else
    (void)k;
#endif
    return simd::Path::Best;
}

constexpr Kernel kKernels[] = {
#define EXT_TUQ_KERNEL_ROW(id, name, n_in, n_out) \
    {name, n_in, n_out, &kAtLevels<Id::id>, best_level(Id::id)},
    EXT_TUQ_BATCH_KERNELS(EXT_TUQ_KERNEL_ROW)
#undef EXT_TUQ_KERNEL_ROW
};

}  // namespace

simd::Path Kernel::run(const InColumn *in, std::size_t rows, const OutColumn *out,
                       simd::Path path, std::size_t whole) const noexcept {
    return simd::pick(*levels, path == simd::Path::Best ? best : path)(
        in, rows, out, whole > rows ? whole : rows);
}

std::span<const Kernel> all() noexcept { return kKernels; }

const Kernel *find(std::string_view name) noexcept {
    for (const Kernel &k : kKernels) {
        if (name == k.name) return &k;
    }
    return nullptr;
}

}  // namespace ext_tuq::batch
