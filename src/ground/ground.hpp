// Buried-pipe and borehole heat transfer: steady-state heat flows per metre.
// Plain typed functions; the export layer unpacks the host's vectors.
#ifndef EXT_TUQ_GROUND_GROUND_HPP
#define EXT_TUQ_GROUND_GROUND_HPP

#include <cstdint>

#include "ground/tables.hpp"

namespace ext_tuq::ground {

// The selectors' ranges: size indices 0 .. LARGEST_SIZE (DN15 .. DN600) for
// both kinds of pipe, insulation series PAIR_SERIES_FIRST .. PAIR_SERIES_LAST
// for the pipe pair and TWIN_SERIES_FIRST .. TWIN_SERIES_LAST for the twin
// pipe (the rows of the casing tables).
inline constexpr std::int32_t LARGEST_SIZE = kSizeCount - 1;
inline constexpr std::int32_t PAIR_SERIES_FIRST = 1;
inline constexpr std::int32_t PAIR_SERIES_LAST = 4;
inline constexpr std::int32_t TWIN_SERIES_FIRST = 3;
inline constexpr std::int32_t TWIN_SERIES_LAST = 4;

// ---- Pipe pair (two single pre-insulated pipes in one trench) ----------

// Selector-only part of the pair solution: q1 = (T1 - Tg) Fs + (T1 - T2) Fm.
struct PairFactors {
    double Fs;  // self factor R/N - Fm, W/(m K)
    double Fm;  // mutual factor Rm/N, W/(m K)
};

// True when (size, series) names an entry of the pair tables.
// (Unsigned comparisons: one test per range, no overflow.)
constexpr bool pair_selectors_valid(std::int32_t size, std::int32_t series) noexcept {
    return static_cast<std::uint32_t>(size) <= std::uint32_t{LARGEST_SIZE} &&
           static_cast<std::uint32_t>(series) - std::uint32_t{PAIR_SERIES_FIRST} <=
               std::uint32_t{PAIR_SERIES_LAST - PAIR_SERIES_FIRST};
}

// Fs and Fm for a valid selector pair.
PairFactors pair_factors(std::int32_t size, std::int32_t series) noexcept;

struct PairLoss {
    double q1;  // heat loss of pipe 1, W/m
    double q2;  // heat loss of pipe 2, W/m
};

// ---- Twin pipe (two service pipes in one casing) ------------------------

// Selector-only part of the multipole solution.
struct TwinFactors {
    double inv_Rs;  // 1 / Rs, symmetric part
    double inv_Ra;  // 1 / Ra, antisymmetric part
    double Sg;      // ground term of Rs
    double Sp;      // pair term of Rs
    double Sc;      // casing term of Rs
};

// True when (size, series) names an entry of the twin tables, fitting or not.
constexpr bool twin_selectors_in_table(std::int32_t size, std::int32_t series) noexcept {
    return static_cast<std::uint32_t>(size) <= std::uint32_t{LARGEST_SIZE} &&
           static_cast<std::uint32_t>(series) - std::uint32_t{TWIN_SERIES_FIRST} <=
               std::uint32_t{TWIN_SERIES_LAST - TWIN_SERIES_FIRST};
}

// True when (size, series) names an entry of the twin tables and the two
// service pipes fit inside the casing (e + rp < rc).
constexpr bool twin_selectors_valid(std::int32_t size, std::int32_t series) noexcept {
    if (!twin_selectors_in_table(size, series)) return false;
    const TwinGeometry g = twin_geometry(size, series);
    return g.e + g.rp < g.rc;
}

// The factors for a valid selector pair.
TwinFactors twin_factors(std::int32_t size, std::int32_t series) noexcept;

struct TwinLoss {
    double q1;  // heat loss of pipe 1, qa + qs, W/m
    double q2;  // heat loss of pipe 2, qs - qa, W/m
};

// ---- Borehole with one U-pipe --------------------------------------------

struct BoreholeInput {
    double Tb;        // borehole wall temperature, degC
    double T1;        // fluid temperature in leg 1, degC
    double T2;        // fluid temperature in leg 2, degC
    double lambda_p;  // pipe wall conductivity, W/(m K)
    double lambda_f;  // filling (grout) conductivity, W/(m K)
    double lambda_g;  // ground conductivity, W/(m K)
    double Di;        // pipe inner diameter, m
    double Dp;        // pipe outer diameter, m
    double Db;        // borehole diameter, m
    double E;         // shank spacing, centre to centre, m
    double h;         // fluid film coefficient, W/(m^2 K)
};

struct BoreholeResult {
    double q1;   // wall to leg 1 fluid, W/m
    double q2;   // wall to leg 2 fluid, W/m
    double R11;  // leg fluid to borehole wall, m K/W
    double R12;  // coupling between the legs, m K/W
};

}  // namespace ext_tuq::ground

#endif
