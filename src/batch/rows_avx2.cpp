// The batch kernels on four lanes of AVX2. Only this file's functions use
// AVX2, through the target attribute; flatten inlines the generic code into
// them, so it is compiled for AVX2 here and nowhere else.
#include "simd/lane_warnings.hpp"

#include "batch/kernels.hpp"
#include "batch/lanes.hpp"
#include "simd/dispatch.hpp"

#include <cstddef>
#include <cstdint>

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#include <immintrin.h>
#endif

namespace ext_tuq::batch::lanes {

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#define EXT_TUQ_TARGET __attribute__((target("avx2")))
#define EXT_TUQ_LEVEL [[gnu::flatten]] EXT_TUQ_TARGET
using V = simd::Vec<4>;

namespace {

EXT_TUQ_TARGET inline V lanes_of(__m256d x) noexcept { return reinterpret_cast<V>(x); }
EXT_TUQ_TARGET inline __m256d pd(V x) noexcept { return reinterpret_cast<__m256d>(x); }

// The five columns of four pipe rows: columns 0 .. 3 by a 4 x 4
// transposition of the rows' first four doubles, column 4 by two loads and
// a join.
struct PipeRows {
    __m256d size, series, T1, T2, Tg;
};
EXT_TUQ_TARGET inline PipeRows pipe_rows(const double *in) noexcept {
    const __m256d r0 = _mm256_loadu_pd(in), r1 = _mm256_loadu_pd(in + 5);
    const __m256d r2 = _mm256_loadu_pd(in + 10), r3 = _mm256_loadu_pd(in + 15);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    return {_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
            _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31),
            _mm256_set_m128d(_mm_loadh_pd(_mm_load_sd(in + 14), in + 19),
                             _mm_loadh_pd(_mm_load_sd(in + 4), in + 9))};
}

// frame::to_count's truncation of both selectors (-2^31 for NaN and values
// that do not fit), then size <= 16 and series - first <= span, unsigned
// (x <= c exactly when max(x, c) == c): true with the four rows' factor
// table entries (series - first) * 32 + size in `entry`, false when a row is
// outside the table.
EXT_TUQ_TARGET inline bool table_entries(const PipeRows &r, int first, int span,
                                         std::int32_t entry[4]) noexcept {
    const __m128i size = _mm256_cvttpd_epi32(r.size);
    const __m128i series0 =
        _mm_sub_epi32(_mm256_cvttpd_epi32(r.series), _mm_set1_epi32(first));
    const __m128i valid = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_max_epu32(size, _mm_set1_epi32(16)), _mm_set1_epi32(16)),
        _mm_cmpeq_epi32(_mm_max_epu32(series0, _mm_set1_epi32(span)), _mm_set1_epi32(span)));
    if (_mm_movemask_ps(_mm_castsi128_ps(valid)) != 0xF) return false;
    static_assert(ground::kCacheRow == 32);
    _mm_store_si128(reinterpret_cast<__m128i *>(entry),
                    _mm_or_si128(_mm_slli_epi32(series0, 5), size));
    return true;
}

// MPUK_ four rows a block: selectors checked in lanes, factors from the
// call's private table (PairTable) as (Fs, Fm) pairs, then split.
EXT_TUQ_TARGET bool pair_block(const kernels::PairTable &t, const double *in,
                               double *out) noexcept {
    const PipeRows r = pipe_rows(in);
    alignas(16) std::int32_t entry[4];
    if (!table_entries(r, 1, 3, entry)) return kernels::pair_block<V>(in, out);
    // [Fs0 Fm0 Fs1 Fm1], [Fs2 Fm2 Fs3 Fm3]; unpacking gives lanes 0 2 1 3.
    const __m256d a = _mm256_set_m128d(_mm_load_pd(t.f[entry[1]]), _mm_load_pd(t.f[entry[0]]));
    const __m256d b = _mm256_set_m128d(_mm_load_pd(t.f[entry[3]]), _mm_load_pd(t.f[entry[2]]));
    const V Fs = lanes_of(_mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8));
    const V Fm = lanes_of(_mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8));
    V q1, q2;
    ground::pair_loss_of(Fs, Fm, lanes_of(r.T1), lanes_of(r.T2), lanes_of(r.Tg), q1, q2);
    // Rows (q1, q2): [q1_0 q2_0 q1_2 q2_2] and [q1_1 q2_1 q1_3 q2_3], joined by halves.
    const __m256d lo = _mm256_unpacklo_pd(pd(q1), pd(q2));
    const __m256d hi = _mm256_unpackhi_pd(pd(q1), pd(q2));
    _mm256_storeu_pd(out, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    return true;
}

// MPUK four rows a block, as MPUK_ for the inputs and the selectors; the
// twin factors from the call's private table (TwinTable). Row i is written
// as its (q1, q2) pair and then its (Sg, Sp, Sc, -) as four doubles, whose
// last lands on row i + 1's q1 before that row's pair is stored over it;
// the last row's Sc goes alone.
EXT_TUQ_TARGET bool twin_block(const kernels::TwinTable &t, const double *in,
                               double *out) noexcept {
    const PipeRows r = pipe_rows(in);
    alignas(16) std::int32_t entry[4];
    if (!table_entries(r, 3, 1, entry)) return kernels::twin_block<V>(in, out);
    for (int i = 0; i < 4; ++i) {
        if (((t.fits >> entry[i]) & 1u) == 0) return kernels::twin_block<V>(in, out);
    }
    const __m256d a =
        _mm256_set_m128d(_mm_load_pd(t.inv_R[entry[1]]), _mm_load_pd(t.inv_R[entry[0]]));
    const __m256d b =
        _mm256_set_m128d(_mm_load_pd(t.inv_R[entry[3]]), _mm_load_pd(t.inv_R[entry[2]]));
    const V inv_Rs = lanes_of(_mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8));
    const V inv_Ra = lanes_of(_mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8));
    V q1, q2;
    ground::twin_loss_of(inv_Rs, inv_Ra, lanes_of(r.T1), lanes_of(r.T2), lanes_of(r.Tg), q1, q2);
    const __m256d lo = _mm256_unpacklo_pd(pd(q1), pd(q2));  // rows 0, 2
    const __m256d hi = _mm256_unpackhi_pd(pd(q1), pd(q2));  // rows 1, 3
    _mm_storeu_pd(out + 0, _mm256_castpd256_pd128(lo));
    _mm256_storeu_pd(out + 2, _mm256_load_pd(t.S[entry[0]]));
    _mm_storeu_pd(out + 5, _mm256_castpd256_pd128(hi));
    _mm256_storeu_pd(out + 7, _mm256_load_pd(t.S[entry[1]]));
    _mm_storeu_pd(out + 10, _mm256_extractf128_pd(lo, 1));
    _mm256_storeu_pd(out + 12, _mm256_load_pd(t.S[entry[2]]));
    _mm_storeu_pd(out + 15, _mm256_extractf128_pd(hi, 1));
    _mm_storeu_pd(out + 17, _mm_load_pd(t.S[entry[3]]));
    _mm_store_sd(out + 19, _mm_load_sd(t.S[entry[3]] + 2));
    return true;
}

// MPUK_'s blocks of four rows, each asking for its input lines 256 rows
// ahead as the AVX-512 kernels do (rows_avx512.cpp), then the last rows.
// Not MPUK's: with its overlapping stores the prefetch made it slower.
template <int OUT, class Block>
EXT_TUQ_TARGET inline bool prefetched_rows(const double *in, std::size_t rows, double *out,
                                     Block block) noexcept {
    constexpr std::uintptr_t kAhead = 256 * kernels::PIPE_IN * sizeof(double);
    const std::size_t blocks = rows / 4 * 4;
    bool all = true;
    for (std::size_t r = 0; r < blocks; r += 4) {
        // Four rows are 160 bytes: three lines from the first.
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(in + r * kernels::PIPE_IN) + kAhead;
        for (std::uintptr_t line = 0; line < 3 * 64; line += 64)
            _mm_prefetch(reinterpret_cast<const char *>(ahead + line), _MM_HINT_T0);
        all = block(in + r * kernels::PIPE_IN, out + r * OUT) & all;
    }
    return kernels::run_blocks<V, kernels::PIPE_IN, OUT>(in + blocks * kernels::PIPE_IN,
                                                         rows - blocks, out + blocks * OUT, block) &
           all;
}

}  // namespace

EXT_TUQ_LEVEL bool twin_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::TwinTable t;
    kernels::fill_table(t);
    return kernels::run_blocks<V, kernels::PIPE_IN, 5>(
        in, rows, out,
        [&t](const double *i, double *o) EXT_TUQ_TARGET { return twin_block(t, i, o); });
}

EXT_TUQ_LEVEL bool pair_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::PairTable t;
    kernels::fill_table(t);
    return prefetched_rows<2>(
        in, rows, out,
        [&t](const double *i, double *o) EXT_TUQ_TARGET { return pair_block(t, i, o); });
}

#else
#define EXT_TUQ_LEVEL
using V = double;

bool pair_avx2(const double *in, std::size_t rows, double *out) noexcept {
    return kernels::pair_rows<double>(in, rows, out);
}
bool twin_avx2(const double *in, std::size_t rows, double *out) noexcept {
    return kernels::twin_rows<double>(in, rows, out);
}
#endif

// TUQ_TRANSM_IRRAD_CALC one row at a time, plain x86-64: moved lane by lane
// between rows and four lanes, its nine operations per row came out slower
// than the row loop (bench/, batch rows), and built for AVX2, GCC 12 packs
// each row's facades through the stack in halves and stalls on store
// forwarding.
void transmitted_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::transmitted_rows<double>(in, rows, out);
}
EXT_TUQ_LEVEL void distribution_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::distribution_rows<V>(in, rows, out);
}

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
EXT_TUQ_LEVEL void borehole_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::borehole_lane_rows<V>(in, rows, out);
}

EXT_TUQ_LEVEL void solar_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::solar_lane_rows<V>(in, rows, out);
}

EXT_TUQ_LEVEL void radiator_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::radiator_lane_rows<V>(in, rows, out);
}
#else
void borehole_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::borehole_rows(in, rows, out);
}
void solar_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::solar_rows(in, rows, out);
}
void radiator_avx2(const double *in, std::size_t rows, double *out) noexcept {
    kernels::radiator_rows(in, rows, out);
}
#endif

}  // namespace ext_tuq::batch::lanes
