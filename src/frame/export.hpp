// The boundary layer: how an export is defined, and the active-word protocol.
//
// Each export is defined with EXT_TUQ_EXPORT, which checks at compile time
// that it has exactly the type ExternalFunction declared in the public
// header, and then unpacks the host's vectors by named slots into a call of
// a plain typed function of its subsystem.
//
// Every export starts on a 64-byte boundary (one cache line).
#ifndef EXT_TUQ_FRAME_EXPORT_HPP
#define EXT_TUQ_FRAME_EXPORT_HPP

#include <cstdint>
#include <limits>
#include <type_traits>

#include "ext_tuq.h"

#define EXT_TUQ_EXPORT(name)                                                   \
    static_assert(std::is_same_v<decltype(name), ExternalFunction>,            \
                  #name " must have the type ExternalFunction");               \
    extern "C" [[gnu::aligned(64)]] void name(                                 \
        void *, void *, [[maybe_unused]] const double *inputs,                 \
        [[maybe_unused]] const std::int32_t *active, double *outputs,          \
        [[maybe_unused]] std::int32_t *active_echo)

namespace ext_tuq::frame {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The last step of every active export: read the active word again and store
// it, unchanged, in the echo word.
inline void echo_active(const std::int32_t *active, std::int32_t *active_echo) noexcept {
    *active_echo = *active;
}

}  // namespace ext_tuq::frame

#endif
