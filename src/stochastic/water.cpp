// Water-draw counts: events of two kinds among a number of trials.
//
// A trial of a kind counts when p >= d, p its probability and d its current
// comparand from draw_uniform; a NaN probability never counts, p <= 0 never
// counts and p >= 1 always counts (every draw lies strictly inside (0, 1)).
//
// Draw order within one call (g1, g2, ...), which fixes which numbers of the
// sequence each kind compares:
//   1. one draw, discarded;
//   2. if N > 0: a (first comparand of kind 1), then b (of kind 2);
//   3. the trials of kind 1, each followed by a new a;
//   4. the trials of kind 2, each followed by a new b.
// The draw after each kind's last trial is never compared.
//
// count_trials gives the counts and the generator state of these draws made
// one at a time, without making them one at a time (trial_count.hpp).
#include "stochastic/stochastic.hpp"
#include "stochastic/trial_count.hpp"

namespace ext_tuq::stochastic {

WaterCounts water(Draws &draws, std::int32_t N, double p1, double p2, simd::Path path) noexcept {
    draws.draw_uniform();  // discarded
    if (N <= 0) return {0, 0};
    const double a = draws.draw_uniform();
    const double b = draws.draw_uniform();
    const std::int32_t c1 = count_trials(draws, N, p1, a, path);
    const std::int32_t c2 = count_trials(draws, N, p2, b, path);
    return {c1, c2};
}

WaterCounts water2(Draws &draws, std::int32_t N, double p1, double p2, std::int32_t k1,
                   std::int32_t k2, simd::Path path) noexcept {
    draws.draw_uniform();  // discarded
    if (N <= 0) return {0, 0};  // the reductions play no part
    const double a = draws.draw_uniform();
    const double b = draws.draw_uniform();
    const std::int32_t m1 = wrapping_sub(N, k1);
    const std::int32_t m2 = wrapping_sub(N, k2);
    const std::int32_t c1 = m1 > 0 ? count_trials(draws, m1, p1, a, path) : 0;
    const std::int32_t c2 = m2 > 0 ? count_trials(draws, m2, p2, b, path) : 0;
    return {c1, c2};
}

}  // namespace ext_tuq::stochastic
