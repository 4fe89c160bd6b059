// Stochastic inputs: the library's Lehmer generator, the runtime's integer
// source, and the water-draw counts. Internal to the library.
#ifndef EXT_TUQ_STOCHASTIC_STOCHASTIC_HPP
#define EXT_TUQ_STOCHASTIC_STOCHASTIC_HPP

#include <atomic>
#include <cstdint>

#include "simd/dispatch.hpp"

namespace ext_tuq::stochastic {

// ---- The generator -------------------------------------------------------
//
// Lehmer's multiplicative congruential generator x' = 48271 x mod (2^31 - 1)
// (Park and Miller's minimal standard with the multiplier 48271), stepped
// with Schrage's decomposition so every intermediate fits in 32 bits.

inline constexpr std::int32_t SEED = 123456789;
inline constexpr std::int32_t MODULUS = 2147483647;  // 2^31 - 1
inline constexpr std::int32_t MULTIPLIER = 48271;
inline constexpr std::int32_t SCHRAGE_Q = 44488;     // MODULUS / MULTIPLIER
inline constexpr std::int32_t SCHRAGE_R = 3399;      // MODULUS % MULTIPLIER
static_assert(MULTIPLIER * SCHRAGE_Q + SCHRAGE_R == MODULUS);

// One step from a state in 1 .. 2^31 - 2 to the next state in that range.
// 48271 lo is at most 2147431977 and 3399 hi at most 164073129, so nothing
// leaves the 32-bit signed range.
constexpr std::int32_t lehmer_step(std::int32_t x) noexcept {
    const std::int32_t hi = x / SCHRAGE_Q;
    const std::int32_t lo = x - hi * SCHRAGE_Q;
    std::int32_t t = MULTIPLIER * lo - SCHRAGE_R * hi;
    if (t <= 0) t += MODULUS;
    return t;
}

// ---- Jumping ahead ---------------------------------------------------------
//
// k steps of the generator are one multiplication by 48271^k mod (2^31 - 1).
// Products of two residues are below 2^62 and are reduced with the Mersenne
// identity 2^31 = 1 (mod 2^31 - 1): x = hi 2^31 + lo is congruent to hi + lo.

inline constexpr std::uint64_t MERSENNE = 2147483647u;  // 2^31 - 1
// Length of the generator's period: 48271 is a primitive root modulo the
// prime 2^31 - 1, so every state 1 .. 2^31 - 2 appears once per period.
inline constexpr std::uint32_t PERIOD = 2147483646u;

// x y mod (2^31 - 1) for x, y in 1 .. 2^31 - 2; the result is in that range.
// With p = x y <= (M - 1)^2, hi = p >> 31 <= M - 3, so the first fold s is at
// most 2 M - 3 < 2^32. The second fold gives (s & M) + (s >> 31): when bit 31
// of s is set that is at most 2^31 - 3, otherwise it is s <= M, and s = M
// would mean p = 0 (mod M), impossible for a product of units. So the result
// is the canonical residue, never 0 and never M.
constexpr std::uint32_t mul_mod(std::uint32_t x, std::uint32_t y) noexcept {
    const std::uint64_t p = static_cast<std::uint64_t>(x) * y;
    const std::uint64_t s = (p & MERSENNE) + (p >> 31);
    return static_cast<std::uint32_t>((s & MERSENNE) + (s >> 31));
}

// 48271^k mod (2^31 - 1), by square and multiply.
constexpr std::uint32_t multiplier_power_slow(std::uint64_t k) noexcept {
    std::uint32_t result = 1;
    std::uint32_t base = static_cast<std::uint32_t>(MULTIPLIER);
    while (k != 0) {
        if (k & 1u) result = mul_mod(result, base);
        base = mul_mod(base, base);
        k >>= 1;
    }
    return result;
}

// 48271^(2^i) mod (2^31 - 1) for i = 0 .. 30, so that a power is at most 31
// multiplications and no squarings. Exponents are reduced modulo the period
// first (48271^PERIOD = 1), which leaves them below 2^31.
struct PowerTable {
    std::uint32_t of_two[31];
};
inline constexpr PowerTable POWERS = [] {
    PowerTable t{};
    std::uint32_t base = static_cast<std::uint32_t>(MULTIPLIER);
    for (std::uint32_t &p : t.of_two) {
        p = base;
        base = mul_mod(base, base);
    }
    return t;
}();

// 48271^k mod (2^31 - 1).
constexpr std::uint32_t multiplier_power(std::uint64_t k) noexcept {
    std::uint64_t e = k % PERIOD;
    std::uint32_t result = 1;
    for (unsigned i = 0; e != 0; ++i, e >>= 1) {
        if (e & 1u) result = mul_mod(result, POWERS.of_two[i]);
    }
    return result;
}

// The state k steps after `state`.
constexpr std::int32_t jump(std::int32_t state, std::uint64_t k) noexcept {
    return static_cast<std::int32_t>(
        mul_mod(static_cast<std::uint32_t>(state), multiplier_power(k)));
}

static_assert(multiplier_power(1) == 48271u);
static_assert(multiplier_power(0) == 1u);
static_assert(multiplier_power(123456789012ull) == multiplier_power_slow(123456789012ull));
static_assert(multiplier_power(2147483647u) == multiplier_power_slow(2147483647u));
static_assert(jump(SEED, 1) == lehmer_step(SEED));
static_assert(jump(SEED, 2) == lehmer_step(lehmer_step(SEED)));
static_assert(multiplier_power(PERIOD) == 1u);
// -1 is 48271^(PERIOD / 2): the multiplier is not a square, as a primitive
// root must not be.
static_assert(multiplier_power(PERIOD / 2) == MERSENNE - 1u);

// The state after `state` for a multiplier from multiplier_power.
constexpr std::int32_t jump_by(std::int32_t state, std::uint32_t power) noexcept {
    return static_cast<std::int32_t>(mul_mod(static_cast<std::uint32_t>(state), power));
}

// The uniform number of a state: exact conversion, one division.
constexpr double state_to_uniform(std::int32_t t) noexcept {
    return static_cast<double>(t) / 2147483647.0;
}

// The process-wide generator state: initialised data in the library image
// (constant initialisation, no start-up code), so every load starts at SEED.
extern std::atomic<std::int32_t> generator_state;
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

// A private run of draws, started from a snapshot of generator_state.
class Draws {
  public:
    explicit constexpr Draws(std::int32_t state) noexcept : state_(state) {}

    // Advances the state by one step; returns the new state / (2^31 - 1),
    // strictly between 0 and 1.
    double draw_uniform() noexcept {
        state_ = lehmer_step(state_);
        return state_to_uniform(state_);
    }

    std::int32_t state() const noexcept { return state_; }
    void set_state(std::int32_t s) noexcept { state_ = s; }

  private:
    std::int32_t state_;
};

// Runs one drawing call as one atomic step of the generator: `call` draws
// from a private copy of the state and returns its result; the new state is
// published by compare-and-swap, and the call is repeated from the fresh
// state if another thread published first. Calls made one after another give
// exactly the serial sequence; concurrent calls give the results of some
// serial order. `call` must have no effect other than its draws and result.
template <class Call>
auto with_generator(Call &&call) noexcept {
    std::int32_t seen = generator_state.load(std::memory_order_relaxed);
    for (;;) {
        Draws draws(seen);
        auto result = call(draws);
        if (generator_state.compare_exchange_weak(seen, draws.state(),
                                                  std::memory_order_relaxed,
                                                  std::memory_order_relaxed)) {
            return result;
        }
    }
}

// As with_generator, for a call that makes a number of draws known before it
// starts. The first attempt is as above. If it loses the race, the call
// reserves its block of `count` draws by publishing the state `count` steps
// on and is then run once more on the block it reserved, so a long call is
// not starved by a stream of short ones on other threads and runs at most
// twice. The jump's multiplier is formed before the reservation loop, so
// each attempt there is as short as a single draw's. `call` must make
// exactly `count` draws.
template <class Call>
auto with_generator_block(std::uint64_t count, Call &&call) noexcept {
    std::int32_t seen = generator_state.load(std::memory_order_relaxed);
    {
        Draws draws(seen);
        auto result = call(draws);
        if (generator_state.compare_exchange_strong(seen, draws.state(),
                                                    std::memory_order_relaxed,
                                                    std::memory_order_relaxed)) {
            return result;
        }
    }
    const std::uint32_t power = multiplier_power(count);
    while (!generator_state.compare_exchange_weak(seen, jump_by(seen, power),
                                                  std::memory_order_relaxed,
                                                  std::memory_order_relaxed)) {
    }
    Draws draws(seen);
    return call(draws);
}

// ---- Values of the runtime's integers (r in 0 .. 32767) --------------------

// EXT_TUQ1 inactive: r 2^-15 + 1.0, exact, from 1.0 to 1.999969482421875.
constexpr double tuq1_inactive_value(int r) noexcept {
    return static_cast<double>(r) * 0x1p-15 + 1.0;
}

// RANDOM_UNIFORM active: r / 32767.0, from 0.0 to 1.0 inclusive.
constexpr double runtime_uniform_value(int r) noexcept {
    return static_cast<double>(r) / 32767.0;
}

// ---- Water-draw counts -----------------------------------------------------

struct WaterCounts {
    std::int32_t c1;  // events of the first kind
    std::int32_t c2;  // events of the second kind
};

// N trials of each kind; draws: one discarded, then (N > 0) a and b, then the
// trials of the first kind, then those of the second. 1 or 2N + 3 draws.
// `path` picks the lane code of the counts (simd::resolve).
WaterCounts water(Draws &draws, std::int32_t N, double p1, double p2,
                  simd::Path path = simd::Path::Best) noexcept;

// As water, with m1 = N - k1 and m2 = N - k2 trials (32-bit wrap-around).
// 1 or 3 + max(0, m1) + max(0, m2) draws.
WaterCounts water2(Draws &draws, std::int32_t N, double p1, double p2, std::int32_t k1,
                   std::int32_t k2, simd::Path path = simd::Path::Best) noexcept;

// N - k in 32-bit two's-complement arithmetic, wrapping on overflow.
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The number of draws of one call of water: 1 for N <= 0, else 2N + 3.
constexpr std::uint64_t water_draw_count(std::int32_t N) noexcept {
    return N <= 0 ? 1u : 2u * static_cast<std::uint64_t>(N) + 3u;
}

// The number of draws of one call of water2: 1 for N <= 0, else
// 3 + max(0, N - k1) + max(0, N - k2), the differences wrapped.
constexpr std::uint64_t water2_draw_count(std::int32_t N, std::int32_t k1,
                                          std::int32_t k2) noexcept {
    if (N <= 0) return 1u;
    const std::int32_t m1 = wrapping_sub(N, k1);
    const std::int32_t m2 = wrapping_sub(N, k2);
    return 3u + (m1 > 0 ? static_cast<std::uint64_t>(m1) : 0u) +
           (m2 > 0 ? static_cast<std::uint64_t>(m2) : 0u);
}

}  // namespace ext_tuq::stochastic

#endif
