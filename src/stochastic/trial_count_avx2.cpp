// The AVX2 lane kernel of the trial counts: 32 consecutive positions per
// pass, stepped together by 48271^32 in 64-bit lanes (vpmuludq and two
// Mersenne folds, exact), then packed into 32-bit lanes for the stride images
// (rotations), which are compared with the threshold eight at a time.
//
// Only this file's functions use AVX2, through the target attribute; they are
// called only where simd::resolve chose AVX2.
#include "stochastic/trial_count.hpp"

#include "stochastic/jump.hpp"

#if defined(EXT_TUQ_X86_LANES)
#include <immintrin.h>
#endif

namespace ext_tuq::stochastic::detail {

#if defined(EXT_TUQ_X86_LANES)

namespace {

constexpr std::uint32_t GROUP = 32;  // positions per pass
constexpr std::uint32_t GROUP_STEP = multiplier_power(GROUP);
// 48271^i for the starting lanes, each one multiplication from x.
constexpr const LeadingPowers<GROUP> &START = LEADING_POWERS<GROUP>;

// x a mod (2^31 - 1) in each 64-bit lane, x and a in the low halves: the same
// two folds as mul_mod.
__attribute__((target("avx2"))) inline __m256i mul_mod4(__m256i x, __m256i a,
                                                        __m256i m) noexcept {
    const __m256i p = _mm256_mul_epu32(x, a);
    const __m256i s = _mm256_add_epi64(_mm256_and_si256(p, m), _mm256_srli_epi64(p, 31));
    return _mm256_add_epi64(_mm256_and_si256(s, m), _mm256_srli_epi64(s, 31));
}

// stride_step in each 32-bit lane.
__attribute__((target("avx2"))) inline __m256i stride_step8(__m256i y, __m256i m) noexcept {
    const __m256i rotated = _mm256_or_si256(_mm256_slli_epi32(y, STRIDE_ROTATION),
                                            _mm256_srli_epi32(y, 31 - STRIDE_ROTATION));
    return _mm256_andnot_si256(rotated, m);
}

// The sum of the 32 unsigned 32-bit lanes of four registers.
__attribute__((target("avx2"))) std::uint64_t lane_sum(__m256i a0, __m256i a1, __m256i a2,
                                                       __m256i a3) noexcept {
    alignas(32) std::uint32_t part[32];
    _mm256_store_si256(reinterpret_cast<__m256i *>(part) + 0, a0);
    _mm256_store_si256(reinterpret_cast<__m256i *>(part) + 1, a1);
    _mm256_store_si256(reinterpret_cast<__m256i *>(part) + 2, a2);
    _mm256_store_si256(reinterpret_cast<__m256i *>(part) + 3, a3);
    std::uint64_t total = 0;
    for (std::uint32_t v : part) total += v;
    return total;
}

}  // namespace

__attribute__((target("avx2"))) std::uint64_t count_block_avx2(std::uint32_t x,
                                                               std::uint32_t positions,
                                                               std::uint32_t depth,
                                                               std::uint32_t T) noexcept {
    if (positions < GROUP || depth == 0) return count_block_portable(x, positions, depth, T);

    const __m256i m64 = _mm256_set1_epi64x(static_cast<long long>(MERSENNE));
    const __m256i m32 = _mm256_set1_epi32(static_cast<int>(MERSENNE));
    const __m256i step = _mm256_set1_epi64x(GROUP_STEP);
    // y <= T as T + 1 > y, signed: both below 2^31.
    const __m256i above = _mm256_set1_epi32(static_cast<int>(T + 1u));

    // Eight registers of four 64-bit lanes hold positions 0 .. 31 of a pass,
    // register j positions 4j .. 4j + 3. Named registers, not arrays, so that
    // everything stays in the sixteen ymm registers.
    __m256i w0, w1, w2, w3, w4, w5, w6, w7;
    {
        alignas(32) std::uint64_t start[GROUP];
        for (std::uint32_t i = 0; i < GROUP; ++i) start[i] = mul_mod(x, START.power[i]);
        const auto *lanes = reinterpret_cast<const __m256i *>(start);
        w0 = _mm256_load_si256(lanes + 0), w1 = _mm256_load_si256(lanes + 1);
        w2 = _mm256_load_si256(lanes + 2), w3 = _mm256_load_si256(lanes + 3);
        w4 = _mm256_load_si256(lanes + 4), w5 = _mm256_load_si256(lanes + 5);
        w6 = _mm256_load_si256(lanes + 6), w7 = _mm256_load_si256(lanes + 7);
    }

    // Lambdas do not inherit the target attribute: the lane sums are
    // written out where they are needed.
    std::uint64_t total = 0;
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    std::uint32_t pending = 0;  // the most any 32-bit lane of a0 .. a3 can hold
    std::uint32_t done = 0;
    while (positions - done >= GROUP) {
        if (pending > 0xFFFFFFFFu - depth) {
            total += lane_sum(a0, a1, a2, a3);
            a0 = a1 = a2 = a3 = _mm256_setzero_si256();
            pending = 0;
        }
        // Pack pairs of 64-bit registers into eight 32-bit lanes (all values
        // are below 2^31, so the upper halves are zero).
        __m256i y0 = _mm256_or_si256(w0, _mm256_slli_epi64(w1, 32));
        __m256i y1 = _mm256_or_si256(w2, _mm256_slli_epi64(w3, 32));
        __m256i y2 = _mm256_or_si256(w4, _mm256_slli_epi64(w5, 32));
        __m256i y3 = _mm256_or_si256(w6, _mm256_slli_epi64(w7, 32));
        std::uint32_t k = 0;
        for (;;) {
            a0 = _mm256_sub_epi32(a0, _mm256_cmpgt_epi32(above, y0));
            a1 = _mm256_sub_epi32(a1, _mm256_cmpgt_epi32(above, y1));
            a2 = _mm256_sub_epi32(a2, _mm256_cmpgt_epi32(above, y2));
            a3 = _mm256_sub_epi32(a3, _mm256_cmpgt_epi32(above, y3));
            if (++k == depth) break;
            y0 = stride_step8(y0, m32);
            y1 = stride_step8(y1, m32);
            y2 = stride_step8(y2, m32);
            y3 = stride_step8(y3, m32);
        }
        w0 = mul_mod4(w0, step, m64), w1 = mul_mod4(w1, step, m64);
        w2 = mul_mod4(w2, step, m64), w3 = mul_mod4(w3, step, m64);
        w4 = mul_mod4(w4, step, m64), w5 = mul_mod4(w5, step, m64);
        w6 = mul_mod4(w6, step, m64), w7 = mul_mod4(w7, step, m64);
        pending += depth;
        done += GROUP;
    }
    total += lane_sum(a0, a1, a2, a3);
    // The first of the remaining positions is in the lowest lane.
    const auto next = static_cast<std::uint32_t>(_mm256_extract_epi64(w0, 0));
    return total + count_block_portable(next, positions - done, depth, T);
}

#else

std::uint64_t count_block_avx2(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                               std::uint32_t T) noexcept {
    return count_block_portable(x, positions, depth, T);
}

#endif

}  // namespace ext_tuq::stochastic::detail
