// Lanes of doubles for formulas written once over their number type.
// Internal to the library.
//
// A formula generic in V is instantiated for V = double (the export) and for
// V = Vec<W>, W doubles side by side (GCC's and Clang's generic vectors).
// Each lane of a vector operation is the IEEE operation of the scalar code on
// that lane's operands (+, -, *, / correctly rounded; no contraction, which
// -ffp-contract=off forbids for vectors too), so every lane gives the bits of
// the double instantiation. The instructions are those of the function the
// code is inlined into: each level's entry points carry its target
// attributes and flatten (simd/levels.hpp), and everything here is inlined
// into them; a copy that is not inlined is baseline code and still exact. The
// square roots of four and eight lanes carry their own instruction set
// (sqrt4, sqrt8) and take their vectors by reference.
//
// Branches become selections: both sides are evaluated in every lane and the
// mask picks one. A comparison of vectors gives a mask of 64-bit lanes, all
// ones where true; of doubles, a bool.
#ifndef EXT_TUQ_SIMD_VEC_HPP
#define EXT_TUQ_SIMD_VEC_HPP

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ext_tuq::simd {

// The helpers over lanes are always inlined: the lane kernels are built for
// AVX2 or AVX-512, and an out-of-line copy (plain x86-64) would take and
// return their vectors by another convention. (GCC's flatten inlines them
// anyway; Clang 14's inlines only the calls written in the function.)
#define EXT_TUQ_LANES_INLINE [[gnu::always_inline]] inline
// The same for a lambda of lane code, which would otherwise be compiled on
// its own, for the baseline instruction set, before it is inlined.
#define EXT_TUQ_LANES_LAMBDA __attribute__((always_inline))

template <int W>
struct VecOf;

#if defined(__GNUC__) || defined(__clang__)
#define EXT_TUQ_VECTOR_LANES 1
template <>
struct VecOf<2> {
    typedef double type __attribute__((vector_size(16)));
    typedef std::int64_t mask __attribute__((vector_size(16)));
    typedef std::uint64_t bits __attribute__((vector_size(16)));
    typedef std::int32_t ints __attribute__((vector_size(8)));
};
template <>
struct VecOf<4> {
    typedef double type __attribute__((vector_size(32)));
    typedef std::int64_t mask __attribute__((vector_size(32)));
    typedef std::uint64_t bits __attribute__((vector_size(32)));
    typedef std::int32_t ints __attribute__((vector_size(16)));
};
template <>
struct VecOf<8> {
    typedef double type __attribute__((vector_size(64)));
    typedef std::int64_t mask __attribute__((vector_size(64)));
    typedef std::uint64_t bits __attribute__((vector_size(64)));
    typedef std::int32_t ints __attribute__((vector_size(32)));
};
#endif

template <int W>
using Vec = typename VecOf<W>::type;
template <int W>
using Mask = typename VecOf<W>::mask;
// W 32-bit integers, as a conversion of W doubles gives them.
template <int W>
using Ints = typename VecOf<W>::ints;

// W doubles side by side as a level's code takes them: a plain double for one.
template <int W>
struct LanesOfWidth {
    using type = Vec<W>;
};
template <>
struct LanesOfWidth<1> {
    using type = double;
};
template <int W>
using Lanes = typename LanesOfWidth<W>::type;

// The number of lanes of V.
template <class V>
inline constexpr int lanes = static_cast<int>(sizeof(V) / sizeof(double));

// The representation of V's lanes as unsigned 64-bit integers (wrapping
// arithmetic, logical shifts), and a comparison's result.
template <class V>
struct BitsOf {
    using type = typename VecOf<lanes<V>>::bits;
    using mask = typename VecOf<lanes<V>>::mask;
};
template <>
struct BitsOf<double> {
    using type = std::uint64_t;
    using mask = bool;
};
template <class V>
using Bits = typename BitsOf<V>::type;
template <class V>
using MaskOf = typename BitsOf<V>::mask;

template <class V>
EXT_TUQ_LANES_INLINE Bits<V> to_bits(V x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return std::bit_cast<std::uint64_t>(x);
    } else {
        return reinterpret_cast<Bits<V>>(x);
    }
}
template <class V>
EXT_TUQ_LANES_INLINE V from_bits(Bits<V> b) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return std::bit_cast<double>(b);
    } else {
        return reinterpret_cast<V>(b);
    }
}

// The bits of x and m: for a double too in the floating-point registers
// (through a vector of two, its upper lane zero), not by a round trip
// through the integer ones.
template <class V>
EXT_TUQ_LANES_INLINE V and_bits(V x, std::uint64_t m) noexcept {
#if defined(EXT_TUQ_VECTOR_LANES)
    if constexpr (std::is_same_v<V, double>) {
        using D2 = typename VecOf<2>::type;
        using B2 = typename VecOf<2>::bits;
        const D2 t = {x, 0.0};
        return reinterpret_cast<D2>(reinterpret_cast<B2>(t) & B2{m, 0})[0];
    } else
#endif
    {
        return from_bits<V>(to_bits(x) & m);
    }
}

// Lane i of v (v itself for a double).
template <class V>
EXT_TUQ_LANES_INLINE double lane(const V &v, int i) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        (void)i;
        return v;
    } else {
        return v[i];
    }
}

// The vector whose lane i is f(i), built in registers: two lanes at a time
// and then halves joined (element inserts into the whole vector would form
// one long chain, and a vector loaded just after its lanes were stored one
// by one waits for them).
template <int W, std::size_t... I>
EXT_TUQ_LANES_INLINE Vec<2 * W> join(const Vec<W> &lo, const Vec<W> &hi,
                                     std::index_sequence<I...>) noexcept {
    return __builtin_shufflevector(lo, hi, static_cast<int>(I)...);
}
template <class V, int From = 0, class F>
EXT_TUQ_LANES_INLINE V from_lanes(F f) noexcept {
    constexpr int W = lanes<V>;
    if constexpr (std::is_same_v<V, double>) {
        return f(0);
    } else if constexpr (W == 2) {
        return V{f(From), f(From + 1)};
    } else {
        using Half = Vec<W / 2>;
        return join<W / 2>(from_lanes<Half, From>(f), from_lanes<Half, From + W / 2>(f),
                           std::make_index_sequence<W>());
    }
}

// Lane i is get(index[i]): a table read per lane.
template <class V, class Get>
EXT_TUQ_LANES_INLINE V gather(Bits<V> index, Get get) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return get(index);
    } else {
        return from_lanes<V>([&](int i) EXT_TUQ_LANES_LAMBDA { return get(index[i]); });
    }
}

// The correctly rounded square root of one double, as the instruction
// (sqrtsd on x86-64): no error-number path into the C library.
inline double sqrt1(double x) noexcept {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(x), _mm_set_sd(x)));
#else
    return __builtin_sqrt(x);
#endif
}

#if defined(EXT_TUQ_VECTOR_LANES) && defined(__x86_64__)
#define EXT_TUQ_X86_VECTOR_OPS 1
// Square roots and mask tests of four and eight lanes as one instruction.
// Lanes of four are built only into functions compiled for AVX2 or AVX-512,
// lanes of eight only into AVX-512 ones (the levels' entry points of
// batch/batch.cpp and the tests' lane functions). Not always
// inlined: these carry their instruction set, and GCC and Clang inline them
// only into functions built for it (the level's, after the generic helpers
// are inlined there); vectors go by reference, so a copy left out of line
// is still called correctly.
__attribute__((target("avx"))) inline void sqrt4(const Vec<4> &x, Vec<4> &out) noexcept {
    out = reinterpret_cast<Vec<4>>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(x)));
}
__attribute__((target("avx512f"))) inline void sqrt8(const Vec<8> &x, Vec<8> &out) noexcept {
    out = reinterpret_cast<Vec<8>>(_mm512_sqrt_pd(reinterpret_cast<__m512d>(x)));
}
#endif

// The exact product's error term by one fused multiply-subtract: a b - p,
// rounded once, for p the rounded product a b. That difference is a double
// (so the fused operation gives it exactly) whenever it does not underflow;
// the caller (math/dd.hpp's two_prod) states where that holds. The only
// fused operation of the library.
//
// kFusedProduct<V>: whether the code built for V has the instruction, known
// where it is compiled: doubles on aarch64 always (part of the base
// instruction set) and on x86-64 in the second build of the portable
// functions (EXT_TUQ_FUSED_BUILD, chosen at run time where the processor has
// FMA: math/variants.hpp); vectors of four and eight doubles on x86-64,
// which only the AVX2 and AVX-512 levels build, both requiring FMA
// (x86.hpp); vectors of two on aarch64 (the NEON level). Elsewhere Dekker's
// split, and never the C library's fma, which is software on processors
// without it.
//
// The instruction is written out (on x86-64 VEX-encoded FMA3, operands in
// registers): the code around it keeps its target, so the compiler can
// form no fused operation of its own there, the scalar build needs no
// other instruction set than the plain one, and the one form is what the
// test no_fused_multiply_add allows.
template <class V>
inline constexpr bool kFusedProduct =
#if (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__aarch64__) || (defined(__x86_64__) && defined(EXT_TUQ_FUSED_BUILD)))
    std::is_same_v<V, double> ||
#endif
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    lanes<V> == 4 || lanes<V> == 8 ||
#elif defined(EXT_TUQ_VECTOR_LANES) && defined(__aarch64__)
    lanes<V> == 2 ||
#endif
    false;

#if defined(EXT_TUQ_X86_VECTOR_OPS)
// vfmsub231: p = a b - p. The vector forms carry the instruction set of
// their registers, as sqrt4 and sqrt8 do, and are inlined into the levels'
// functions built for it.
__attribute__((target("avx"))) inline void product_error4(const Vec<4> &a, const Vec<4> &b,
                                                          Vec<4> &p) noexcept {
    __asm__("vfmsub231pd %[b], %[a], %[p]" : [p] "+x"(p) : [a] "x"(a), [b] "x"(b));
}
__attribute__((target("avx512f"))) inline void product_error8(const Vec<8> &a, const Vec<8> &b,
                                                              Vec<8> &p) noexcept {
    __asm__("vfmsub231pd %[b], %[a], %[p]" : [p] "+v"(p) : [a] "v"(a), [b] "v"(b));
}
#endif

// a b - p in every lane, rounded once; only where kFusedProduct<V>.
template <class V>
EXT_TUQ_LANES_INLINE V product_error(V a, V b, V p) noexcept {
    static_assert(kFusedProduct<V>);
#if defined(__x86_64__)
    if constexpr (lanes<V> == 8) {
        product_error8(a, b, p);
    } else if constexpr (lanes<V> == 4) {
        product_error4(a, b, p);
    } else {
        __asm__("vfmsub231sd %[b], %[a], %[p]" : [p] "+x"(p) : [a] "x"(a), [b] "x"(b));
    }
    return p;
#elif defined(__aarch64__)
    // Written out too, so that the compiler keeps this form (it would
    // rewrite an fma of -p into a negation and fmla, the form a contraction
    // takes). fnmsub: a b - p; fmls: p - a b, whose negation is exact.
    if constexpr (std::is_same_v<V, double>) {
        double e;
        __asm__("fnmsub %d[e], %d[a], %d[b], %d[p]" : [e] "=w"(e) : [a] "w"(a), [b] "w"(b), [p] "w"(p));
        return e;
    } else {
        __asm__("fmls %[p].2d, %[a].2d, %[b].2d" : [p] "+w"(p) : [a] "w"(a), [b] "w"(b));
        return -p;
    }
#else
    (void)a, (void)b;
    return p;  // not reached: kFusedProduct is false for every V here
#endif
}

#if defined(EXT_TUQ_X86_VECTOR_OPS)
// The truncating conversions of four and eight lanes, carried as sqrt4 and
// sqrt8 are.
__attribute__((target("avx"))) inline void truncate4(const Vec<4> &x, Ints<4> &out) noexcept {
    out = reinterpret_cast<Ints<4>>(_mm256_cvttpd_epi32(reinterpret_cast<__m256d>(x)));
}
__attribute__((target("avx512f"))) inline void truncate8(const Vec<8> &x, Ints<8> &out) noexcept {
    out = reinterpret_cast<Ints<8>>(_mm512_cvttpd_epi32(reinterpret_cast<__m512d>(x)));
}
#endif

// Every lane of x truncated toward zero to 32 bits, or -2147483648 where x
// is NaN or its truncation does not fit (the rule of frame::to_count, which
// x86-64's conversions follow).
template <class V>
EXT_TUQ_LANES_INLINE Ints<lanes<V>> to_counts(const V &x) noexcept {
    Ints<lanes<V>> r;
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    if constexpr (lanes<V> == 4 || lanes<V> == 8) {
        if constexpr (lanes<V> == 4) {
            truncate4(x, r);
        } else {
            truncate8(x, r);
        }
        return r;
    }
#endif
    for (int i = 0; i < lanes<V>; ++i) {
        r[i] = x[i] > -2147483649.0 && x[i] < 2147483648.0 ? static_cast<std::int32_t>(x[i])
                                                             : INT32_MIN;
    }
    return r;
}

// Lanes of 64-bit unsigned integers, W of them.
template <int W>
using U64 = typename VecOf<W>::bits;

#if defined(EXT_TUQ_X86_VECTOR_OPS)
// The products of the low 32-bit halves of a and b, lane by lane, as one
// instruction (GCC would multiply all 64 bits, or by a constant through
// shifts and adds). Carry their instruction sets as sqrt4 and sqrt8 do.
inline void mul_low_halves2(const U64<2> &a, const U64<2> &b, U64<2> &out) noexcept {
    out = reinterpret_cast<U64<2>>(
        _mm_mul_epu32(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}
__attribute__((target("avx2"))) inline void mul_low_halves4(const U64<4> &a, const U64<4> &b,
                                                            U64<4> &out) noexcept {
    out = reinterpret_cast<U64<4>>(
        _mm256_mul_epu32(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}
__attribute__((target("avx512f"))) inline void mul_low_halves8(const U64<8> &a, const U64<8> &b,
                                                               U64<8> &out) noexcept {
    out = reinterpret_cast<U64<8>>(
        _mm512_mul_epu32(reinterpret_cast<__m512i>(a), reinterpret_cast<__m512i>(b)));
}
#endif

// (a mod 2^32) (b mod 2^32) in every lane: exact, below 2^64.
template <int W>
EXT_TUQ_LANES_INLINE U64<W> mul_low_halves(const U64<W> &a, const U64<W> &b) noexcept {
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    if constexpr (W == 2 || W == 4 || W == 8) {
        U64<W> r;
        if constexpr (W == 2) {
            mul_low_halves2(a, b, r);
        } else if constexpr (W == 4) {
            mul_low_halves4(a, b, r);
        } else {
            mul_low_halves8(a, b, r);
        }
        return r;
    }
#endif
    constexpr std::uint64_t low = 0xFFFFFFFFu;
    return (a & low) * (b & low);
}

#if defined(EXT_TUQ_X86_VECTOR_OPS)
// Four doubles stored at p (32-byte aligned) past the caches, and the fence
// that orders such stores before the stores after it.
__attribute__((target("avx"))) inline void stream4(const Vec<4> &v, double *p) noexcept {
    _mm256_stream_pd(p, reinterpret_cast<__m256d>(v));
}
// Eight doubles at p (64-byte aligned) the same way.
__attribute__((target("avx512f"))) inline void stream8(const Vec<8> &v, double *p) noexcept {
    _mm512_stream_pd(p, reinterpret_cast<__m512d>(v));
}
inline void stream_fence() noexcept { _mm_sfence(); }
#else
inline void stream_fence() noexcept {}
#endif

// Whether stream_aligned stores past the caches (else it is a plain store).
template <class V>
inline constexpr bool kStreams =
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    lanes<V> == 4 || lanes<V> == 8;
#else
    false;
#endif

// v stored at p, aligned to the size of V; past the caches where kStreams<V>
// (stream_fence() then before the data is handed on).
template <class V>
EXT_TUQ_LANES_INLINE void stream_aligned(const V &v, double *p) noexcept {
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    if constexpr (lanes<V> == 4) {
        stream4(v, p);
        return;
    } else if constexpr (lanes<V> == 8) {
        stream8(v, p);
        return;
    }
#endif
    std::memcpy(p, &v, sizeof v);
}

// The correctly rounded square root in every lane (the IEEE operation: the
// vector instruction gives each lane the scalar one's bits).
template <class V, class Sqrt>
EXT_TUQ_LANES_INLINE V sqrt_lanes(const V &x, Sqrt scalar) noexcept {
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    if constexpr (lanes<V> == 4 || lanes<V> == 8) {
        V r;
        if constexpr (lanes<V> == 4) {
            sqrt4(x, r);
        } else {
            sqrt8(x, r);
        }
        return r;
    }
#endif
    V r;
    for (int i = 0; i < lanes<V>; ++i) r[i] = scalar(x[i]);
    return r;
}

// The lanes where m is false.
EXT_TUQ_LANES_INLINE bool lane_not(bool m) noexcept { return !m; }
template <class M>
EXT_TUQ_LANES_INLINE M lane_not(M m) noexcept {
    return ~m;
}

// The lanes where both a and b are true.
EXT_TUQ_LANES_INLINE bool lane_and(bool a, bool b) noexcept { return a && b; }
// (Clang's comparisons give vectors of long long, GCC's of long: any two
// masks of the same size.)
template <class M, class N>
EXT_TUQ_LANES_INLINE M lane_and(M a, N b) noexcept {
    static_assert(sizeof(M) == sizeof(N));
    return a & reinterpret_cast<M>(b);
}

// The lanes where a or b is true.
EXT_TUQ_LANES_INLINE bool lane_or(bool a, bool b) noexcept { return a || b; }
template <class M, class N>
EXT_TUQ_LANES_INLINE M lane_or(M a, N b) noexcept {
    static_assert(sizeof(M) == sizeof(N));
    return a | reinterpret_cast<M>(b);
}

// Whether every lane of m is true: halves joined by AND down to two lanes,
// in registers (a mask handed to a test through memory would wait for its
// store).
template <int Offset, class M, std::size_t... I>
EXT_TUQ_LANES_INLINE auto lanes_from(const M &m, std::index_sequence<I...>) noexcept {
    return __builtin_shufflevector(m, m, (Offset + static_cast<int>(I))...);
}
// The smallest lane of x (no lane NaN).
template <class V>
EXT_TUQ_LANES_INLINE double lane_min(const V &x) noexcept {
    constexpr int N = lanes<V>;
    if constexpr (N == 2) {
        return x[0] < x[1] ? x[0] : x[1];
    } else {
        constexpr auto half = std::make_index_sequence<N / 2>();
        const auto lo = lanes_from<0>(x, half), hi = lanes_from<N / 2>(x, half);
        return lane_min(lo < hi ? lo : hi);
    }
}

#if defined(EXT_TUQ_X86_VECTOR_OPS)
// Whether all 256 bits of m are set, as one test; carried as sqrt4 is.
template <class M>
__attribute__((target("avx"))) inline bool all_set32(const M &m) noexcept {
    return _mm256_testc_si256(reinterpret_cast<__m256i>(m), _mm256_set1_epi64x(-1)) != 0;
}
#endif
EXT_TUQ_LANES_INLINE bool all(bool m) noexcept { return m; }
template <class M>
EXT_TUQ_LANES_INLINE bool all(M m) noexcept {
    constexpr int N = static_cast<int>(sizeof(M) / sizeof(m[0]));
#if defined(EXT_TUQ_X86_VECTOR_OPS)
    if constexpr (sizeof(M) == 32) return all_set32(m);
#endif
    if constexpr (N == 2) {
        return (m[0] & m[1]) != 0;
    } else {
        constexpr auto half = std::make_index_sequence<N / 2>();
        return all(lanes_from<0>(m, half) & lanes_from<N / 2>(m, half));
    }
}

// Where m: a, elsewhere b, bit for bit.
EXT_TUQ_LANES_INLINE double select(bool m, double a, double b) noexcept { return m ? a : b; }
// A selection by the lanes of a comparison: the compiler then keeps the
// comparison in its mask form (AVX-512's mask registers), which a mask used
// as integers would take lane by lane.
template <class M, class V>
EXT_TUQ_LANES_INLINE V select(M m, V a, V b) noexcept {
    static_assert(sizeof(M) == sizeof(V));
    return m ? a : b;
}

// Lane i is base[i * stride]: a column of row-major data.
template <class V>
EXT_TUQ_LANES_INLINE V load_column(const double *base, std::ptrdiff_t stride) noexcept {
    return from_lanes<V>([base, stride](int i) EXT_TUQ_LANES_LAMBDA { return base[i * stride]; });
}

template <class V>
EXT_TUQ_LANES_INLINE void store_column(const V &v, double *base, std::ptrdiff_t stride) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        *base = v;
    } else {
        for (int i = 0; i < lanes<V>; ++i) base[static_cast<std::ptrdiff_t>(i) * stride] = v[i];
    }
}

// lanes<V> doubles from p on, at any alignment, in one vector.
template <class V>
EXT_TUQ_LANES_INLINE V load_unaligned(const double *p) noexcept {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
EXT_TUQ_LANES_INLINE void store_unaligned(const V &v, double *p) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// The 4 x 4 transposition of rows a, b, c, d of four lanes: lane i of the
// k-th result is lane k of the i-th row. Moves only.
template <class V>
EXT_TUQ_LANES_INLINE void transpose4(V &a, V &b, V &c, V &d) noexcept {
    static_assert(lanes<V> == 4);
    const V t0 = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const V t1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const V t2 = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const V t3 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    c = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Column k of eight rows of five: the rows in pairs from two windows of
// eight doubles, w[q] from p + 10 q + o, where row 2 q + s has column k at
// lane k - o + 5 s. One two-vector shuffle takes rows 0 .. 3 from w[0] and
// w[1], the same one rows 4 .. 7 from w[2] and w[3], and the halves join.
template <int K, int O, class V>
EXT_TUQ_LANES_INLINE V column_of_five(const V (&w)[4]) noexcept {
    constexpr int a = K - O, b = K - O + 5, c = 8 + K - O, d = 8 + K - O + 5;
    const V lo = __builtin_shufflevector(w[0], w[1], a, b, c, d, a, b, c, d);
    const V hi = __builtin_shufflevector(w[2], w[3], a, b, c, d, a, b, c, d);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 8, 9, 10, 11);
}

// lanes<V> consecutive rows of N doubles each, from p on, as N columns:
// lane i of col[k] is p[i N + k]. Four rows of at least four values are
// four loads and a transposition (the columns past the fourth lane by
// lane), eight rows of five eight loads and column_of_five; otherwise every
// column lane by lane.
template <int N, class V>
EXT_TUQ_LANES_INLINE void load_rows(const double *p, V (&col)[N]) noexcept {
    int k = 0;
    if constexpr (lanes<V> == 8 && N == 5) {
        // Columns 0 .. 2 of rows 2 q and 2 q + 1 lie in the eight doubles
        // from 10 q, columns 3 and 4 in those from 10 q + 2.
        const V w0[4] = {load_unaligned<V>(p), load_unaligned<V>(p + 10),
                         load_unaligned<V>(p + 20), load_unaligned<V>(p + 30)};
        const V w2[4] = {load_unaligned<V>(p + 2), load_unaligned<V>(p + 12),
                         load_unaligned<V>(p + 22), load_unaligned<V>(p + 32)};
        col[0] = column_of_five<0, 0>(w0), col[1] = column_of_five<1, 0>(w0);
        col[2] = column_of_five<2, 0>(w0), col[3] = column_of_five<3, 2>(w2);
        col[4] = column_of_five<4, 2>(w2);
        k = N;
    } else if constexpr (lanes<V> == 4 && N >= 4) {
        // Named vectors, each one load: a loop into an array goes through
        // the stack in halves, and the vectors then wait for those stores.
        V r0 = load_unaligned<V>(p), r1 = load_unaligned<V>(p + N);
        V r2 = load_unaligned<V>(p + 2 * N), r3 = load_unaligned<V>(p + 3 * N);
        transpose4(r0, r1, r2, r3);
        col[0] = r0, col[1] = r1, col[2] = r2, col[3] = r3;
        k = 4;
    }
    for (; k < N; ++k) col[k] = load_column<V>(p + k, N);
}

// The vector of the pairs f(0), f(1), ... (two lanes each), built in
// registers as from_lanes builds its vector.
template <class V, int From = 0, class F>
EXT_TUQ_LANES_INLINE V from_pairs(F f) noexcept {
    constexpr int W = lanes<V>;
    if constexpr (W == 2) {
        return f(From);
    } else {
        using Half = Vec<W / 2>;
        return join<W / 2>(from_pairs<Half, From>(f), from_pairs<Half, From + W / 4>(f),
                           std::make_index_sequence<W>());
    }
}
// Lane i of the in-lane interleaving of lo and hi: lanes 2 j and 2 j + 1
// are lane 2 j + Odd of lo and of hi.
template <int Odd, class V, std::size_t... I>
EXT_TUQ_LANES_INLINE V interleave(const V &lo, const V &hi, std::index_sequence<I...>) noexcept {
    return __builtin_shufflevector(
        lo, hi, ((I % 2 ? lanes<V> : 0) + static_cast<int>(I & ~std::size_t{1}) + Odd)...);
}

// Lane i of a and of b are row[i][0] and row[i][1]: the pairs of doubles
// at lanes<V> addresses. Four or more lanes: one load of a pair each, the
// pairs of the even lanes joined in one vector and of the odd ones in
// another, and the two unpacked lane by lane within each two; otherwise
// lane by lane.
template <class V>
EXT_TUQ_LANES_INLINE void load_pairs(const double *const *row, V &a, V &b) noexcept {
    if constexpr (lanes<V> >= 4) {
        const V lo = from_pairs<V>([row](int j) EXT_TUQ_LANES_LAMBDA {
            return load_unaligned<Vec<2>>(row[2 * j]);
        });
        const V hi = from_pairs<V>([row](int j) EXT_TUQ_LANES_LAMBDA {
            return load_unaligned<Vec<2>>(row[2 * j + 1]);
        });
        constexpr auto all = std::make_index_sequence<lanes<V>>();
        a = interleave<0>(lo, hi, all), b = interleave<1>(lo, hi, all);
    } else {
        a = from_lanes<V>([row](int i) EXT_TUQ_LANES_LAMBDA { return row[i][0]; });
        b = from_lanes<V>([row](int i) EXT_TUQ_LANES_LAMBDA { return row[i][1]; });
    }
}

// row[k] = table[i[k]] for the W lanes of i: the indices moved out of
// their vector two to a 64-bit word where there are four or more.
template <int W, int M, class I>
EXT_TUQ_LANES_INLINE void rows_at(const double (*table)[M], const I &i,
                                  const double *(&row)[W]) noexcept {
    if constexpr (W >= 4) {
        using Words = U64<W / 2>;
        const Words w = reinterpret_cast<Words>(i);
        for (int k = 0; k < W / 2; ++k) {
            row[2 * k] = table[static_cast<std::uint32_t>(w[k])];
            row[2 * k + 1] = table[w[k] >> 32];
        }
    } else {
        for (int k = 0; k < W; ++k) row[k] = table[i[k]];
    }
}

// Rows of 2 + M doubles from p on, one per lane: lane i of a and of b, then
// the M doubles from row[i] + from on, copied as they lie. The pairs are
// zipped in registers and each stored whole.
template <int M, class V>
EXT_TUQ_LANES_INLINE void store_pairs_and_rows(const V &a, const V &b, const double *const *row,
                                               int from, double *p) noexcept {
    constexpr int W = lanes<V>;
    [&]<std::size_t... I>(std::index_sequence<I...>) EXT_TUQ_LANES_LAMBDA {
        // The pairs of the first half of the lanes, then of the second.
        const V z[2] = {
            __builtin_shufflevector(a, b, (I % 2 ? W : 0) + static_cast<int>(I / 2)...),
            __builtin_shufflevector(a, b, (I % 2 ? W : 0) + W / 2 + static_cast<int>(I / 2)...)};
        const auto put = [&]<std::size_t L>(std::integral_constant<std::size_t, L>)
                             EXT_TUQ_LANES_LAMBDA {
            double *q = p + L * (2 + M);
            const Vec<2> pair = lanes_from<static_cast<int>(2 * L % W)>(
                z[2 * L / W], std::make_index_sequence<2>());
            std::memcpy(q, &pair, sizeof pair);
            std::memcpy(q + 2, row[L] + from, M * sizeof(double));
        };
        (put(std::integral_constant<std::size_t, I>{}), ...);
    }(std::make_index_sequence<W>());
}

// The inverse of load_rows: N columns of lanes<V> rows stored as rows of N
// doubles from p on. Two columns of four or eight rows are interleaved into
// two stores (with Stream, past the caches: p then aligned to the size of
// V); four or more of four rows, a transposition of the first four into four
// stores (then the columns past the fourth lane by lane).
template <int N, bool Stream = false, class V>
EXT_TUQ_LANES_INLINE void store_rows(const V (&col)[N], double *p) noexcept {
    int k = 0;
    if constexpr (lanes<V> == 8 && N == 2) {
        const V lo = __builtin_shufflevector(col[0], col[1], 0, 8, 1, 9, 2, 10, 3, 11);
        const V hi = __builtin_shufflevector(col[0], col[1], 4, 12, 5, 13, 6, 14, 7, 15);
        if constexpr (Stream) {
            stream_aligned(lo, p), stream_aligned(hi, p + 8);
        } else {
            store_unaligned(lo, p), store_unaligned(hi, p + 8);
        }
        k = N;
    } else if constexpr (lanes<V> == 4 && N == 2) {
        const V lo = __builtin_shufflevector(col[0], col[1], 0, 4, 1, 5);
        const V hi = __builtin_shufflevector(col[0], col[1], 2, 6, 3, 7);
        if constexpr (Stream) {
            stream_aligned(lo, p), stream_aligned(hi, p + 4);
        } else {
            store_unaligned(lo, p), store_unaligned(hi, p + 4);
        }
        k = N;
    } else if constexpr (lanes<V> == 4 && N >= 4) {
        V r0 = col[0], r1 = col[1], r2 = col[2], r3 = col[3];
        transpose4(r0, r1, r2, r3);
        store_unaligned(r0, p), store_unaligned(r1, p + N);
        store_unaligned(r2, p + 2 * N), store_unaligned(r3, p + 3 * N);
        k = 4;
    }
    for (; k < N; ++k) store_column(col[k], p + k, N);
}

// Lane i is values[i].
template <class V>
EXT_TUQ_LANES_INLINE V load_lanes(const double *values) noexcept {
    return load_column<V>(values, 1);
}

}  // namespace ext_tuq::simd

#endif
