// Literal baselines for the benchmarks: each export's formulas evaluated
// straightforwardly on every call, with the same signature, so the benchmark
// calls both through a function pointer and the call overhead is the same.
#ifndef EXT_TUQ_BENCH_LITERAL_HPP
#define EXT_TUQ_BENCH_LITERAL_HPP

#include <cstdint>

#include "ext_tuq.h"

namespace ext_tuq::bench::literal {

ExternalFunction MPUK_;
ExternalFunction MPUK;
ExternalFunction BOREHOLE;
ExternalFunction SOLAR_RADIATION;
ExternalFunction TUQ_TRANSM_IRRAD_CALC;
ExternalFunction TRANSMRAD_4WALLDISTRIB;
ExternalFunction TUQ_RADIATOR_CALC;
ExternalFunction EXT_TUQ1;        // plain (non-atomic) Schrage step and division
ExternalFunction RANDOM_UNIFORM;
ExternalFunction WATER;           // one draw at a time, a division and a compare per trial
ExternalFunction WATER2;

// No formula at all: copies inputs[0] to outputs[0]. The cost of the call and
// the loop alone, the floor under every per-call figure.
ExternalFunction EMPTY;

// The literal generator's state; starts at the library's seed.
extern std::int32_t state;

}  // namespace ext_tuq::bench::literal

#endif
