// The tables of selector-only pipe factors and their filling (see
// factor_cache.hpp for the protocol).
#include "ground/factor_cache.hpp"

namespace ext_tuq::ground {

// Zero-initialised static data: every entry starts empty.
constinit PairCacheEntry pair_factor_cache[4 * kCacheRow] = {};
constinit TwinCacheEntry twin_factor_cache[2 * kCacheRow] = {};

namespace {

// Claims an empty entry (0 -> 1); true for the one caller that may store.
bool claim(std::atomic<std::uint8_t> &state) noexcept {
    std::uint8_t expected = FACTORS_EMPTY;
    return state.compare_exchange_strong(expected, FACTORS_FILLING, std::memory_order_relaxed,
                                         std::memory_order_relaxed);
}

}  // namespace

PairFactors fill_pair_factors(std::int32_t size, std::int32_t series) noexcept {
    const PairFactors f = pair_factors(size, series);
    PairCacheEntry &e = pair_factor_cache[pair_cache_index(size, series)];
    if (claim(e.state)) {
        e.factors = f;
        e.state.store(FACTORS_READY, std::memory_order_release);
    }
    return f;
}

bool fill_twin_factors(std::int32_t size, std::int32_t series, TwinFactors &out) noexcept {
    TwinCacheEntry &e = twin_factor_cache[twin_cache_index(size, series)];
    if (e.state.load(std::memory_order_relaxed) == FACTORS_READY_UNFIT) return false;
    const bool fits = twin_selectors_valid(size, series);
    // Every table entry gets its factors, fitting or not; only fitting ones
    // are handed out.
    const TwinFactors f = twin_factors(size, series);
    if (claim(e.state)) {
        e.factors = f;
        e.state.store(fits ? FACTORS_READY : FACTORS_READY_UNFIT, std::memory_order_release);
    }
    out = f;
    return fits;
}

}  // namespace ext_tuq::ground
