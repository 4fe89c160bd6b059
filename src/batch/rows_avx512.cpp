// The batch kernels on eight lanes of AVX-512 (F, CD, BW, DQ, VL). Only this
// file's functions use AVX-512, through the target attribute; flatten inlines
// the generic code into them, so it is compiled for AVX-512 here and nowhere
// else.
//
// A block's rows come in by eight-double loads and permutations into columns
// and go out the same way. MPUK_ and MPUK convert and check the eight
// selector pairs in lanes; a block whose pairs are all in the tables (and,
// for MPUK, all fit their casing) takes its factors from a private copy of
// the factor table made at the start of the call (MPUK's 1/Rs and 1/Ra
// held in registers and taken by permutations). Any other block takes the
// generic path row by row (invalid selectors, pipes that do not fit).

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

#define EXT_TUQ_TARGET __attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl")))
#define EXT_TUQ_LEVEL [[gnu::flatten]] EXT_TUQ_TARGET

namespace {

using V = simd::Vec<8>;

// ---- Eight rows in, eight rows out ------------------------------------------
//
// A block's N-double rows are 8 N consecutive doubles, N registers R_j of
// eight. Column k's lane i is element i N + k, lane (i N + k) % 8 of register
// (i N + k) / 8: one masked permutation per register the column touches.
// Out, the other way round: lane l of output register j is column
// (8 j + l) % N, lane (8 j + l) / N. All indices and masks are constants.

template <int N, int K, int J>
constexpr unsigned in_mask() {
    unsigned m = 0;
    for (int i = 0; i < 8; ++i) m |= ((i * N + K) / 8 == J) ? 1u << i : 0u;
    return m;
}
template <int N, int K>
EXT_TUQ_TARGET inline __m512i in_index() noexcept {
    return _mm512_setr_epi64((0 * N + K) % 8, (1 * N + K) % 8, (2 * N + K) % 8, (3 * N + K) % 8,
                             (4 * N + K) % 8, (5 * N + K) % 8, (6 * N + K) % 8, (7 * N + K) % 8);
}
template <int N, int K, int J = 0>
EXT_TUQ_TARGET inline __m512d column_of(const __m512d *R, __m512d col) noexcept {
    if constexpr (J == N) {
        return col;
    } else {
        constexpr unsigned m = in_mask<N, K, J>();
        if constexpr (m != 0) {
            col = _mm512_mask_permutexvar_pd(col, static_cast<__mmask8>(m), in_index<N, K>(), R[J]);
        }
        return column_of<N, K, J + 1>(R, col);
    }
}

template <int N, int J, int K>
constexpr unsigned out_mask() {
    unsigned m = 0;
    for (int l = 0; l < 8; ++l) m |= ((8 * J + l) % N == K) ? 1u << l : 0u;
    return m;
}
template <int N, int J>
EXT_TUQ_TARGET inline __m512i out_index() noexcept {
    return _mm512_setr_epi64((8 * J + 0) / N, (8 * J + 1) / N, (8 * J + 2) / N, (8 * J + 3) / N,
                             (8 * J + 4) / N, (8 * J + 5) / N, (8 * J + 6) / N, (8 * J + 7) / N);
}
template <int N, int J, int K = 0>
EXT_TUQ_TARGET inline __m512d register_of(const __m512d *C, __m512d reg) noexcept {
    if constexpr (K == N) {
        return reg;
    } else {
        constexpr unsigned m = out_mask<N, J, K>();
        if constexpr (m != 0) {
            reg = _mm512_mask_permutexvar_pd(reg, static_cast<__mmask8>(m), out_index<N, J>(), C[K]);
        }
        return register_of<N, J, K + 1>(C, reg);
    }
}

// The columns of eight rows of N doubles.
template <int N>
struct Block {
    __m512d c[N];
};
template <int N, int K = 0>
EXT_TUQ_TARGET inline void columns_from(const __m512d *R, Block<N> &b) noexcept {
    if constexpr (K < N) {
        b.c[K] = column_of<N, K>(R, _mm512_setzero_pd());
        columns_from<N, K + 1>(R, b);
    }
}
template <int N>
EXT_TUQ_TARGET inline Block<N> load_block(const double *rows) noexcept {
    __m512d R[N];
    for (int j = 0; j < N; ++j) R[j] = _mm512_loadu_pd(rows + 8 * j);
    Block<N> b;
    columns_from<N>(R, b);
    return b;
}
template <int N, int J = 0>
EXT_TUQ_TARGET inline void store_block(const Block<N> &b, double *rows) noexcept {
    if constexpr (J < N) {
        _mm512_storeu_pd(rows + 8 * J, register_of<N, J>(b.c, _mm512_setzero_pd()));
        store_block<N, J + 1>(b, rows);
    }
}

// Eight rows of five (MPUK_, MPUK) with fewer permutations: the rows in
// pairs, 10 doubles from 10 p, each pair loaded twice, eight doubles from
// 10 p and from 10 p + 2. Columns 0 .. 2 of rows 2 p and 2 p + 1 lie in the
// first, columns 3 and 4 in the second; one two-register permutation per
// column for rows 0 .. 3 and one for rows 4 .. 7 (the same index), then a
// blend. The lanes hold rows 0 4 1 5 2 6 3 7, so that the (q1, q2) pairs of
// rows 0 .. 3 and of rows 4 .. 7 come out of the in-lane unpacking of q1 and
// q2 (no permutation).
constexpr int kRowOfLane[8] = {0, 4, 1, 5, 2, 6, 3, 7};
constexpr int lane_of_row(int r) { return r < 4 ? 2 * r : 2 * (r - 4) + 1; }
constexpr int pair_window(int K) { return K < 3 ? 0 : 1; }
template <int K>
constexpr long long pair_offset(int l) {
    const int q = kRowOfLane[l] % 4;
    return (q / 2) * 8 + 5 * (q % 2) + K - 2 * pair_window(K);
}
template <int K>
EXT_TUQ_TARGET inline __m512i pair_index() noexcept {
    return _mm512_setr_epi64(pair_offset<K>(0), pair_offset<K>(1), pair_offset<K>(2),
                             pair_offset<K>(3), pair_offset<K>(4), pair_offset<K>(5),
                             pair_offset<K>(6), pair_offset<K>(7));
}
template <int K = 0>
EXT_TUQ_TARGET inline void five_columns(const __m512d (&w)[2][4], Block<5> &b) noexcept {
    if constexpr (K < 5) {
        const __m512i idx = pair_index<K>();
        const __m512d(&v)[4] = w[pair_window(K)];
        const __m512d t0 = _mm512_permutex2var_pd(v[0], idx, v[1]);
        const __m512d t1 = _mm512_permutex2var_pd(v[2], idx, v[3]);
        b.c[K] = _mm512_mask_blend_pd(0xAA, t0, t1);
        five_columns<K + 1>(w, b);
    }
}
template <>
EXT_TUQ_TARGET inline Block<5> load_block<5>(const double *rows) noexcept {
    const __m512d w[2][4] = {{_mm512_loadu_pd(rows + 0), _mm512_loadu_pd(rows + 10),
                              _mm512_loadu_pd(rows + 20), _mm512_loadu_pd(rows + 30)},
                             {_mm512_loadu_pd(rows + 2), _mm512_loadu_pd(rows + 12),
                              _mm512_loadu_pd(rows + 22), _mm512_loadu_pd(rows + 32)}};
    Block<5> b;
    five_columns(w, b);
    return b;
}

EXT_TUQ_TARGET inline V lanes_of(__m512d x) noexcept { return reinterpret_cast<V>(x); }
EXT_TUQ_TARGET inline __m512d pd(V x) noexcept { return reinterpret_cast<__m512d>(x); }

// The eight selector pairs of a block in 32-bit lanes, truncated as
// frame::to_count does (vcvttpd2dq gives -2^31 for NaN and every value whose
// truncation does not fit, as cvttsd2si does).
struct Selectors {
    __m256i size, series;
};
EXT_TUQ_TARGET inline Selectors selectors(const Block<kernels::PIPE_IN> &b) noexcept {
    return {_mm512_cvttpd_epi32(b.c[kernels::PIPE_SIZE]),
            _mm512_cvttpd_epi32(b.c[kernels::PIPE_SERIES])};
}

// The eight 32-bit lanes of v, moved out two at a time (four 64-bit moves
// instead of eight lane extractions).
EXT_TUQ_TARGET inline void lanes32(__m256i v, std::uint32_t (&x)[8]) noexcept {
    const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
    const std::uint64_t w[4] = {static_cast<std::uint64_t>(_mm_cvtsi128_si64(lo)),
                                static_cast<std::uint64_t>(_mm_extract_epi64(lo, 1)),
                                static_cast<std::uint64_t>(_mm_cvtsi128_si64(hi)),
                                static_cast<std::uint64_t>(_mm_extract_epi64(hi, 1))};
    for (int i = 0; i < 4; ++i) {
        x[2 * i] = static_cast<std::uint32_t>(w[i]);
        x[2 * i + 1] = static_cast<std::uint32_t>(w[i] >> 32);
    }
}

using kernels::PairTable;
using kernels::fill_table;

// A block's outputs are written by put: a plain store, or with Stream a
// non-temporal one (the block's outputs then start on a 64-byte line).
template <bool Stream>
EXT_TUQ_TARGET inline void put(double *out, __m512d v) noexcept {
    if constexpr (Stream) {
        _mm512_stream_pd(out, v);
    } else {
        _mm512_storeu_pd(out, v);
    }
}

template <bool Stream>
EXT_TUQ_TARGET bool pair_block(const PairTable &t, const double *in, double *out) noexcept {
    const Block<kernels::PIPE_IN> rows = load_block<kernels::PIPE_IN>(in);
    const Selectors s = selectors(rows);
    // pair_selectors_valid: size <= 16 and series - 1 <= 3, unsigned.
    const __m256i series0 = _mm256_sub_epi32(s.series, _mm256_set1_epi32(1));
    const __mmask8 valid = _mm256_cmple_epu32_mask(s.size, _mm256_set1_epi32(16)) &
                           _mm256_cmple_epu32_mask(series0, _mm256_set1_epi32(3));
    if (valid != 0xFF) return kernels::pair_block<V>(in, out);
    // pair_cache_index: (series - 1) * kCacheRow | size.
    static_assert(ground::kCacheRow == 32);
    // Byte offsets of the entries (16 bytes each), ready for addressing.
    std::uint32_t at[8];
    lanes32(_mm256_slli_epi32(_mm256_or_si256(_mm256_slli_epi32(series0, 5), s.size), 4), at);
    const char *f = reinterpret_cast<const char *>(t.f);
    // Lane i's (Fs, Fm): lanes 0 2 4 6 in lo and 1 3 5 7 in hi, so that the
    // in-lane unpacking gives the two columns.
    const auto pair = [f, &at](int i) EXT_TUQ_TARGET {
        return _mm_load_pd(reinterpret_cast<const double *>(f + at[i]));
    };
    const auto four = [&pair](int i) EXT_TUQ_TARGET {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(i)), pair(i + 2), 1);
    };
    const __m512d lo = _mm512_insertf64x4(_mm512_castpd256_pd512(four(0)), four(4), 1);
    const __m512d hi = _mm512_insertf64x4(_mm512_castpd256_pd512(four(1)), four(5), 1);
    const V Fs = lanes_of(_mm512_unpacklo_pd(lo, hi));
    const V Fm = lanes_of(_mm512_unpackhi_pd(lo, hi));
    V q1, q2;
    ground::pair_loss_of(Fs, Fm, lanes_of(rows.c[kernels::PIPE_T1]),
                         lanes_of(rows.c[kernels::PIPE_T2]), lanes_of(rows.c[kernels::PIPE_TG]), q1,
                         q2);
    const __m512d a = pd(q1), b = pd(q2);
    // Rows (q1, q2) of rows 0 .. 3 and 4 .. 7 (kRowOfLane).
    put<Stream>(out, _mm512_unpacklo_pd(a, b));
    put<Stream>(out + 8, _mm512_unpackhi_pd(a, b));
    return true;
}

using kernels::TwinTable;

// MPUK's eight output rows (q1, q2, Sg, Sp, Sc) when streamed, 40 doubles, as five
// registers from six sources: the (q1, q2) pairs of rows 0 .. 3 and 4 .. 7
// (Q0, Q1) and the (Sg, Sp, Sc, -) of rows 0, 1 .. 6, 7 (S01 .. S67). Each
// output register takes its first two sources by one two-register
// permutation and any others by masked permutations: eight in all.
namespace twin_out {
constexpr int source(int p) { return p % 5 < 2 ? (p / 5) / 4 : 2 + (p / 5) / 2; }
constexpr int lane(int p) {
    return p % 5 < 2 ? 2 * ((p / 5) % 4) + p % 5 : 4 * ((p / 5) % 2) + (p % 5 - 2);
}
// The n-th distinct source of register J, in order of first use; -1 if none.
constexpr int nth(int J, int n) {
    int seen[8] = {}, count = 0;
    for (int l = 0; l < 8; ++l) {
        const int src = source(8 * J + l);
        bool known = false;
        for (int c = 0; c < count; ++c) known = known || seen[c] == src;
        if (!known) seen[count++] = src;
    }
    return n < count ? seen[n] : -1;
}
template <int J, int N>
constexpr unsigned mask() {
    unsigned m = 0;
    for (int l = 0; l < 8; ++l) m |= source(8 * J + l) == nth(J, N) ? 1u << l : 0u;
    return m;
}
// Lane l's index: into the pair of the first two sources (0 .. 15) for
// N = 0, into source N otherwise; 0 where the lane comes from elsewhere.
template <int J, int N>
constexpr long long index(int l) {
    const int p = 8 * J + l, src = source(p);
    if (N == 0) return src == nth(J, 0) ? lane(p) : src == nth(J, 1) ? 8 + lane(p) : 0;
    return src == nth(J, N) ? lane(p) : 0;
}
template <int J, int N>
EXT_TUQ_TARGET inline __m512i indices() noexcept {
    constexpr long long i0 = index<J, N>(0), i1 = index<J, N>(1), i2 = index<J, N>(2),
                        i3 = index<J, N>(3), i4 = index<J, N>(4), i5 = index<J, N>(5),
                        i6 = index<J, N>(6), i7 = index<J, N>(7);
    return _mm512_setr_epi64(i0, i1, i2, i3, i4, i5, i6, i7);
}
template <int J, int N = 2>
EXT_TUQ_TARGET inline __m512d more(const __m512d (&src)[6], __m512d reg) noexcept {
    if constexpr (N < 6 && nth(J, N) >= 0) {
        reg = _mm512_mask_permutexvar_pd(reg, static_cast<__mmask8>(mask<J, N>()),
                                         indices<J, N>(), src[nth(J, N)]);
        return more<J, N + 1>(src, reg);
    } else {
        return reg;
    }
}
template <bool Stream, int J = 0>
EXT_TUQ_TARGET inline void store(const __m512d (&src)[6], double *out) noexcept {
    if constexpr (J < 5) {
        constexpr int b = nth(J, 1) >= 0 ? nth(J, 1) : nth(J, 0);
        const __m512d reg =
            _mm512_permutex2var_pd(src[nth(J, 0)], indices<J, 0>(), src[b]);
        put<Stream>(out + 8 * J, more<J>(src, reg));
        store<Stream, J + 1>(src, out);
    }
}
}  // namespace twin_out

// MPUK's factors held in registers for a call: the fits masks of series
// 3 and 4, sizes 0 .. 15, in every lane (the others take the generic path),
// and 1/Rs and 1/Ra of those entries, [series - 3][size / 8], lane
// size % 8. A lane's factor is then one two-register permutation by its
// size per series and a blend, with no loads.
struct TwinRegs {
    __m512i fits3, fits4;
    __m512d inv_Rs[2][2], inv_Ra[2][2];
};
EXT_TUQ_TARGET inline TwinRegs twin_regs(const TwinTable &t) noexcept {
    static_assert(ground::kCacheRow == 32);
    TwinRegs g;
    g.fits3 = _mm512_set1_epi64(static_cast<long long>(t.fits & 0xFFFFu));
    g.fits4 = _mm512_set1_epi64(static_cast<long long>((t.fits >> 32) & 0xFFFFu));
    for (int s = 0; s < 2; ++s) {
        for (int h = 0; h < 2; ++h) {
            alignas(64) double Rs[8], Ra[8];
            for (int j = 0; j < 8; ++j) {
                Rs[j] = t.inv_R[32 * s + 8 * h + j][0];
                Ra[j] = t.inv_R[32 * s + 8 * h + j][1];
            }
            g.inv_Rs[s][h] = _mm512_load_pd(Rs);
            g.inv_Ra[s][h] = _mm512_load_pd(Ra);
        }
    }
    return g;
}
// The lanes' factors from f (one of g's tables) by their sizes (the
// permutation reads the low four bits); series 4 where `four`.
EXT_TUQ_TARGET inline __m512d twin_factor(const __m512d (&f)[2][2], __m512i size,
                                          __mmask8 four) noexcept {
    return _mm512_mask_blend_pd(four, _mm512_permutex2var_pd(f[0][0], size, f[0][1]),
                                _mm512_permutex2var_pd(f[1][0], size, f[1][1]));
}
template <bool Stream>
EXT_TUQ_TARGET bool twin_block(const TwinTable &t, const TwinRegs &g, const double *in,
                               double *out) noexcept {
    const Block<kernels::PIPE_IN> rows = load_block<kernels::PIPE_IN>(in);
    // The selectors truncated to 64 bits: a truncation is in 0 .. 15 (or is
    // 3 or 4) exactly when to_count's 32-bit one is (vcvttpd2qq gives
    // -2^63 for NaN and every value whose truncation does not fit).
    const __m512i size = _mm512_cvttpd_epi64(rows.c[kernels::PIPE_SIZE]);
    const __m512i series = _mm512_cvttpd_epi64(rows.c[kernels::PIPE_SERIES]);
    const __mmask8 three = _mm512_cmpeq_epi64_mask(series, _mm512_set1_epi64(3));
    const __mmask8 four = _mm512_cmpeq_epi64_mask(series, _mm512_set1_epi64(4));
    // twin_selectors_in_table and the pipes fit: bit `size` of the lane's
    // series' fits mask (a shift by 64 or more, any size outside 0 .. 63
    // taken unsigned, gives 0; the masks hold sizes 0 .. 15 only).
    const __m512i one = _mm512_set1_epi64(1);
    const __mmask8 fit =
        _mm512_mask_test_epi64_mask(three, _mm512_srlv_epi64(g.fits3, size), one) |
        _mm512_mask_test_epi64_mask(four, _mm512_srlv_epi64(g.fits4, size), one);
    if (!_kortestc_mask8_u8(fit, fit)) return kernels::twin_block<V>(in, out);
    // Byte offsets of the entries into S (32 bytes each, series 3 from 0),
    // 3072 on: 32 size + 1024 series.
    static_assert(sizeof t.S[0] == 32 && ground::kCacheRow == 32);
    alignas(64) std::uint64_t at[8];
    _mm512_store_si512(at,
                       _mm512_add_epi64(_mm512_slli_epi64(size, 5), _mm512_slli_epi64(series, 10)));
    const char *S_at = reinterpret_cast<const char *>(t.S);
    const V inv_Rs = lanes_of(twin_factor(g.inv_Rs, size, four));
    const V inv_Ra = lanes_of(twin_factor(g.inv_Ra, size, four));
    V q1, q2;
    ground::twin_loss_of(inv_Rs, inv_Ra, lanes_of(rows.c[kernels::PIPE_T1]),
                         lanes_of(rows.c[kernels::PIPE_T2]), lanes_of(rows.c[kernels::PIPE_TG]), q1,
                         q2);
    // (q1, q2) of rows 0 .. 3 and of rows 4 .. 7 (kRowOfLane); row r's
    // (Sg, Sp, Sc, -) from its lane's entry.
    const __m512d low = _mm512_unpacklo_pd(pd(q1), pd(q2)), high = _mm512_unpackhi_pd(pd(q1), pd(q2));
    const auto S = [S_at, &at](int r) {
        return reinterpret_cast<const double *>(S_at + (at[lane_of_row(r)] - 3072));
    };
    if constexpr (Stream) {
        const auto two = [&S](int r) EXT_TUQ_TARGET {
            return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(S(r))),
                                      _mm256_load_pd(S(r + 1)), 1);
        };
        const __m512d src[6] = {low, high, two(0), two(2), two(4), two(6)};
        twin_out::store<Stream>(src, out);
    } else {
        // Kept in the caches: row r's pair, then its (Sg, Sp, Sc, -) over the
        // next row's q1, which that row's pair then overwrites; stores in
        // place of permutations.
        const __m128d q[8] = {_mm512_castpd512_pd128(low),   _mm512_extractf64x2_pd(low, 1),
                              _mm512_extractf64x2_pd(low, 2), _mm512_extractf64x2_pd(low, 3),
                              _mm512_castpd512_pd128(high),  _mm512_extractf64x2_pd(high, 1),
                              _mm512_extractf64x2_pd(high, 2), _mm512_extractf64x2_pd(high, 3)};
        for (int r = 0; r < 7; ++r) {
            _mm_storeu_pd(out + 5 * r, q[r]);
            _mm256_storeu_pd(out + 5 * r + 2, _mm256_load_pd(S(r)));
        }
        _mm_storeu_pd(out + 35, q[7]);
        _mm_storeu_pd(out + 37, _mm_load_pd(S(7)));
        _mm_store_sd(out + 39, _mm_load_sd(S(7) + 2));
    }
    return true;
}

// TRANSMRAD_4WALLDISTRIB: the generic physics on columns moved by
// permutations.
EXT_TUQ_TARGET void distribution_block(const double *in, double *out) noexcept {
    using namespace kernels;
    const Block<DI_IN> rows = load_block<DI_IN>(in);
    V radiation[4], wall_area[4], wall[4], floor;
    for (int k = 0; k < 4; ++k) {
        radiation[k] = lanes_of(rows.c[DI_RADIATION + k]);
        wall_area[k] = lanes_of(rows.c[DI_WALL_AREA + k]);
    }
    solar::distribute_of(radiation, wall_area, lanes_of(rows.c[DI_FLOOR_AREA]),
                         lanes_of(rows.c[DI_FLOOR_FRACTION]), wall, &floor);
    Block<DI_OUT> o;
    for (int k = 0; k < 4; ++k) o.c[k] = pd(wall[k]);
    o.c[4] = pd(floor);
    store_block<DI_OUT>(o, out);
}

// MPUK_ and MPUK: where a call's outputs are larger than the caches hold
// (kStreamBytes, lanes.hpp), the blocks' outputs go out by non-temporal stores, which
// write whole lines without first reading them (at 10^6 rows 16 and 40
// bytes a row fewer from memory; bench/, batch rows). The rows before the
// first whose outputs start on a 64-byte line, and the last rows, fewer
// than a block, are stored as usual; so are the NaNs of a block with rows
// outside the tables. The fence orders the streamed lines before every
// later store of the caller. Each way is its own function: inlined into
// one, GCC 12 allocates the plain loop's registers worse.
// The first row (< 8) whose OUT outputs start on a line when the call
// streams, else 8.
template <int OUT>
inline std::size_t stream_lead(std::size_t rows, const double *out) noexcept {
    if (rows * OUT * sizeof(double) < kStreamBytes) return 8;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(out);
    for (std::size_t r = 0; r < 8; ++r) {
        if ((at + r * OUT * sizeof(double)) % 64 == 0) return r;
    }
    return 8;
}

// Rows by plain stores, or (Stream) whole blocks streamed, then the fence;
// true when every block's selector pairs named table entries.
// Each block asks for the five input lines kAhead bytes on (256 rows): the
// hardware's own prefetching leaves the loop waiting on memory. A
// prefetch reads nothing and cannot fault; past the inputs' end it only
// names an address.
inline constexpr std::uintptr_t kAhead = 256 * kernels::PIPE_IN * sizeof(double);
template <int OUT, bool Stream, class Block>
EXT_TUQ_TARGET inline bool pipe_blocks(const double *in, std::size_t rows, double *out,
                                       Block block) noexcept {
    const std::size_t blocks = rows / 8 * 8;
    bool all = true;
    for (std::size_t r = 0; r < blocks; r += 8) {
        const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(in + r * kernels::PIPE_IN) + kAhead;
        for (std::uintptr_t line = 0; line < 5 * 64; line += 64)
            _mm_prefetch(reinterpret_cast<const char *>(ahead + line), _MM_HINT_T0);
        all = block(in + r * kernels::PIPE_IN, out + r * OUT) & all;
    }
    if constexpr (Stream) {
        _mm_sfence();
        return all;
    } else {
        return kernels::run_blocks<V, kernels::PIPE_IN, OUT>(in + blocks * kernels::PIPE_IN,
                                                             rows - blocks, out + blocks * OUT,
                                                             block) &
               all;
    }
}
template <bool Stream>
[[gnu::noinline]] EXT_TUQ_LEVEL bool pair_part(const PairTable &t, const double *in,
                                               std::size_t rows, double *out) noexcept {
    return pipe_blocks<2, Stream>(
        in, rows, out,
        [&t](const double *i, double *o) EXT_TUQ_TARGET { return pair_block<Stream>(t, i, o); });
}
template <bool Stream>
[[gnu::noinline]] EXT_TUQ_LEVEL bool twin_part(const TwinTable &t, const double *in,
                                               std::size_t rows, double *out) noexcept {
    const TwinRegs regs = twin_regs(t);
    return pipe_blocks<5, Stream>(
        in, rows, out, [&t, regs](const double *i, double *o) EXT_TUQ_TARGET {
            return twin_block<Stream>(t, regs, i, o);
        });
}

// The rows before the lead plainly, then whole blocks streamed, then the rest.
template <int OUT, class Table>
EXT_TUQ_TARGET inline bool pipe_rows(const Table &t, const double *in, std::size_t rows,
                                     double *out,
                                     bool (*plain)(const Table &, const double *, std::size_t,
                                                   double *) noexcept,
                                     bool (*streamed)(const Table &, const double *, std::size_t,
                                                      double *) noexcept) noexcept {
    const std::size_t lead = stream_lead<OUT>(rows, out);
    if (lead == 8) return plain(t, in, rows, out);
    bool all = plain(t, in, lead, out);
    const std::size_t blocks = (rows - lead) / 8 * 8, rest = lead + blocks;
    all = streamed(t, in + lead * kernels::PIPE_IN, blocks, out + lead * OUT) & all;
    return plain(t, in + rest * kernels::PIPE_IN, rows - rest, out + rest * OUT) & all;
}

}  // namespace

EXT_TUQ_LEVEL bool pair_avx512(const double *in, std::size_t rows, double *out) noexcept {
    PairTable t;
    fill_table(t);
    return pipe_rows<2>(t, in, rows, out, pair_part<false>, pair_part<true>);
}
EXT_TUQ_LEVEL bool twin_avx512(const double *in, std::size_t rows, double *out) noexcept {
    TwinTable t;
    fill_table(t);
    return pipe_rows<5>(t, in, rows, out, twin_part<false>, twin_part<true>);
}
// TUQ_TRANSM_IRRAD_CALC's nine inputs and five outputs cost more to permute
// than its nine operations: one row at a time (bench/, batch rows).
EXT_TUQ_LEVEL void transmitted_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::transmitted_rows<double>(in, rows, out);
}
EXT_TUQ_LEVEL void distribution_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::run_blocks<V, kernels::DI_IN, kernels::DI_OUT>(in, rows, out, distribution_block);
}

// BOREHOLE, TUQ_RADIATOR_CALC and SOLAR_RADIATION on four lanes, built for
// AVX-512: eight lanes measured slower on Zen 4, whose 512-bit operations
// take two passes through 256-bit units, with the table reads lane by lane
// and as gathers alike (docs/performance.md).
EXT_TUQ_LEVEL void borehole_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::borehole_lane_rows<simd::Vec<4>>(in, rows, out);
}
EXT_TUQ_LEVEL void radiator_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::radiator_lane_rows<simd::Vec<4>>(in, rows, out);
}
EXT_TUQ_LEVEL void solar_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::solar_lane_rows<simd::Vec<4>>(in, rows, out);
}

#undef EXT_TUQ_LEVEL
#undef EXT_TUQ_TARGET

#else

bool pair_avx512(const double *in, std::size_t rows, double *out) noexcept {
    return kernels::pair_rows<double>(in, rows, out);
}
bool twin_avx512(const double *in, std::size_t rows, double *out) noexcept {
    return kernels::twin_rows<double>(in, rows, out);
}
void transmitted_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::transmitted_rows<double>(in, rows, out);
}
void distribution_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::distribution_rows<double>(in, rows, out);
}
void borehole_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::borehole_rows(in, rows, out);
}
void radiator_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::radiator_rows(in, rows, out);
}
void solar_avx512(const double *in, std::size_t rows, double *out) noexcept {
    kernels::solar_rows(in, rows, out);
}

#endif

}  // namespace ext_tuq::batch::lanes
