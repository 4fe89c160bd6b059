// Exports of the stochastic functions. EXT_TUQ1 and RANDOM_UNIFORM use the
// active word and never read `inputs` (it may be null); WATER and WATER2 do
// not use the active word. Every call that draws is one atomic step of the
// shared generator.
#include "frame/convert.hpp"
#include "frame/export.hpp"
#include "stochastic/runtime_rand.hpp"
#include "stochastic/stochastic.hpp"

namespace {

using ext_tuq::frame::echo_active;
using ext_tuq::frame::to_count;
namespace stochastic = ext_tuq::stochastic;

enum UniformOut { U_VALUE };
enum WaterIn { W_N, W_UNUSED, W_P1, W_P2 };
enum Water2In { W2_N, W2_P1, W2_P2, W2_K1, W2_K2 };
enum WaterOut { W_TRIALS, W_C1, W_C2 };

void write_counts(double *outputs, std::int32_t N, stochastic::WaterCounts c) noexcept {
    outputs[W_TRIALS] = static_cast<double>(N);
    outputs[W_C1] = static_cast<double>(c.c1);
    outputs[W_C2] = static_cast<double>(c.c2);
}

}  // namespace

// Active: one draw of the library's generator. Inactive: 1 + r/32768 from
// the runtime's rand; the generator does not move.
EXT_TUQ_EXPORT(EXT_TUQ1) {
    double v;
    if (*active != 0) {
        v = stochastic::with_generator([](stochastic::Draws &d) { return d.draw_uniform(); });
    } else {
        v = stochastic::tuq1_inactive_value(stochastic::runtime_rand15());
    }
    outputs[U_VALUE] = v;
    echo_active(active, active_echo);
}

// Active: r / 32767 from the runtime's rand. Inactive: 1.0, rand not called.
EXT_TUQ_EXPORT(RANDOM_UNIFORM) {
    if (*active != 0) {
        outputs[U_VALUE] = stochastic::runtime_uniform_value(stochastic::runtime_rand15());
    } else {
        outputs[U_VALUE] = 1.0;
    }
    echo_active(active, active_echo);
}

// N trials of each kind. inputs[1] is never read.
EXT_TUQ_EXPORT(WATER) {
    const std::int32_t N = to_count(inputs[W_N]);
    const double p1 = inputs[W_P1];
    const double p2 = inputs[W_P2];
    const stochastic::WaterCounts c = stochastic::with_generator_block(
        stochastic::water_draw_count(N),
        [&](stochastic::Draws &d) { return stochastic::water(d, N, p1, p2); });
    write_counts(outputs, N, c);
}

// N - k1 and N - k2 trials (32-bit wrap-around); outputs[0] is N itself.
EXT_TUQ_EXPORT(WATER2) {
    const std::int32_t N = to_count(inputs[W2_N]);
    const double p1 = inputs[W2_P1];
    const double p2 = inputs[W2_P2];
    const std::int32_t k1 = to_count(inputs[W2_K1]);
    const std::int32_t k2 = to_count(inputs[W2_K2]);
    const stochastic::WaterCounts c = stochastic::with_generator_block(
        stochastic::water2_draw_count(N, k1, k2),
        [&](stochastic::Draws &d) { return stochastic::water2(d, N, p1, p2, k1, k2); });
    write_counts(outputs, N, c);
}
