// Selector-only factors of the pipe pair and the twin pipe (Fs, Fm; 1/Rs,
// 1/Ra, Sg, Sp, Sc), computed once per selector pair and reused. A stored
// entry holds exactly what pair_factors or twin_factors returned, so a cached
// call gives the bits of a fresh evaluation.
//
// Filling, without locks or data races: each entry has a state byte, 0 empty,
// 1 being filled, 2 ready (twin pipe: 2 ready and the service pipes fit the
// casing, 3 ready and they do not). A caller that does not see 2 (acquire
// load) evaluates the factors itself and tries to move the state from 0 to 1;
// only the caller that succeeds stores the doubles, then publishes them with
// a release store of 2 (or 3). Nobody waits. The doubles are read only after
// an acquire load has seen 2.
//
// The tables are zero-initialised static data (no start-up code, nothing to
// release at unload): one row of 32 entries per series, lowest series first,
// 4 rows for the pair and 2 for the twin pipe; sizes 0 .. 16 use the first 17
// entries.
#ifndef EXT_TUQ_GROUND_FACTOR_CACHE_HPP
#define EXT_TUQ_GROUND_FACTOR_CACHE_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ground/ground.hpp"
#include "ground/tables.hpp"

namespace ext_tuq::ground {

enum : std::uint8_t {
    FACTORS_EMPTY = 0,
    FACTORS_FILLING = 1,
    FACTORS_READY = 2,
    FACTORS_READY_UNFIT = 3,  // twin pipe: ready, the service pipes do not fit
};
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

// Entries padded to a power of two: an entry's address is one shift of its
// index.
struct alignas(32) PairCacheEntry {
    std::atomic<std::uint8_t> state;
    PairFactors factors;
};

struct alignas(64) TwinCacheEntry {
    std::atomic<std::uint8_t> state;
    TwinFactors factors;
};

// Rows a power of two long: an entry's index is a shift and an or.
inline constexpr std::size_t kCacheRow = 32;
static_assert(kSizeCount <= static_cast<int>(kCacheRow));

extern PairCacheEntry pair_factor_cache[4 * kCacheRow];
extern TwinCacheEntry twin_factor_cache[2 * kCacheRow];

// Entry of (size, series): series 1 .. 4 for the pair, 3 or 4 for the twin.
inline std::size_t pair_cache_index(std::int32_t size, std::int32_t series) noexcept {
    return (static_cast<std::size_t>(static_cast<std::uint32_t>(series) - 1u) * kCacheRow) |
           static_cast<std::uint32_t>(size);
}
inline std::size_t twin_cache_index(std::int32_t size, std::int32_t series) noexcept {
    return (static_cast<std::size_t>(static_cast<std::uint32_t>(series) - 3u) * kCacheRow) |
           static_cast<std::uint32_t>(size);
}

// The filled factors of a selector pair, or null while its entry is not
// ready. Selectors as for pair_factors.
inline const PairFactors *pair_factors_ready(std::int32_t size, std::int32_t series) noexcept {
    const PairCacheEntry &e = pair_factor_cache[pair_cache_index(size, series)];
    return e.state.load(std::memory_order_acquire) == FACTORS_READY ? &e.factors : nullptr;
}

// The first use of a selector pair (entry not ready): pair_factors(size,
// series), offered to the table. Out of line, so the exports' common path
// stays small.
PairFactors fill_pair_factors(std::int32_t size, std::int32_t series) noexcept;

// The filled factors of a twin selector pair whose service pipes fit the
// casing, or null (entry not ready, or the pipes do not fit). Selectors: size
// 0 .. 16, series 3 or 4.
inline const TwinFactors *twin_factors_ready(std::int32_t size, std::int32_t series) noexcept {
    const TwinCacheEntry &e = twin_factor_cache[twin_cache_index(size, series)];
    return e.state.load(std::memory_order_acquire) == FACTORS_READY ? &e.factors : nullptr;
}

// Whenever twin_factors_ready gives null: twin_selectors_valid(size,
// series), and when true twin_factors(size, series) in `out`. Evaluates and
// offers the result to the table unless the entry already records that the
// pipes do not fit.
bool fill_twin_factors(std::int32_t size, std::int32_t series, TwinFactors &out) noexcept;

}  // namespace ext_tuq::ground

#endif
