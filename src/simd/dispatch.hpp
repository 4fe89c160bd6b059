// Which level of vector code runs (simd/levels.hpp): the levels this build
// has and this processor runs, asked once, and the one choice of a table's
// entry by level. Internal to the library.
#ifndef EXT_TUQ_SIMD_DISPATCH_HPP
#define EXT_TUQ_SIMD_DISPATCH_HPP

#include "simd/levels.hpp"

namespace ext_tuq::simd {

// A level of lane code, in the order of the list. Best is the highest the
// processor runs; a level asked for explicitly (tests, benchmarks) runs
// where the processor has it and otherwise falls to the highest level below
// it that it has.
enum class Path : int {
    Best = -1,
#define EXT_TUQ_LEVEL_ENUM(L) L,
    EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_ENUM)
#undef EXT_TUQ_LEVEL_ENUM
};

// The number of levels this build has.
inline constexpr int kLevels = 0
#define EXT_TUQ_LEVEL_COUNT(L) +1
    EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_COUNT)
#undef EXT_TUQ_LEVEL_COUNT
    ;

// Whether this build has level p and this processor runs it.
bool available(Path p) noexcept;

// The level that runs for `requested`: never Best.
Path resolve(Path requested) noexcept;

// "portable", "avx2", ...; "best" for Best.
const char *name(Path p) noexcept;

// The entry of a table indexed by level (in the order of the list) for the
// level that runs for `requested`.
template <class T>
const T &pick(const T (&table)[kLevels], Path requested) noexcept {
    return table[static_cast<int>(resolve(requested))];
}

}  // namespace ext_tuq::simd

#endif
