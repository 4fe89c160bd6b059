// Fast trial counts: the integer threshold, the decomposition of an orbit
// segment by the generator's period and its cheap subgroup, and the portable
// lane kernel.
#include "stochastic/trial_count.hpp"

#include <cmath>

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

namespace detail {

namespace {

constexpr std::uint32_t A = static_cast<std::uint32_t>(MULTIPLIER);

// One position: its depth stride images counted against T.
inline std::uint32_t count_images(std::uint32_t y, std::uint32_t depth, std::uint32_t T) noexcept {
    std::uint32_t c = 0;
    for (std::uint32_t k = 0; k < depth; ++k) {
        c += y <= T ? 1u : 0u;
        y = stride_step(y);
    }
    return c;
}

#if defined(__GNUC__) || defined(__clang__)

// Sixteen lanes as four generic vectors of four 32-bit lanes, which the
// compiler maps onto whatever vector unit the target's baseline has (SSE2 on
// x86-64, NEON on AArch64) or onto scalar code. The images are compared as
// signed integers, every value being below 2^31.
typedef std::uint32_t u32x4 __attribute__((vector_size(16)));
typedef std::int32_t i32x4 __attribute__((vector_size(16)));
constexpr std::uint32_t LANES = 16;
constexpr std::uint32_t LANE_STEP = multiplier_power(LANES);
// 48271^i for the starting lanes, each one multiplication from x.
constexpr const LeadingPowers<LANES> &START = LEADING_POWERS<LANES>;

inline u32x4 stride_step4(u32x4 y) noexcept {
    const u32x4 rotated = (y << STRIDE_ROTATION) | (y >> (31 - STRIDE_ROTATION));
    return ~rotated & static_cast<std::uint32_t>(MERSENNE);
}

inline std::uint64_t lane_sum(i32x4 a) noexcept {
    return std::uint64_t{static_cast<std::uint32_t>(a[0])} + static_cast<std::uint32_t>(a[1]) +
           static_cast<std::uint32_t>(a[2]) + static_cast<std::uint32_t>(a[3]);
}

}  // namespace

std::uint64_t count_block_portable(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                                   std::uint32_t T) noexcept {
    std::uint64_t total = 0;
    std::uint32_t lane[LANES];
    for (std::uint32_t i = 0; i < LANES; ++i) lane[i] = mul_mod(x, START.power[i]);
    // y <= T as T + 1 > y (one signed comparison: both below 2^31).
    const auto above_T = static_cast<std::int32_t>(T + 1u);
    const i32x4 above = {above_T, above_T, above_T, above_T};
    i32x4 a0 = {}, a1 = {}, a2 = {}, a3 = {};  // minus the counts of each lane
    std::uint32_t pending = 0;                  // the most a lane can hold
    std::uint32_t done = 0;
    if (depth == 0) positions = 0;
    while (positions - done >= LANES) {
        if (pending > 0x7FFFFFFFu - depth) {
            total += lane_sum(-a0) + lane_sum(-a1) + lane_sum(-a2) + lane_sum(-a3);
            a0 = a1 = a2 = a3 = i32x4{};
            pending = 0;
        }
        u32x4 y0 = {lane[0], lane[1], lane[2], lane[3]};
        u32x4 y1 = {lane[4], lane[5], lane[6], lane[7]};
        u32x4 y2 = {lane[8], lane[9], lane[10], lane[11]};
        u32x4 y3 = {lane[12], lane[13], lane[14], lane[15]};
        std::uint32_t k = 0;
        for (;;) {
            // A true vector comparison is -1 in its lane.
            a0 += above > reinterpret_cast<i32x4>(y0);
            a1 += above > reinterpret_cast<i32x4>(y1);
            a2 += above > reinterpret_cast<i32x4>(y2);
            a3 += above > reinterpret_cast<i32x4>(y3);
            if (++k == depth) break;
            y0 = stride_step4(y0);
            y1 = stride_step4(y1);
            y2 = stride_step4(y2);
            y3 = stride_step4(y3);
        }
        for (std::uint32_t i = 0; i < LANES; ++i) lane[i] = mul_mod(lane[i], LANE_STEP);
        pending += depth;
        done += LANES;
    }
    total += lane_sum(-a0) + lane_sum(-a1) + lane_sum(-a2) + lane_sum(-a3);
    // Fewer than LANES positions remain; lane[0] is the first of them.
    std::uint32_t y = lane[0];
    for (; done < positions; ++done) {
        total += count_images(y, depth, T);
        y = mul_mod(y, A);
    }
    return total;
}

#else

}  // namespace

// One position at a time.
std::uint64_t count_block_portable(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                                   std::uint32_t T) noexcept {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < positions; ++i) {
        total += count_images(x, depth, T);
        x = mul_mod(x, A);
    }
    return total;
}

#endif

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

    const CountPath level = simd::resolve(path);
    const auto block = [level, threshold](std::uint32_t x, std::uint32_t positions,
                                          std::uint32_t depth) -> std::uint64_t {
        if (positions == 0 || depth == 0) return 0;
        switch (level) {
        case CountPath::Avx512: return detail::count_block_avx512(x, positions, depth, threshold);
        case CountPath::Avx2: return detail::count_block_avx2(x, positions, depth, threshold);
        default: return detail::count_block_portable(x, positions, depth, threshold);
        }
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
