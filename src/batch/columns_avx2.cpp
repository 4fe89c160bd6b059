// The column kernels on four lanes of AVX2. Only this file's
// functions use the instruction set, through the target attribute; flatten
// inlines the generic code into them. Contiguous columns are plain vector
// loads and stores; broadcasts, one load and a broadcast; the pipes'
// selectors are converted and checked in lanes and their factors gathered.
#include "simd/lane_warnings.hpp"

#include "batch/column_kernels.hpp"
#include "simd/dispatch.hpp"

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#include <immintrin.h>
#endif

namespace ext_tuq::batch::columns {

#if defined(EXT_TUQ_X86_LANES) && defined(EXT_TUQ_VECTOR_LANES)
#define EXT_TUQ_LEVEL [[gnu::flatten]] __attribute__((target("avx2")))
using V = simd::Vec<4>;

namespace {

#define EXT_TUQ_TARGET __attribute__((target("avx2")))

EXT_TUQ_TARGET inline V lanes_of(__m256d x) noexcept { return reinterpret_cast<V>(x); }
EXT_TUQ_TARGET inline __m256d pd(V x) noexcept { return reinterpret_cast<__m256d>(x); }

// x <= c for every lane, unsigned (x <= c exactly when max(x, c) == c).
EXT_TUQ_TARGET inline bool all_at_most(__m128i x, int c) noexcept {
    const __m128i k = _mm_set1_epi32(c);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_max_epu32(x, k), k))) == 0xF;
}

// The selectors of four rows: frame::to_count's truncation (cvttpd2dq,
// -2^31 for NaN and values that do not fit), the export's range checks,
// the factors gathered from the call's table.
struct LaneSelectors {
    EXT_TUQ_TARGET static bool pair(const kernels::PairTable &t, const V &size_d,
                                    const V &series_d, V &Fs, V &Fm) noexcept {
        const __m128i size = _mm256_cvttpd_epi32(pd(size_d));
        const __m128i series0 = _mm_sub_epi32(_mm256_cvttpd_epi32(pd(series_d)), _mm_set1_epi32(1));
        if (!(all_at_most(size, 16) && all_at_most(series0, 3))) return false;
        static_assert(ground::kCacheRow == 32);
        const __m128i e2 = _mm_slli_epi32(_mm_or_si128(_mm_slli_epi32(series0, 5), size), 1);
        Fs = lanes_of(_mm256_i32gather_pd(&t.f[0][0], e2, 8));
        Fm = lanes_of(_mm256_i32gather_pd(&t.f[0][1], e2, 8));
        return true;
    }
    EXT_TUQ_TARGET static bool twin(const kernels::TwinTable &t, const V &size_d,
                                    const V &series_d, V *f) noexcept {
        const __m128i size = _mm256_cvttpd_epi32(pd(size_d));
        const __m128i series0 = _mm_sub_epi32(_mm256_cvttpd_epi32(pd(series_d)), _mm_set1_epi32(3));
        if (!(all_at_most(size, 16) && all_at_most(series0, 1))) return false;
        const __m128i e = _mm_or_si128(_mm_slli_epi32(series0, 5), size);
        const __m256i fit = _mm256_and_si256(
            _mm256_srlv_epi64(_mm256_set1_epi64x(static_cast<long long>(t.fits)),
                              _mm256_cvtepi32_epi64(e)),
            _mm256_set1_epi64x(1));
        if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(fit, _mm256_set1_epi64x(1)))) != 0xF)
            return false;
        const __m128i e2 = _mm_slli_epi32(e, 1), e4 = _mm_slli_epi32(e, 2);
        f[0] = lanes_of(_mm256_i32gather_pd(&t.inv_R[0][0], e2, 8));
        f[1] = lanes_of(_mm256_i32gather_pd(&t.inv_R[0][1], e2, 8));
        for (int j = 0; j < 3; ++j) f[2 + j] = lanes_of(_mm256_i32gather_pd(&t.S[0][j], e4, 8));
        return true;
    }
};

}  // namespace
#else
#define EXT_TUQ_LEVEL
using V = double;
using LaneSelectors = RowSelectors;
#endif

EXT_TUQ_LEVEL bool pair_avx2(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    return pair_run<V, LaneSelectors>(in, rows, out);
}
EXT_TUQ_LEVEL bool twin_avx2(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    return twin_run<V, LaneSelectors>(in, rows, out);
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
