// The batch kernels of one level each (rows_avx2.cpp, rows_avx512.cpp),
// called by rows.cpp only where simd::resolve chose that level.
#ifndef EXT_TUQ_BATCH_LANES_HPP
#define EXT_TUQ_BATCH_LANES_HPP

#include <cstddef>

namespace ext_tuq::batch::lanes {

// Calls of MPUK_ and MPUK whose outputs take at least this many bytes stream
// them past the caches (AVX-512).
inline constexpr std::size_t kStreamBytes = std::size_t{4} << 20;

#define EXT_TUQ_ROWS_LEVEL(level)                                                              \
    bool pair_##level(const double *in, std::size_t rows, double *out) noexcept;              \
    bool twin_##level(const double *in, std::size_t rows, double *out) noexcept;              \
    void transmitted_##level(const double *in, std::size_t rows, double *out) noexcept;       \
    void distribution_##level(const double *in, std::size_t rows, double *out) noexcept;      \
    void borehole_##level(const double *in, std::size_t rows, double *out) noexcept;          \
    void solar_##level(const double *in, std::size_t rows, double *out) noexcept;             \
    void radiator_##level(const double *in, std::size_t rows, double *out) noexcept;
EXT_TUQ_ROWS_LEVEL(avx2)
EXT_TUQ_ROWS_LEVEL(avx512)
#undef EXT_TUQ_ROWS_LEVEL

}  // namespace ext_tuq::batch::lanes

#endif
