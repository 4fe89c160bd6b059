// Exports of the buried-pipe and borehole functions: MPUK_, MPUK, BOREHOLE.
// None of them uses the active word; `active` and `active_echo` are never
// dereferenced and may be null.
#include <cstddef>
#include <cstring>

#include "frame/convert.hpp"
#include "frame/export.hpp"
#include "ground/borehole.hpp"
#include "ground/factor_cache.hpp"
#include "ground/ground.hpp"
#include "ground/pipe_loss.hpp"

namespace {

using ext_tuq::frame::kNaN;
using ext_tuq::frame::to_count;
namespace ground = ext_tuq::ground;

// Slots shared by MPUK_ and MPUK.
enum PipeIn { PIPE_SIZE, PIPE_SERIES, PIPE_T1, PIPE_T2, PIPE_TG };
enum PairOut { PAIR_Q1, PAIR_Q2 };
enum TwinOut { TWIN_Q1, TWIN_Q2, TWIN_SG, TWIN_SP, TWIN_SC };

enum BoreholeIn {
    BH_TB, BH_T1, BH_T2, BH_LAMBDA_P, BH_LAMBDA_F, BH_LAMBDA_G,
    BH_DI, BH_DP, BH_DB, BH_E, BH_H,
};
enum BoreholeOut { BH_Q1, BH_Q2, BH_R11, BH_R12 };

void write_twin_nan(double *outputs) noexcept {
    for (int k = TWIN_Q1; k <= TWIN_SC; ++k) outputs[k] = kNaN;
}

// Always inlined: in MPUK's common path it is the whole call.
[[gnu::always_inline]] inline void write_twin(const ground::TwinFactors &f, double T1, double T2,
                                              double Tg, double *outputs) noexcept {
    const ground::TwinLoss q = ground::twin_loss(f, T1, T2, Tg);
    outputs[TWIN_Q1] = q.q1;
    outputs[TWIN_Q2] = q.q2;
    // Sg, Sp, Sc lie side by side in the factors as in the outputs: one
    // block copy (a 16-byte and an 8-byte move).
    static_assert(offsetof(ground::TwinFactors, Sp) == offsetof(ground::TwinFactors, Sg) + 8 &&
                  offsetof(ground::TwinFactors, Sc) == offsetof(ground::TwinFactors, Sg) + 16);
    static_assert(TWIN_SP == TWIN_SG + 1 && TWIN_SC == TWIN_SG + 2);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&f);
    std::memcpy(outputs + TWIN_SG, bytes + offsetof(ground::TwinFactors, Sg), 3 * sizeof(double));
}

// MPUK for a selector pair whose table entry is not ready, or whose pipes do
// not fit: apart from the common path, so that path needs no stack frame.
[[gnu::noinline]] void twin_first_use(std::int32_t size, std::int32_t series, double T1,
                                      double T2, double Tg, double *outputs) noexcept {
    ground::TwinFactors f;
    if (!ground::fill_twin_factors(size, series, f)) {
        write_twin_nan(outputs);
        return;
    }
    write_twin(f, T1, T2, Tg, outputs);
}

}  // namespace

// Pipe pair heat loss. A selector outside the tables reads no table: both
// outputs are NaN. The factors come from the table of cached factors.
EXT_TUQ_EXPORT(MPUK_) {
    const std::int32_t size = to_count(inputs[PIPE_SIZE]);
    const std::int32_t series = to_count(inputs[PIPE_SERIES]);
    const double T1 = inputs[PIPE_T1];
    const double T2 = inputs[PIPE_T2];
    const double Tg = inputs[PIPE_TG];
    if (!ground::pair_selectors_valid(size, series)) [[unlikely]] {
        outputs[PAIR_Q1] = kNaN;
        outputs[PAIR_Q2] = kNaN;
        return;
    }
    ground::PairLoss q;
    if (const ground::PairFactors *f = ground::pair_factors_ready(size, series)) [[likely]] {
        q = ground::pair_loss(*f, T1, T2, Tg);
    } else {
        q = ground::pair_loss(ground::fill_pair_factors(size, series), T1, T2, Tg);
    }
    outputs[PAIR_Q1] = q.q1;
    outputs[PAIR_Q2] = q.q2;
}

// Twin pipe heat loss. A selector outside the tables, or a pair of service
// pipes that does not fit inside its casing, gives NaN in all five outputs.
EXT_TUQ_EXPORT(MPUK) {
    const std::int32_t size = to_count(inputs[PIPE_SIZE]);
    const std::int32_t series = to_count(inputs[PIPE_SERIES]);
    const double T1 = inputs[PIPE_T1];
    const double T2 = inputs[PIPE_T2];
    const double Tg = inputs[PIPE_TG];
    if (!ground::twin_selectors_in_table(size, series)) [[unlikely]] {
        write_twin_nan(outputs);
        return;
    }
    if (const ground::TwinFactors *f = ground::twin_factors_ready(size, series)) [[likely]] {
        write_twin(*f, T1, T2, Tg, outputs);
        return;
    }
    twin_first_use(size, series, T1, T2, Tg, outputs);
}

// Borehole U-pipe resistances and leg heat flows.
EXT_TUQ_EXPORT(BOREHOLE) {
    const ground::BoreholeInput in{
        inputs[BH_TB],       inputs[BH_T1], inputs[BH_T2], inputs[BH_LAMBDA_P],
        inputs[BH_LAMBDA_F], inputs[BH_LAMBDA_G], inputs[BH_DI], inputs[BH_DP],
        inputs[BH_DB],       inputs[BH_E],  inputs[BH_H],
    };
    const ground::BoreholeResult r = ground::borehole(in);
    outputs[BH_R11] = r.R11;
    outputs[BH_R12] = r.R12;
    outputs[BH_Q1] = r.q1;
    outputs[BH_Q2] = r.q2;
}
