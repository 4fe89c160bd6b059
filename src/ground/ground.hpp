// Buried-pipe and borehole heat transfer: steady-state heat flows per metre.
// Plain typed functions; the export layer unpacks the host's vectors.
#ifndef EXT_TUQ_GROUND_GROUND_HPP
#define EXT_TUQ_GROUND_GROUND_HPP

#include <cstdint>

namespace ext_tuq::ground {

// ---- Pipe pair (two single pre-insulated pipes in one trench) ----------

// Selector-only part of the pair solution: q1 = (T1 - Tg) Fs + (T1 - T2) Fm.
struct PairFactors {
    double Fs;  // self factor R/N - Fm, W/(m K)
    double Fm;  // mutual factor Rm/N, W/(m K)
};

// True when (size, series) names an entry of the pair tables.
// (Unsigned comparisons: one test per range, no overflow.)
inline bool pair_selectors_valid(std::int32_t size, std::int32_t series) noexcept {
    return static_cast<std::uint32_t>(size) <= 16u &&
           static_cast<std::uint32_t>(series) - 1u <= 3u;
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

// True when (size, series) names an entry of the twin tables and the two
// service pipes fit inside the casing (e + rp < rc).
bool twin_selectors_valid(std::int32_t size, std::int32_t series) noexcept;

// True when (size, series) names an entry of the twin tables, fitting or not.
inline bool twin_selectors_in_table(std::int32_t size, std::int32_t series) noexcept {
    return static_cast<std::uint32_t>(size) <= 16u &&
           static_cast<std::uint32_t>(series) - 3u <= 1u;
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
