// Counting the trials of one kind of water draw without making the draws
// one at a time. Internal to the library.
//
// A run of m trials against p, its first comparand already drawn, compares
// p >= first, then p >= x_j / 2147483647.0 for the states x_1 .. x_(m-1) that
// follow the generator's current state x_0, and leaves the generator at x_m.
// The fast count replaces each double comparison by an integer one against a
// threshold state, counts the states of the orbit segment at or below it by
// stepping many lanes at once, and jumps the generator by 48271^m.
#ifndef EXT_TUQ_STOCHASTIC_TRIAL_COUNT_HPP
#define EXT_TUQ_STOCHASTIC_TRIAL_COUNT_HPP

#include <cstdint>

#include "simd/dispatch.hpp"
#include "stochastic/stochastic.hpp"

namespace ext_tuq::stochastic {

// The literal evaluation: m trials, one draw and one double comparison each.
inline std::int32_t count_trials_literal(Draws &draws, std::int32_t m, double p,
                                         double first) noexcept {
    std::int32_t count = 0;
    double d = first;
    for (std::int32_t i = 0; i < m; ++i) {
        if (p >= d) ++count;
        d = draws.draw_uniform();
    }
    return count;
}

// The largest t in 0 .. 2^31 - 2 with t / 2147483647.0 <= p, or 0 where no
// t qualifies (p < 0, NaN). For every state t in 1 .. 2^31 - 2,
// p >= t / 2147483647.0 exactly when t <= trial_threshold(p).
std::int32_t trial_threshold(double p) noexcept;

// Which lane code counts: the best the processor offers, or one forced (for
// tests and benchmarks), falling to a lower level the processor has.
using CountPath = simd::Path;

// The number of states among x_1 .. x_n (x_j = 48271^j x0 mod 2^31 - 1) that
// are at most T; n at most 2^31 - 2, x0 a state, T in 0 .. 2^31 - 2.
std::uint32_t count_orbit_at_most(std::int32_t x0, std::uint32_t n, std::int32_t T,
                                  CountPath path = CountPath::Best) noexcept;

// The same result and the same final state as count_trials_literal.
std::int32_t count_trials(Draws &draws, std::int32_t m, double p, double first,
                          CountPath path = CountPath::Best) noexcept;

namespace detail {

// The lane kernel at the level that runs for `path`: for `positions`
// consecutive states y_0 = x, y_1 = 48271 x, ..., each with its `depth`
// stride images y, s(y), s(s(y)), ... (s the step by STRIDE states), the
// number of those values at most T.
std::uint64_t count_block(std::uint32_t x, std::uint32_t positions, std::uint32_t depth,
                          std::uint32_t T, CountPath path = CountPath::Best) noexcept;

}  // namespace detail

}  // namespace ext_tuq::stochastic

#endif
