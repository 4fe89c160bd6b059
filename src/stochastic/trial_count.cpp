// Fast trial counts: the integer threshold, the decomposition of an orbit
// segment by the generator's period and its cheap subgroup, and the lane
// kernel at every level.
#include "simd/lane_warnings.hpp"

#include "stochastic/trial_count.hpp"

#include "simd/vec.hpp"

#include <cmath>
#include <utility>

#include "stochastic/jump.hpp"

namespace ext_tuq::stochastic {

// ---- The threshold ---------------------------------------------------------
//
// Let d(t) = fl(t / 2147483647.0), the double the generator returns for the
// state t (t converts to double exactly, then one division rounded to
// nearest). t / M is strictly increasing in t over the reals, and rounding to
// nearest is monotone non-decreasing, so d(t) is non-decreasing in t. Hence
// {t : d(t) <= p} is a prefix of 0, 1, 2, ...: if d(t) <= p then
// d(t') <= d(t) <= p for every t' < t. With T its largest element (within
// 0 .. M - 1), d(t) <= p holds exactly for t <= T. When the prefix is empty
// (p < 0, including -inf) or the comparison is never true (p NaN), T = 0
// still gives the right answer for every state, since states are at least 1.
// When p >= d(M - 1), which includes every p >= 1, T = M - 1 and every state
// counts. p = +-0.0 gives T = 0 (d(0) = 0 <= 0, but no state is 0).
//
// T itself is found from the estimate floor(p M), which is within a step or
// two of it, then settled by the very comparison d(t) <= p, so the result
// does not depend on how p M was rounded.
std::int32_t trial_threshold(double p) noexcept {
    constexpr std::int32_t top = MODULUS - 1;  // the largest state
    const auto fits = [p](std::int32_t t) { return state_to_uniform(t) <= p; };
    if (!(p > 0.0)) return 0;  // NaN, -inf .. -0.0, +0.0
    if (fits(top)) return top;  // also every p >= 1 and +inf
    // Here 0 < p < d(top) < 1, so p M lies in (0, M) and converts safely.
    double estimate = std::floor(p * 2147483647.0);
    if (estimate > static_cast<double>(top)) estimate = static_cast<double>(top);
    std::int32_t t = static_cast<std::int32_t>(estimate);
    while (t > 0 && !fits(t)) --t;
    while (t < top && fits(t + 1)) ++t;
    return t;
}

// ---- The lane kernels ------------------------------------------------------
//
// Written once over vectors of W 32-bit lanes (the level's words) and
// instantiated for every level of the list (simd/levels.hpp) in a function
// carrying that level's target attributes. A pass takes 4 W consecutive
// positions: their states are kept in eight vectors of W / 2 64-bit lanes,
// stepped together by 48271^(4 W) (the products of the low halves, then the
// two folds of mul_mod), and packed, the low half of each lane, into four
// vectors of W 32-bit lanes for the stride images, which are compared with
// the threshold, a true comparison adding one in its lane. The order of the
// positions within the lanes does not matter to a count.

namespace detail {

namespace {

constexpr std::uint32_t A = static_cast<std::uint32_t>(MULTIPLIER);

// One position at a time: its depth stride images counted against T.
std::uint64_t count_block_scalar(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                                 std::uint32_t T) noexcept {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < positions; ++i) {
        std::uint32_t y = x;
        for (std::uint32_t k = 0; k < depth; ++k) {
            total += y <= T ? 1u : 0u;
            y = stride_step(y);
        }
        x = mul_mod(x, A);
    }
    return total;
}

template <int W>
struct Words {
    typedef std::uint32_t u32 __attribute__((vector_size(4 * W)));
    typedef std::int32_t i32 __attribute__((vector_size(4 * W)));
    using u64 = simd::U64<W / 2>;
};

// mul_mod in every 64-bit lane, x and a below 2^31.
template <class U>
EXT_TUQ_LANES_INLINE U mul_mod_lanes(const U &x, const U &a) noexcept {
    const U p = simd::mul_low_halves<static_cast<int>(sizeof(U) / 8)>(x, a);
    const U s = (p & MERSENNE) + (p >> 31);
    return (s & MERSENNE) + (s >> 31);
}

// The low halves of the lanes of lo and hi, in this order, as 32-bit lanes.
template <class u32, class U, std::size_t... I>
EXT_TUQ_LANES_INLINE u32 low_halves(const U &lo, const U &hi, std::index_sequence<I...>) noexcept {
    return __builtin_shufflevector(reinterpret_cast<u32>(lo), reinterpret_cast<u32>(hi),
                                   (2 * static_cast<int>(I))...);
}

// a plus one in the lanes where m is true: a masked addition where the
// comparison gives a mask register, else less the all-ones lanes of m.
template <bool Masks, class M, class I>
EXT_TUQ_LANES_INLINE I count_where(const M &m, const I &a) noexcept {
    if constexpr (Masks) {
        return m ? a + 1 : a;
    } else {
        return a - m;
    }
}

template <int W, bool Masks>
EXT_TUQ_LANES_INLINE std::uint64_t count_block_lanes(std::uint32_t x, std::uint32_t positions,
                                                     std::uint32_t depth,
                                                     std::uint32_t T) noexcept {
    using u32 = typename Words<W>::u32;
    using i32 = typename Words<W>::i32;
    using u64 = typename Words<W>::u64;
    constexpr int H = W / 2;            // 64-bit lanes a vector
    constexpr std::uint32_t G = 4 * W;  // positions per pass
    constexpr const LeadingPowers<G> &START = LEADING_POWERS<G>;
    if (positions < G || depth == 0) return count_block_scalar(x, positions, depth, T);
    const u64 step = u64{} + multiplier_power(G);
    // Vector j holds positions H j .. H j + H - 1 of a pass. Named vectors,
    // not an array, so that they stay in registers.
    u64 w0, w1, w2, w3, w4, w5, w6, w7;
    {
        u64 start[8];
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < H; ++i) start[j][i] = mul_mod(x, START.power[j * H + i]);
        w0 = start[0], w1 = start[1], w2 = start[2], w3 = start[3];
        w4 = start[4], w5 = start[5], w6 = start[6], w7 = start[7];
    }
    constexpr auto halves = std::make_index_sequence<W>();
    // y <= T as T + 1 > y, signed: both below 2^31.
    const i32 above = i32{} + static_cast<std::int32_t>(T + 1u);
    i32 a0 = {}, a1 = {}, a2 = {}, a3 = {};  // the counts of each lane
    std::uint32_t pending = 0;               // the most a lane can hold
    std::uint64_t total = 0;
    const auto drain = [&]() EXT_TUQ_LANES_LAMBDA {
        const i32 sum = a0 + a1 + a2 + a3;  // no lane above 2^31 - 1: pending
        for (int i = 0; i < W; ++i) total += static_cast<std::uint32_t>(sum[i]);
        a0 = a1 = a2 = a3 = i32{};
        pending = 0;
    };
    std::uint32_t done = 0;
    while (positions - done >= G) {
        if (pending > 0x1FFFFFFFu - depth) drain();
        u32 y0 = low_halves<u32>(w0, w1, halves), y1 = low_halves<u32>(w2, w3, halves);
        u32 y2 = low_halves<u32>(w4, w5, halves), y3 = low_halves<u32>(w6, w7, halves);
        std::uint32_t k = 0;
        for (;;) {
            a0 = count_where<Masks>(above > reinterpret_cast<i32>(y0), a0);
            a1 = count_where<Masks>(above > reinterpret_cast<i32>(y1), a1);
            a2 = count_where<Masks>(above > reinterpret_cast<i32>(y2), a2);
            a3 = count_where<Masks>(above > reinterpret_cast<i32>(y3), a3);
            if (++k == depth) break;
            // stride_step: ~rotl31(y, 3) & M.
            y0 = ~((y0 << STRIDE_ROTATION) | (y0 >> (31 - STRIDE_ROTATION))) & MERSENNE;
            y1 = ~((y1 << STRIDE_ROTATION) | (y1 >> (31 - STRIDE_ROTATION))) & MERSENNE;
            y2 = ~((y2 << STRIDE_ROTATION) | (y2 >> (31 - STRIDE_ROTATION))) & MERSENNE;
            y3 = ~((y3 << STRIDE_ROTATION) | (y3 >> (31 - STRIDE_ROTATION))) & MERSENNE;
        }
        w0 = mul_mod_lanes(w0, step), w1 = mul_mod_lanes(w1, step);
        w2 = mul_mod_lanes(w2, step), w3 = mul_mod_lanes(w3, step);
        w4 = mul_mod_lanes(w4, step), w5 = mul_mod_lanes(w5, step);
        w6 = mul_mod_lanes(w6, step), w7 = mul_mod_lanes(w7, step);
        pending += depth;
        done += G;
    }
    drain();
    // Fewer than G positions remain; lane 0 of w0 holds the first of them.
    return total + count_block_scalar(static_cast<std::uint32_t>(w0[0]), positions - done,
                                      depth, T);
}

// Whether level L's comparisons give mask registers (a level that does not
// say has none).
template <class L>
constexpr bool kMasks = [] {
    if constexpr (requires { L::mask_registers; }) {
        return L::mask_registers;
    } else {
        return false;
    }
}();

using CountFunction = std::uint64_t(std::uint32_t, std::uint32_t, std::uint32_t,
                                    std::uint32_t) noexcept;

#define EXT_TUQ_COUNT_LEVEL(L)                                                              \
    EXT_TUQ_TARGET_##L std::uint64_t count_block_##L(std::uint32_t x, std::uint32_t positions, \
                                                     std::uint32_t depth,                   \
                                                     std::uint32_t T) noexcept {            \
        return count_block_lanes<simd::level::L::words, kMasks<simd::level::L>>(x, positions, \
                                                                                depth, T);  \
    }
EXT_TUQ_LEVELS(EXT_TUQ_COUNT_LEVEL)
#undef EXT_TUQ_COUNT_LEVEL

constexpr CountFunction *kCountLevels[] = {
#define EXT_TUQ_COUNT_POINTER(L) count_block_##L,
    EXT_TUQ_LEVELS(EXT_TUQ_COUNT_POINTER)
#undef EXT_TUQ_COUNT_POINTER
};

}  // namespace

std::uint64_t count_block(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                          std::uint32_t T, CountPath path) noexcept {
    return simd::pick(kCountLevels, path)(x, positions, depth, T);
}

}  // namespace detail

// ---- The orbit segment -----------------------------------------------------
//
// x_(j + STRIDE) is the cheap stride image of x_j, so the segment x_1 .. x_n
// with n = q STRIDE + r (0 <= r < STRIDE) is, position by position over
// x_1 .. x_STRIDE: x_i and its q images for i <= r, and x_i with its q - 1
// images for r < i <= STRIDE. Only the STRIDE (or n, when shorter) positions
// need a full modular multiplication; the images cost a rotation each.
//
// The whole period visits every state 1 .. M - 1 once, so a segment of
// PERIOD states contains exactly T states at most T, and a segment longer
// than half a period is counted as that whole period less the states of its
// complement x_(n+1) .. x_PERIOD, the segment of PERIOD - n states after x_n.
std::uint32_t count_orbit_at_most(std::int32_t x0, std::uint32_t n, std::int32_t T,
                                  CountPath path) noexcept {
    if (n == 0 || T <= 0) return 0;
    const auto threshold = static_cast<std::uint32_t>(T);
    if (threshold >= PERIOD) return n;  // every state counts
    if (n >= PERIOD) return threshold;
    if (n > PERIOD / 2) {
        return threshold - count_orbit_at_most(jump(x0, n), PERIOD - n, T, path);
    }

    const auto block = [path, threshold](std::uint32_t x, std::uint32_t positions,
                                         std::uint32_t depth) -> std::uint64_t {
        if (positions == 0 || depth == 0) return 0;
        return detail::count_block(x, positions, depth, threshold, path);
    };

    const std::uint32_t x1 = static_cast<std::uint32_t>(jump(x0, 1));
    std::uint64_t count;
    if (n < STRIDE) {
        count = block(x1, n, 1);
    } else {
        const std::uint32_t q = n / STRIDE;
        const std::uint32_t r = n % STRIDE;
        const std::uint32_t x_after_r = static_cast<std::uint32_t>(jump(x0, std::uint64_t{r} + 1));
        count = block(x1, r, q + 1) + block(x_after_r, STRIDE - r, q);
    }
    return static_cast<std::uint32_t>(count);
}

std::int32_t count_trials(Draws &draws, std::int32_t m, double p, double first,
                          CountPath path) noexcept {
    if (m <= 0) return 0;
    const std::int32_t T = trial_threshold(p);
    const std::int32_t x0 = draws.state();
    const auto rest = static_cast<std::uint32_t>(m) - 1u;  // x_1 .. x_(m-1)
    const std::uint32_t count = (p >= first ? 1u : 0u) + count_orbit_at_most(x0, rest, T, path);
    draws.set_state(jump(x0, static_cast<std::uint32_t>(m)));
    return static_cast<std::int32_t>(count);
}

}  // namespace ext_tuq::stochastic
