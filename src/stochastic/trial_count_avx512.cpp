// The AVX-512 lane kernel of the trial counts: 64 consecutive positions per
// pass in eight registers of eight 64-bit lanes, stepped together by
// 48271^64 (vpmuludq, one Mersenne fold, then the canonical residue as the
// unsigned minimum of s and s - M), packed by one permutation into four
// registers of sixteen 32-bit lanes for the stride images (rotation and
// complement as two shifts and one ternary logic operation), which are
// compared with the threshold into masks that add one in their lanes.
//
// Only this file's functions use AVX-512, through the target attribute; they
// are called only where simd::resolve chose AVX-512.
#include "stochastic/trial_count.hpp"

#include "simd/lane_warnings.hpp"

#include "stochastic/jump.hpp"

#if defined(EXT_TUQ_X86_LANES)
#include <immintrin.h>
#endif

namespace ext_tuq::stochastic::detail {

#if defined(EXT_TUQ_X86_LANES)

#define EXT_TUQ_AVX512 __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl")))

namespace {

constexpr std::uint32_t GROUP = 64;  // positions per pass
constexpr std::uint32_t GROUP_STEP = multiplier_power(GROUP);
// 48271^i for the starting lanes, each one multiplication from x.
constexpr const LeadingPowers<GROUP> &START = LEADING_POWERS<GROUP>;

// x a mod (2^31 - 1) in each 64-bit lane, x and a in the low halves. The
// first fold s = (p & M) + (p >> 31) is as in mul_mod, 1 <= s <= 2M - 3 and
// s != M; the canonical residue is then s for s < M and s - M for s > M,
// which is min(s, s - M) as unsigned 64-bit numbers (s - M wraps for s < M).
EXT_TUQ_AVX512 inline __m512i mul_mod8(__m512i x, __m512i a, __m512i m) noexcept {
    const __m512i p = _mm512_mul_epu32(x, a);
    const __m512i s = _mm512_add_epi64(_mm512_and_si512(p, m), _mm512_srli_epi64(p, 31));
    return _mm512_min_epu64(s, _mm512_sub_epi64(s, m));
}

// stride_step in each 32-bit lane: ~(rotl31(y, 3)) & M, the complement and
// the mask as one ternary logic operation on (y << 3, y >> 28, M):
// ~(a | b) & c: 1 only for a = 0, b = 0, c = 1, bit (a b c) = 001 of the
// truth table, 0x02.
EXT_TUQ_AVX512 inline __m512i stride_step16(__m512i y, __m512i m) noexcept {
    return _mm512_ternarylogic_epi32(_mm512_slli_epi32(y, STRIDE_ROTATION),
                                     _mm512_srli_epi32(y, 31 - STRIDE_ROTATION), m, 0x02);
}

// The sum of the 64 unsigned 32-bit lanes of four registers.
EXT_TUQ_AVX512 std::uint64_t lane_sum(__m512i a0, __m512i a1, __m512i a2, __m512i a3) noexcept {
    std::uint32_t part[64];
    _mm512_storeu_si512(part + 0, a0);
    _mm512_storeu_si512(part + 16, a1);
    _mm512_storeu_si512(part + 32, a2);
    _mm512_storeu_si512(part + 48, a3);
    std::uint64_t total = 0;
    for (std::uint32_t v : part) total += v;
    return total;
}

}  // namespace

EXT_TUQ_AVX512 std::uint64_t count_block_avx512(std::uint32_t x, std::uint32_t positions,
                                                std::uint32_t depth, std::uint32_t T) noexcept {
    if (positions < GROUP || depth == 0) return count_block_portable(x, positions, depth, T);

    const __m512i m64 = _mm512_set1_epi64(static_cast<long long>(MERSENNE));
    const __m512i m32 = _mm512_set1_epi32(static_cast<int>(MERSENNE));
    const __m512i step = _mm512_set1_epi64(GROUP_STEP);
    const __m512i one = _mm512_set1_epi32(1);
    // y <= T as T + 1 > y, signed: both below 2^31.
    const __m512i above = _mm512_set1_epi32(static_cast<int>(T + 1u));
    // The low halves of two registers of 64-bit lanes, as sixteen 32-bit lanes.
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                            28, 30);

    // Register j holds positions 8j .. 8j + 7 of a pass. Named registers,
    // not arrays, so that everything stays in the 32 zmm registers.
    __m512i w0, w1, w2, w3, w4, w5, w6, w7;
    {
        std::uint64_t start[GROUP];
        for (std::uint32_t i = 0; i < GROUP; ++i) start[i] = mul_mod(x, START.power[i]);
        w0 = _mm512_loadu_si512(start + 0), w1 = _mm512_loadu_si512(start + 8);
        w2 = _mm512_loadu_si512(start + 16), w3 = _mm512_loadu_si512(start + 24);
        w4 = _mm512_loadu_si512(start + 32), w5 = _mm512_loadu_si512(start + 40);
        w6 = _mm512_loadu_si512(start + 48), w7 = _mm512_loadu_si512(start + 56);
    }

    std::uint64_t total = 0;
    __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
    std::uint32_t pending = 0;  // the most any 32-bit lane of a0 .. a3 can hold
    std::uint32_t done = 0;
    while (positions - done >= GROUP) {
        if (pending > 0xFFFFFFFFu - depth) {
            total += lane_sum(a0, a1, a2, a3);
            a0 = a1 = a2 = a3 = _mm512_setzero_si512();
            pending = 0;
        }
        __m512i y0 = _mm512_permutex2var_epi32(w0, evens, w1);
        __m512i y1 = _mm512_permutex2var_epi32(w2, evens, w3);
        __m512i y2 = _mm512_permutex2var_epi32(w4, evens, w5);
        __m512i y3 = _mm512_permutex2var_epi32(w6, evens, w7);
        std::uint32_t k = 0;
        for (;;) {
            a0 = _mm512_mask_add_epi32(a0, _mm512_cmpgt_epi32_mask(above, y0), a0, one);
            a1 = _mm512_mask_add_epi32(a1, _mm512_cmpgt_epi32_mask(above, y1), a1, one);
            a2 = _mm512_mask_add_epi32(a2, _mm512_cmpgt_epi32_mask(above, y2), a2, one);
            a3 = _mm512_mask_add_epi32(a3, _mm512_cmpgt_epi32_mask(above, y3), a3, one);
            if (++k == depth) break;
            y0 = stride_step16(y0, m32);
            y1 = stride_step16(y1, m32);
            y2 = stride_step16(y2, m32);
            y3 = stride_step16(y3, m32);
        }
        w0 = mul_mod8(w0, step, m64), w1 = mul_mod8(w1, step, m64);
        w2 = mul_mod8(w2, step, m64), w3 = mul_mod8(w3, step, m64);
        w4 = mul_mod8(w4, step, m64), w5 = mul_mod8(w5, step, m64);
        w6 = mul_mod8(w6, step, m64), w7 = mul_mod8(w7, step, m64);
        pending += depth;
        done += GROUP;
    }
    total += lane_sum(a0, a1, a2, a3);
    // The first of the remaining positions is in the lowest lane.
    std::uint64_t first[8];
    _mm512_storeu_si512(first, w0);
    return total + count_block_portable(static_cast<std::uint32_t>(first[0]), positions - done,
                                        depth, T);
}

#undef EXT_TUQ_AVX512

#else

std::uint64_t count_block_avx512(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                                 std::uint32_t T) noexcept {
    return count_block_portable(x, positions, depth, T);
}

#endif

}  // namespace ext_tuq::stochastic::detail
