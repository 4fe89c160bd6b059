// Pipe dimension tables and ground constants shared by the pair and twin
// pipe functions. Internal to the ground subsystem.
//
// The casing tables are stored one row of 17 sizes per insulation series,
// highest series first: the entry for (series, size) is element
// (4 - series) * 17 + size. Callers check the selectors first (the *_valid
// functions); the lookups themselves test nothing.
#ifndef EXT_TUQ_GROUND_TABLES_HPP
#define EXT_TUQ_GROUND_TABLES_HPP

#include <cstddef>
#include <cstdint>

namespace ext_tuq::ground {

inline constexpr int kSizeCount = 17;  // size indices 0 .. 16

// Ground and insulation constants.
inline constexpr double PI = 3.141592653589793;
inline constexpr double LAMBDA_I = 0.027;  // insulation conductivity, W/(m K)
inline constexpr double LAMBDA_G = 1.6;    // ground conductivity, W/(m K)
inline constexpr double H = 0.6096;        // burial depth of the pipe axis, m
inline constexpr double TWO_H = 2 * 0.6096;   // 1.2192 m, axis to mirror image
inline constexpr double FOUR_H = 4 * 0.6096;  // 2.4384 m
// Conductivity contrast (lambda_i - lambda_g)/(lambda_i + lambda_g).
inline constexpr double SIGMA = (0.027 - 1.6) / (0.027 + 1.6);
inline constexpr double TWO_SIGMA = 2 * SIGMA;
// 2 lambda_i / lambda_g: the double just below 0.03375.
inline constexpr double KG = 2 * 0.027 / 1.6;

// Outer diameter Dp of the steel service pipe (EN 253), m, by size index.
extern const double SERVICE_PIPE_DIAMETER[kSizeCount];
// Casing diameter Dc of the single pipe, m; rows for series 4, 3, 2, 1.
extern const double PAIR_CASING_DIAMETER[4 * kSizeCount];
// Casing diameter Dc of the twin pipe, m; rows for series 4, 3.
extern const double TWIN_CASING_DIAMETER[2 * kSizeCount];

inline std::size_t casing_index(std::int32_t series, std::int32_t size) noexcept {
    return static_cast<std::size_t>((4 - series) * kSizeCount + size);
}

// Clear distance s between the two casings of the pipe pair, m.
constexpr double PAIR_CLEAR_DISTANCE(std::int32_t size) noexcept {
    if (size < 7) return 0.2;
    if (size < 13) return 0.25;
    return 0.3;
}

// Clear gap g between the two service pipes of the twin pipe, m.
constexpr double TWIN_PIPE_GAP(std::int32_t size) noexcept {
    if (size < 2) return 0.015;
    if (size < 5) return 0.019;
    if (size < 7) return 0.02;
    if (size < 9) return 0.025;
    if (size < 10) return 0.03;
    if (size < 11) return 0.04;
    return 0.045;
}

}  // namespace ext_tuq::ground

#endif
