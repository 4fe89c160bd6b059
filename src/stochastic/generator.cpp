// The process-wide generator state.
//
// std::atomic<int32_t> has a constexpr constructor, so this is constant
// initialisation: the value 123456789 sits in the image's data section and no
// code runs at load. The library must stay unloadable so that a reload really
// starts again from the seed; nothing here registers destructors or makes the
// object unique across the process.
#include "stochastic/stochastic.hpp"

namespace ext_tuq::stochastic {

constinit std::atomic<std::int32_t> generator_state{SEED};

}  // namespace ext_tuq::stochastic
