// The arguments of the function benchmarks (math_bench.cpp, lanes_bench.cpp):
// kArgs doubles drawn once, uniformly over [lo, hi), from a 64-bit linear
// congruential generator seeded per input, so that both benchmarks time
// the same arguments.
#ifndef EXT_TUQ_BENCH_ARGUMENTS_HPP
#define EXT_TUQ_BENCH_ARGUMENTS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ext_tuq::bench {

inline constexpr std::size_t kArgs = 1024;

struct Source {
    std::uint64_t s = 0x9e3779b97f4a7c15ULL;
    double between(double lo, double hi) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * (static_cast<double>(s >> 11) * 0x1p-53);
    }
};

inline std::vector<double> draw(double lo, double hi, std::uint64_t seed) {
    Source g{seed};
    std::vector<double> v(kArgs);
    for (double &x : v) x = g.between(lo, hi);
    return v;
}

}  // namespace ext_tuq::bench

#endif
