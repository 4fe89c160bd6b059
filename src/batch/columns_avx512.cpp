// The column kernels on eight lanes of AVX-512 (F, CD, BW, DQ, VL). Only this file's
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
#define EXT_TUQ_LEVEL [[gnu::flatten]] __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl")))
using V = simd::Vec<8>;

namespace {

#define EXT_TUQ_TARGET __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl")))

EXT_TUQ_TARGET inline V lanes_of(__m512d x) noexcept { return reinterpret_cast<V>(x); }
EXT_TUQ_TARGET inline __m512d pd(V x) noexcept { return reinterpret_cast<__m512d>(x); }

// The selectors of eight rows: frame::to_count's truncation (vcvttpd2dq,
// -2^31 for NaN and values that do not fit), the export's range checks
// (unsigned), the factors gathered from the call's table.
struct LaneSelectors {
    EXT_TUQ_TARGET static bool pair(const kernels::PairTable &t, const V &size_d,
                                    const V &series_d, V &Fs, V &Fm) noexcept {
        const __m256i size = _mm512_cvttpd_epi32(pd(size_d));
        const __m256i series0 =
            _mm256_sub_epi32(_mm512_cvttpd_epi32(pd(series_d)), _mm256_set1_epi32(1));
        const __mmask8 ok = _mm256_cmple_epu32_mask(size, _mm256_set1_epi32(16)) &
                            _mm256_cmple_epu32_mask(series0, _mm256_set1_epi32(3));
        if (ok != 0xFF) return false;
        static_assert(ground::kCacheRow == 32);
        const __m256i e2 = _mm256_slli_epi32(_mm256_or_si256(_mm256_slli_epi32(series0, 5), size), 1);
        Fs = lanes_of(_mm512_i32gather_pd(e2, &t.f[0][0], 8));
        Fm = lanes_of(_mm512_i32gather_pd(e2, &t.f[0][1], 8));
        return true;
    }
    EXT_TUQ_TARGET static bool twin(const kernels::TwinTable &t, const V &size_d,
                                    const V &series_d, V *f) noexcept {
        const __m256i size = _mm512_cvttpd_epi32(pd(size_d));
        const __m256i series0 =
            _mm256_sub_epi32(_mm512_cvttpd_epi32(pd(series_d)), _mm256_set1_epi32(3));
        const __mmask8 ok = _mm256_cmple_epu32_mask(size, _mm256_set1_epi32(16)) &
                            _mm256_cmple_epu32_mask(series0, _mm256_set1_epi32(1));
        if (ok != 0xFF) return false;
        const __m256i e = _mm256_or_si256(_mm256_slli_epi32(series0, 5), size);
        const __m512i fit = _mm512_srlv_epi64(_mm512_set1_epi64(static_cast<long long>(t.fits)),
                                              _mm512_cvtepi32_epi64(e));
        if (_mm512_test_epi64_mask(fit, _mm512_set1_epi64(1)) != 0xFF) return false;
        const __m256i e2 = _mm256_slli_epi32(e, 1), e4 = _mm256_slli_epi32(e, 2);
        f[0] = lanes_of(_mm512_i32gather_pd(e2, &t.inv_R[0][0], 8));
        f[1] = lanes_of(_mm512_i32gather_pd(e2, &t.inv_R[0][1], 8));
        for (int j = 0; j < 3; ++j) f[2 + j] = lanes_of(_mm512_i32gather_pd(e4, &t.S[0][j], 8));
        return true;
    }
};

}  // namespace
#else
#define EXT_TUQ_LEVEL
using V = double;
using LaneSelectors = RowSelectors;
#endif

EXT_TUQ_LEVEL bool pair_avx512(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    return pair_run<V, LaneSelectors>(in, rows, out);
}
EXT_TUQ_LEVEL bool twin_avx512(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    return twin_run<V, LaneSelectors>(in, rows, out);
}
EXT_TUQ_LEVEL void transmitted_avx512(const InColumn *in, std::size_t rows,
                                   const OutColumn *out) noexcept {
    transmitted_run<V>(in, rows, out);
}
EXT_TUQ_LEVEL void distribution_avx512(const InColumn *in, std::size_t rows,
                                    const OutColumn *out) noexcept {
    distribution_run<V>(in, rows, out);
}

}  // namespace ext_tuq::batch::columns
