// Selector-only factors of the pipe pair and twin pipe, computed once per
// selector pair and reused.
//
// Everything in MPUK_ and MPUK that depends only on the size index and the
// insulation series (the logarithms and powers of the resistances, Fs and Fm,
// 1/Rs, 1/Ra, Sg, Sp, Sc) is the same on every call with those selectors. A
// call that finds its entry filled reads the stored doubles instead of
// evaluating pair_factors or twin_factors again; the stored doubles are the
// values those functions return on this platform (same code, same
// mathematical library), so the results are bit-identical to evaluating
// every call afresh.
//
// Filling without locks and without data races. Each entry has a state byte:
// 0 empty, 1 being filled, 2 ready. A caller that does not see 2 (acquire
// load) evaluates the factors itself; it then tries to move the state from 0
// to 1, and only the one caller that succeeds stores the doubles and
// publishes them by a release store of 2. Nobody waits: a caller that loses
// the exchange, or sees 1, just uses its own result. The doubles are read
// only after an acquire load has seen 2, so every read happens after the one
// write.
//
// The tables are static data initialised to zero (constant initialisation,
// no start-up code, nothing to release at unload): 17 sizes x 4 series for
// the pair, 17 sizes x 2 series for the twin pipe, indexed like the casing
// tables.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ground/ground.hpp"
#include "ground/tables.hpp"

namespace ext_tuq::ground {

namespace {

enum : std::uint8_t { EMPTY = 0, FILLING = 1, READY = 2 };

template <class Factors>
struct Entry {
    std::atomic<std::uint8_t> state;
    Factors value;
};
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

constinit Entry<PairFactors> pair_cache[4 * kSizeCount] = {};
constinit Entry<TwinFactors> twin_cache[2 * kSizeCount] = {};

template <class Factors, class Evaluate>
Factors cached(Entry<Factors> &entry, Evaluate evaluate) noexcept {
    if (entry.state.load(std::memory_order_acquire) == READY) return entry.value;
    const Factors f = evaluate();
    std::uint8_t expected = EMPTY;
    if (entry.state.compare_exchange_strong(expected, FILLING, std::memory_order_relaxed,
                                            std::memory_order_relaxed)) {
        entry.value = f;
        entry.state.store(READY, std::memory_order_release);
    }
    return f;
}

}  // namespace

PairFactors pair_factors_cached(std::int32_t size, std::int32_t series) noexcept {
    return cached(pair_cache[casing_index(series, size)],
                  [=] { return pair_factors(size, series); });
}

TwinFactors twin_factors_cached(std::int32_t size, std::int32_t series) noexcept {
    return cached(twin_cache[casing_index(series, size)],
                  [=] { return twin_factors(size, series); });
}

}  // namespace ext_tuq::ground
