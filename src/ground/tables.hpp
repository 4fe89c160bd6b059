// Pipe dimension tables and ground constants shared by the pair and twin
// pipe functions. Constant data, so that the selector tests of ground.hpp
// (the twin pipe's fit among them) can run at compile time.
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

// Outer diameter Dp of the steel service pipe (EN 253), m, by size index;
// casing diameter Dc of the single pipe, rows for series 4, 3, 2, 1; casing
// diameter Dc of the twin pipe, rows for series 4, 3. Values in metres,
// DN15 .. DN300, DN400, DN500, DN600 (DN350 and DN450 have no index).
inline constexpr double SERVICE_PIPE_DIAMETER[kSizeCount] = {
    0.0213, 0.0269, 0.0337, 0.0424, 0.0483, 0.0603, 0.0761, 0.0889, 0.1143,
    0.1397, 0.1683, 0.2191, 0.273,  0.3239, 0.4064, 0.508,  0.61,
};

inline constexpr double PAIR_CASING_DIAMETER[4 * kSizeCount] = {
    // series 4
    0.116, 0.131, 0.131, 0.146, 0.146, 0.166, 0.186, 0.208, 0.2584,
    0.2888, 0.3248, 0.4126, 0.5176, 0.5776, 0.735, 0.829, 0.93,
    // series 3
    0.116, 0.131, 0.131, 0.146, 0.146, 0.166, 0.186, 0.208, 0.2584,
    0.2888, 0.3248, 0.4126, 0.4656, 0.5176, 0.651, 0.735, 0.829,
    // series 2
    0.116, 0.116, 0.116, 0.131, 0.131, 0.146, 0.166, 0.186, 0.232,
    0.2578, 0.2888, 0.3662, 0.4656, 0.5176, 0.651, 0.735, 0.829,
    // series 1
    0.096, 0.096, 0.096, 0.116, 0.116, 0.131, 0.146, 0.166, 0.208,
    0.233, 0.2584, 0.3248, 0.4126, 0.464, 0.5776, 0.651, 0.735,
};

inline constexpr double TWIN_CASING_DIAMETER[2 * kSizeCount] = {
    // series 4
    0.16, 0.16, 0.18, 0.2, 0.2, 0.25, 0.28, 0.315, 0.4,
    0.5, 0.56, 0.71, 0.9, 0.9, 0.9, 0.9, 0.9,
    // series 3
    0.125, 0.125, 0.14, 0.18, 0.18, 0.2, 0.25, 0.28, 0.315,
    0.4, 0.45, 0.56, 0.71, 0.71, 0.71, 0.71, 0.71,
};

constexpr std::size_t casing_index(std::int32_t series, std::int32_t size) noexcept {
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

// The cross-section of the twin pipe: service pipes of radius rp, their
// axes e either side of the casing axis, the casing of radius rc.
struct TwinGeometry {
    double rp;  // service-pipe outer radius, m
    double e;   // pipe axis to casing axis, m
    double rc;  // casing radius, m
};

// The geometry of an entry of the twin tables.
constexpr TwinGeometry twin_geometry(std::int32_t size, std::int32_t series) noexcept {
    const double Dp = SERVICE_PIPE_DIAMETER[size];
    const double rp = Dp * 0.5;
    const double g = TWIN_PIPE_GAP(size);
    const double e = (Dp + g) * 0.5;
    const double Dc = TWIN_CASING_DIAMETER[casing_index(series, size)];
    const double rc = Dc * 0.5;
    return {rp, e, rc};
}

}  // namespace ext_tuq::ground

#endif
