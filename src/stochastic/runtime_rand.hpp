// The runtime's integer source of 0 .. 32767. Internal to the library.
//
// The C runtime's rand is used and never seeded. Where RAND_MAX is 32767
// (the Windows runtime) it is taken as it is. Where rand has a larger range
// whose size is a multiple of 32768 (glibc: 0 .. 2^31 - 1), each of the
// 32768 results collects the same number of raw values when the raw value is
// divided by range / 32768, so the top 15 bits are taken: no bias. Any other
// range rejects the incomplete last block of 32768 before taking the
// remainder.
#ifndef EXT_TUQ_STOCHASTIC_RUNTIME_RAND_HPP
#define EXT_TUQ_STOCHASTIC_RUNTIME_RAND_HPP

#include <cstdlib>

namespace ext_tuq::stochastic {

// Inline: on the calls of RANDOM_UNIFORM and the inactive EXT_TUQ1 it is the
// whole work besides rand itself.
inline int runtime_rand15() noexcept {
    constexpr unsigned long long range = static_cast<unsigned long long>(RAND_MAX) + 1;
    if constexpr (range == 32768) {
        return std::rand();
    } else if constexpr (range % 32768 == 0) {
        return static_cast<int>(static_cast<unsigned long long>(std::rand()) / (range / 32768));
    } else {
        constexpr unsigned long long limit = range - range % 32768;
        unsigned long long r;
        do {
            r = static_cast<unsigned long long>(std::rand());
        } while (r >= limit);
        return static_cast<int>(r % 32768);
    }
}

}  // namespace ext_tuq::stochastic

#endif
