#include "metadata.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ext_tuq.h"
#include "frame/convert.hpp"
#include "ground/ground.hpp"
#include "simd/dispatch.hpp"
#include "solar/solar.hpp"
#include "solar/solar_radiation.hpp"
#include "stochastic/stochastic.hpp"
#include "text.hpp"

#if defined(EXT_TUQ_X86_LANES)
#include <immintrin.h>
#endif

namespace ext_tuq::tool {

namespace {

// Range constructors for the tables.
constexpr Limits between(double lo, double hi, const char *outside = "") {
    return {lo, hi, false, false, false, outside};
}
constexpr Limits count_between(double lo, double hi, const char *outside = "") {
    return {lo, hi, false, false, true, outside};
}
constexpr Limits at_least(double lo, const char *outside = "") {
    return {lo, Limits::kNone, false, false, false, outside};
}
constexpr Limits above(double lo, const char *outside = "") {
    return {lo, Limits::kNone, true, false, false, outside};
}

// "0 to 16", "> 0", ">= 1e-13", "3 or 4": the bounds as the range texts and
// the warnings state them ("" when unbounded).
constexpr Text range_of(const Limits &l) {
    const bool has_lo = l.lo != -Limits::kNone, has_hi = l.hi != Limits::kNone;
    if (has_lo && has_hi) {
        if (l.count && !l.lo_open && !l.hi_open && l.hi == l.lo + 1) return cat(l.lo, " or ", l.hi);
        if (!l.lo_open && !l.hi_open) return cat(l.lo, " to ", l.hi);
        return cat(l.lo_open ? "> " : ">= ", l.lo, l.hi_open ? " and < " : " and <= ", l.hi);
    }
    if (has_lo) return cat(l.lo_open ? "> " : ">= ", l.lo);
    if (has_hi) return cat(l.hi_open ? "< " : "<= ", l.hi);
    return {};
}

constexpr const char *kNoTable = "no table entry is read and the outputs are NaN";

// ---- Buried pipes ------------------------------------------------------------

// The selectors: the rows and columns of the library's pipe tables.
constexpr Limits kSizes = count_between(0, ground::LARGEST_SIZE, kNoTable);
constexpr Limits kPairSeriesLimits =
    count_between(ground::PAIR_SERIES_FIRST, ground::PAIR_SERIES_LAST, kNoTable);
constexpr Limits kTwinSeriesLimits =
    count_between(ground::TWIN_SERIES_FIRST, ground::TWIN_SERIES_LAST, kNoTable);
constexpr Text kSizeMeaning =
    cat("size index: nominal size DN15 (0) to DN600 (", ground::LARGEST_SIZE,
        "), truncated toward zero");
constexpr Text kSizeRange = range_of(kSizes);
constexpr Text kPairSeriesRange = range_of(kPairSeriesLimits);
constexpr Text kTwinSeriesRange = range_of(kTwinSeriesLimits);

// The twin pipes that fit their casing, by the library's own test: in each
// series every size up to the first that does not fit, and none from there
// on (the larger pipes); the first misfit of each series.
constexpr std::int32_t first_twin_misfit(std::int32_t series) {
    std::int32_t z = 0;
    while (z <= ground::LARGEST_SIZE && ground::twin_selectors_valid(z, series)) ++z;
    for (std::int32_t y = z; y <= ground::LARGEST_SIZE; ++y)
        if (ground::twin_selectors_valid(y, series)) refused_at_compile_time();
    return z;
}

// "up to 13 in series 3 and up to 14 in series 4"
constexpr Text twin_fitting_sizes() {
    Text t;
    for (std::int32_t r = ground::TWIN_SERIES_FIRST; r <= ground::TWIN_SERIES_LAST; ++r) {
        if (r > ground::TWIN_SERIES_FIRST) t.append(" and ");
        t.append(cat("up to ", first_twin_misfit(r) - 1, " in series ", r));
    }
    return t;
}

// "sizes 14 to 16 in series 3, 15 and 16 in series 4"
constexpr Text twin_misfit_sizes() {
    Text t;
    for (std::int32_t r = ground::TWIN_SERIES_FIRST; r <= ground::TWIN_SERIES_LAST; ++r) {
        const std::int32_t z = first_twin_misfit(r);
        if (z > ground::LARGEST_SIZE) continue;
        t.append(t.n == 0 ? "sizes " : ", ");
        t.append(z == ground::LARGEST_SIZE       ? cat(z)
                 : z + 1 == ground::LARGEST_SIZE ? cat(z, " and ", ground::LARGEST_SIZE)
                                                 : cat(z, " to ", ground::LARGEST_SIZE));
        t.append(cat(" in series ", r));
    }
    return t;
}

constexpr Slot kPairIn[] = {
    {"size", kSizeMeaning.s, "-", kSizeRange.s, kSizes},
    {"series", "insulation series, truncated toward zero", "-", kPairSeriesRange.s,
     kPairSeriesLimits},
    {"T1", "fluid temperature in pipe 1", "°C", ""},
    {"T2", "fluid temperature in pipe 2", "°C", ""},
    {"Tg", "ground temperature", "°C", ""},
};
constexpr Slot kPairOut[] = {
    {"q1", "heat loss of pipe 1 per metre of pipe, positive when heat leaves the pipe", "W/m",
     ""},
    {"q2", "heat loss of pipe 2 per metre of pipe", "W/m", ""},
};
constexpr Text kPairTableNote =
    cat("A size index outside ", kSizeRange, " or a series outside ", kPairSeriesRange,
        " (NaN and values beyond the 32-bit range included) reads no table: both outputs are "
        "NaN.");
constexpr const char *kPairNotes[] = {
    kPairTableNote.s,
    "Only temperature differences matter: any scale with kelvin steps gives the same "
    "results.",
    "Exchanging T1 and T2 exchanges q1 and q2 exactly; T1 = T2 gives q1 = q2 bit for bit.",
};

constexpr Text kTwinSizeRange =
    cat(kSizeRange, "; the pipes fit the casing ", twin_fitting_sizes());
constexpr Slot kTwinIn[] = {
    {"size", kSizeMeaning.s, "-", kTwinSizeRange.s, kSizes},
    {"series", "insulation series, truncated toward zero", "-", kTwinSeriesRange.s,
     kTwinSeriesLimits},
    {"T1", "fluid temperature in pipe 1", "°C", ""},
    {"T2", "fluid temperature in pipe 2", "°C", ""},
    {"Tg", "ground temperature", "°C", ""},
};
constexpr Slot kTwinOut[] = {
    {"q1", "heat loss of pipe 1 per metre of twin pipe, qs + qa", "W/m", ""},
    {"q2", "heat loss of pipe 2 per metre of twin pipe, qs - qa", "W/m", ""},
    {"Sg", "ground term of the symmetric resistance (resistance times 2 pi lambda_i)", "-", ""},
    {"Sp", "pair term of the symmetric resistance", "-", ""},
    {"Sc", "casing term of the symmetric resistance (always negative)", "-", ""},
};
static_assert(ground::TWIN_SERIES_LAST == ground::TWIN_SERIES_FIRST + 1,
              "the note names the two series of the twin pipe");
constexpr Text kTwinTableNote =
    cat("A size index outside ", kSizeRange, " or a series other than ", ground::TWIN_SERIES_FIRST,
        " and ", ground::TWIN_SERIES_LAST,
        " (NaN and values beyond the 32-bit range included) reads no table: all five outputs "
        "are NaN.");
constexpr Text kTwinFitNote =
    cat("Where the two service pipes do not fit inside the casing (", twin_misfit_sizes(),
        ") all five outputs are NaN.");
constexpr const char *kTwinNotes[] = {
    kTwinTableNote.s,
    kTwinFitNote.s,
    "Sg, Sp and Sc depend on size and series only, not on the temperatures.",
};

constexpr Limits kPositive = above(0);
constexpr Text kPositiveRange = range_of(kPositive);
constexpr Text kInnerDiameterRange = cat(kPositiveRange, " and below Dp");
constexpr Slot kBoreholeIn[] = {
    {"Tb", "temperature of the borehole wall", "°C", ""},
    {"T1", "fluid temperature in leg 1", "°C", ""},
    {"T2", "fluid temperature in leg 2", "°C", ""},
    {"lambda_p", "thermal conductivity of the pipe wall", "W/(m·K)", kPositiveRange.s, kPositive},
    {"lambda_f", "thermal conductivity of the borehole filling", "W/(m·K)", kPositiveRange.s,
     kPositive},
    {"lambda_g", "thermal conductivity of the surrounding ground", "W/(m·K)", kPositiveRange.s,
     kPositive},
    {"Di", "inner diameter of the pipe", "m", kInnerDiameterRange.s, kPositive},
    {"Dp", "outer diameter of the pipe", "m", "Dp <= E"},
    {"Db", "diameter of the borehole", "m", "E + Dp <= Db"},
    {"E", "shank spacing: distance between the centres of the two legs", "m",
     "Dp <= E <= Db - Dp"},
    {"h", "heat transfer coefficient between the fluid and the inner pipe wall", "W/(m²·K)",
     kPositiveRange.s, kPositive},
};
constexpr Slot kBoreholeOut[] = {
    {"q1",
     "heat flow per metre of borehole from the wall into the fluid of leg 1 (positive when the "
     "wall is warmer)",
     "W/m", ""},
    {"q2", "the same for leg 2", "W/m", ""},
    {"R11", "resistance between the fluid of one leg and the borehole wall, per metre", "m·K/W",
     ""},
    {"R12", "coupling resistance between the two legs, per metre", "m·K/W", ""},
};
constexpr const char *kBoreholeNotes[] = {
    "No input is tested: outside the ranges the outputs are what double arithmetic gives "
    "(E >= Db makes a logarithm's argument infinite or negative).",
    "A negative R12 (whenever 2 E exceeds Db and the image term does not outweigh it) is a "
    "valid result.",
    "Exchanging T1 and T2 exchanges q1 and q2 exactly; R11 and R12 do not depend on the "
    "temperatures.",
};

// ---- Sun, windows, radiator ----------------------------------------------------

constexpr Limits kDay = between(1, 365, "the model is stated for the days of one year");
constexpr Limits kHour =
    between(0, 24, "reduced modulo 24 with its sign kept, so a negative hour stays negative");
constexpr Limits kLatitude = between(-90, 90, "not a latitude on the globe");
constexpr Text kDayRange = range_of(kDay);
constexpr Text kHourRange = range_of(kHour);
constexpr Text kLatitudeRange = range_of(kLatitude);
constexpr Text kDeclinationRange =
    cat(-solar::DECLINATION_AMPLITUDE, " to ", solar::DECLINATION_AMPLITUDE);
constexpr Slot kSolarIn[] = {
    {"n", "day of the year, 1 for the first of January; used as a real number", "day",
     kDayRange.s, kDay},
    {"hour", "time of day, reduced modulo 24 (the remainder keeps its sign); 12 is noon", "h",
     kHourRange.s, kHour},
    {"lat", "geographic latitude, positive north", "°", kLatitudeRange.s, kLatitude},
};
constexpr Text kEccentricityRange =
    cat(1 - solar::ECCENTRICITY_AMPLITUDE, " to ", 1 + solar::ECCENTRICITY_AMPLITUDE);
constexpr Text kG0Meaning =
    cat("extraterrestrial irradiance on a horizontal surface, (", solar::SOLAR_CONSTANT,
        "/pi) E0 S, clamped at 0 (not the instantaneous irradiance: see the notes)");
constexpr Text kH0Meaning =
    cat("daily extraterrestrial radiation on a horizontal surface, (24/pi) ", solar::SOLAR_CONSTANT,
        " E0 S = 24 G0, clamped at 0; changes with the hour");
constexpr Slot kSolarOut[] = {
    {"G0", kG0Meaning.s, "W/m²", "", {}, "model irradiance"},
    {"E0", "eccentricity factor of the Earth's orbit", "-", kEccentricityRange.s},
    {"delta", "solar declination", "°", kDeclinationRange.s},
    {"H0", kH0Meaning.s, "Wh/m²", "", {}, "model daily radiation"},
    {"N", "day length, sunrise to sunset", "h", "0 to 24"},
};
constexpr const char *kSolarNotes[] = {
    "S = cos(phi) cos(delta) sin(x_h) + omega_s sin(phi) sin(delta) mixes an hour term with "
    "the day's sunset-angle term, so G0 is not the textbook instantaneous irradiance: it is "
    "above zero at summer midnight at high latitudes, and H0 = 24 G0 changes with the hour.",
    "Polar day and night: where |tan(phi) tan(delta)| > 1 the arc cosine's argument is "
    "clamped to [-1, 1], so omega_s is 0 (polar night, N = 0 h) or pi (polar day, "
    "N = 24 h) instead of NaN; a NaN input still gives NaN.",
    "Only the sunset-angle term is clamped; the hour term stays. So G0 is above zero around "
    "noon in the polar night (about 71.5 W/m² at latitude 80 on day 355 at 12 h, with "
    "N = 0 h) and at midnight in the polar day (about 451 W/m² at latitude 80 on day 172 "
    "at 0 h).",
    "The clamps of G0 and H0 are strict (< 0): a NaN or a negative zero passes.",
};

constexpr Limits kNonNegative = at_least(0);
constexpr Text kNonNegativeRange = range_of(kNonNegative);
constexpr Limits kFraction = between(0, 1);
constexpr Text kFractionRange = range_of(kFraction);
constexpr Slot kTransmIn[] = {
    {"I0", "solar irradiance on facade 0", "W/m²", kNonNegativeRange.s, kNonNegative},
    {"I1", "solar irradiance on facade 1", "W/m²", kNonNegativeRange.s, kNonNegative},
    {"I2", "solar irradiance on facade 2", "W/m²", kNonNegativeRange.s, kNonNegative},
    {"I3", "solar irradiance on facade 3", "W/m²", kNonNegativeRange.s, kNonNegative},
    {"A0", "window area of facade 0", "m²", kNonNegativeRange.s, kNonNegative},
    {"A1", "window area of facade 1", "m²", kNonNegativeRange.s, kNonNegative},
    {"A2", "window area of facade 2", "m²", kNonNegativeRange.s, kNonNegative},
    {"A3", "window area of facade 3", "m²", kNonNegativeRange.s, kNonNegative},
    {"tau", "transmittance of the glazing, common to the four facades", "-", kFractionRange.s,
     kFraction},
};
constexpr Slot kTransmOut[] = {
    {"Q0", "radiation transmitted through the windows of facade 0, (I0 A0) tau", "W", ""},
    {"Q1", "radiation transmitted through the windows of facade 1", "W", ""},
    {"Q2", "radiation transmitted through the windows of facade 2", "W", ""},
    {"Q3", "radiation transmitted through the windows of facade 3", "W", ""},
    {"Qsum", "total transmitted radiation, ((Q0 + Q1) + Q2) + Q3", "W", ""},
};
constexpr const char *kTransmNotes[] = {
    "Only the product of a facade's irradiance and window area counts: the two blocks may be "
    "swapped.",
    "Outputs 0 to 3 have the facade order of TRANSMRAD_4WALLDISTRIB's inputs 0 to 3.",
};

// An area the library divides by: above its smallest area.
constexpr Limits kDividedArea = above(solar::SMALLEST_AREA);
constexpr Text kDividedAreaRange = cat(range_of(kDividedArea), " to be divided by");
constexpr Limits kFloorFraction =
    between(0, 1, "used unchanged: one side receives negative radiation");
constexpr Text kFloorFractionRange = range_of(kFloorFraction);
constexpr Slot kDistribIn[] = {
    {"Q0", "radiation transmitted through the windows of facade 0", "W", ""},
    {"Q1", "radiation transmitted through the windows of facade 1", "W", ""},
    {"Q2", "radiation transmitted through the windows of facade 2", "W", ""},
    {"Q3", "radiation transmitted through the windows of facade 3", "W", ""},
    {"Aw0", "area of wall 0", "m²", kDividedAreaRange.s, kDividedArea},
    {"Aw1", "area of wall 1", "m²", kDividedAreaRange.s, kDividedArea},
    {"Aw2", "area of wall 2", "m²", kDividedAreaRange.s, kDividedArea},
    {"Aw3", "area of wall 3", "m²", kDividedAreaRange.s, kDividedArea},
    {"Af", "floor area", "m²", kDividedAreaRange.s, kDividedArea},
    {"f", "floor fraction: the part of the total that falls on the floor", "-",
     kFloorFractionRange.s, kFloorFraction},
};
constexpr Slot kDistribOut[] = {
    {"qw0", "radiation per unit area of wall 0, from facade 2: (Q2 (1 - f)) / Aw0", "W/m²", "",
     {}, "", 4},
    {"qw1", "radiation per unit area of wall 1, from facade 3", "W/m²", "", {}, "", 5},
    {"qw2", "radiation per unit area of wall 2, from facade 0", "W/m²", "", {}, "", 6},
    {"qw3", "radiation per unit area of wall 3, from facade 1", "W/m²", "", {}, "", 7},
    {"qf", "radiation per unit area of the floor: (sum of Q f) / Af", "W/m²", "", {}, "", 8},
};
constexpr Text kSmallAreaNote =
    cat("An area of ", solar::SMALLEST_AREA,
        " m² or less (zero, negative and NaN included) is not divided by: that surface's output "
        "is its share itself, in W rather than W/m².");
constexpr const char *kDistribNotes[] = {
    kSmallAreaNote.s,
    "A floor fraction outside 0 to 1 is used unchanged: above 1 the walls receive negative "
    "values, below 0 the floor does.",
};

// A nominal difference the library computes with: at least its smallest
// difference.
constexpr Limits kComputedDifference =
    at_least(solar::SMALLEST_DIFFERENCE, "Phi and Phi_plus are 0, with no division");
constexpr Text kComputedDifferenceRange = cat(range_of(kComputedDifference), " to compute");
constexpr Text kPhiMeaning =
    cat("output with its sign: Phi_n (dT/dT_n)^n, linear Phi_n dT/dT_n for dT < ",
        solar::SMALLEST_DIFFERENCE);
constexpr Slot kRadiatorIn[] = {
    {"Tw", "water temperature of the radiator", "°C", ""},
    {"Tr", "room temperature", "°C", ""},
    {"Phi_n", "nominal output, at the nominal temperature difference", "W", kPositiveRange.s,
     kPositive},
    {"dT_n", "nominal temperature difference", "K", kComputedDifferenceRange.s,
     kComputedDifference},
    {"n", "radiator exponent", "-", "used unchanged (typically 1.2 to 1.4)"},
};
constexpr Slot kRadiatorOut[] = {
    {"dT", "temperature difference Tw - Tr", "K", ""},
    {"Phi", kPhiMeaning.s, "W", ""},
    {"Phi_plus", "output clamped at zero (never NaN, never negative)", "W", ""},
};
constexpr Text kNominalDifferenceNote =
    cat("A nominal difference below ", solar::SMALLEST_DIFFERENCE,
        " (zero, negative, tiny) gives Phi = Phi_plus = 0; dT is still reported.");
constexpr Text kSmallDifferenceNote =
    cat("A difference dT below ", solar::SMALLEST_DIFFERENCE,
        " skips the exponent: the output is linear in dT and the power function never sees a "
        "negative ratio.");
constexpr const char *kRadiatorNotes[] = {
    kNominalDifferenceNote.s,
    kSmallDifferenceNote.s,
    "A NaN difference passes both guards; Phi is then NaN and Phi_plus 0.",
};

// ---- Random numbers ---------------------------------------------------------------

constexpr Slot kExtTuq1Out[] = {
    {"u",
     "uniform number; active: one draw of the library's Lehmer generator, 0 < u < 1; inactive: "
     "1 + r/32768 with r from the runtime's rand",
     "-", "(0, 1) active; [1, 2) inactive"},
};
constexpr Text kSeedNote =
    cat("The generator starts from ", stochastic::SEED,
        " at every load of the library, so the first active call after loading writes ",
        stochastic::state_to_uniform(stochastic::lehmer_step(stochastic::SEED)), ".");
constexpr const char *kExtTuq1Notes[] = {
    kSeedNote.s,
    "Drawing calls are atomic with respect to each other: concurrent calls give the results of "
    "some serial order.",
};
constexpr Slot kRandomOut[] = {
    {"u", "uniform number; active: r/32767 with r from the runtime's rand (0 and 1 included); "
     "inactive: 1.0", "-",
     "[0, 1]"},
};
constexpr const char *kRandomNotes[] = {
    "The runtime's integer source is 0 to 32767 and never seeded by the library; on Linux the "
    "library maps rand's 31 bits to that range without bias.",
};

// A count converts to 32 bits (frame::to_count): NaN and values beyond
// become kInvalidCount.
constexpr double kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr double kMinCount = std::numeric_limits<std::int32_t>::min();
constexpr Text kReductionWraps =
    cat("NaN and values beyond the 32-bit range become ", frame::kInvalidCount,
        ", which adds 2^31 trials");
constexpr Limits kTrials = count_between(0, kMaxCount, "no trial is made");
constexpr Limits kProbability =
    between(0, 1, "a trial counts when p >= its draw, so below 0 none counts and above 1 all do");
constexpr Limits kReduction = between(kMinCount, kMaxCount, kReductionWraps.s);
constexpr Text kTrialsRange = range_of(kTrials);
constexpr Text kProbabilityRange = range_of(kProbability);
constexpr Text kReductionRange = range_of(kReduction);
constexpr Slot kWaterIn[] = {
    {"N", "number of trials, truncated toward zero", "-", kTrialsRange.s, kTrials},
    {"unused", "not read", "-", "any value"},
    {"p1", "probability of an event of the first kind in one trial", "-", kProbabilityRange.s,
     kProbability},
    {"p2", "probability of an event of the second kind in one trial", "-", kProbabilityRange.s,
     kProbability},
};
constexpr Slot kWater2In[] = {
    {"N", "number of trials, truncated toward zero", "-", kTrialsRange.s, kTrials},
    {"p1", "probability of an event of the first kind in one trial", "-", kProbabilityRange.s,
     kProbability},
    {"p2", "probability of an event of the second kind in one trial", "-", kProbabilityRange.s,
     kProbability},
    {"k1", "reduction of the number of trials of the first kind, truncated", "-",
     kReductionRange.s, kReduction},
    {"k2", "reduction of the number of trials of the second kind, truncated", "-",
     kReductionRange.s, kReduction},
};
constexpr Slot kWaterOut[] = {
    {"N", "the converted number of trials", "-", ""},
    {"c1", "number of events of the first kind", "-", "0 to max(0, N)"},
    {"c2", "number of events of the second kind", "-", "0 to max(0, N)"},
};
constexpr Slot kWater2Out[] = {
    {"N", "the converted number of trials", "-", ""},
    {"c1", "number of events of the first kind, among m1 = N - k1 trials", "-",
     "0 to max(0, m1)"},
    {"c2", "number of events of the second kind, among m2 = N - k2 trials", "-",
     "0 to max(0, m2)"},
};
constexpr Text kInvalidTrialsNote =
    cat("N that is NaN or beyond the 32-bit range becomes ", frame::kInvalidCount,
        "; N <= 0 makes no trial.");
constexpr const char *kWaterNotes[] = {
    "Each call draws from the library's generator: one discarded draw, then 2 N + 2 more when "
    "N > 0; a trial counts when p >= the draw.",
    kInvalidTrialsNote.s,
    "The call's draws are atomic with respect to other drawing calls. A call that another "
    "thread's call overtakes reserves its whole block of draws (the state jumped ahead by "
    "their number) and runs once more on that block: a long call is never starved by short "
    "ones and runs at most twice.",
};
constexpr const char *kWater2Notes[] = {
    "Trials: m1 = N - k1 and m2 = N - k2 (32-bit wrap-around); a kind with m <= 0 makes no "
    "trial, and a negative reduction raises the number of trials above N.",
    "One discarded draw, then 2 + max(0, m1) + max(0, m2) more when N > 0.",
    "Atomic with respect to other drawing calls, with the block reservation of WATER for a "
    "call that another thread's call overtakes.",
};

constexpr std::uint32_t kAllOutputs = 0xffffffffu;

constexpr ExportInfo kExports[] = {
    {"TUQ_RADIATOR_CALC", 1, "radiator output from water and room temperatures", kRadiatorIn,
     kRadiatorOut, true, "dT, Phi and Phi_plus all 0.0", kAllOutputs, kRadiatorNotes},
    {"TUQ_TRANSM_IRRAD_CALC", 2, "solar radiation transmitted through the windows of four facades",
     kTransmIn, kTransmOut, true, "all five outputs 0.0", kAllOutputs, kTransmNotes},
    {"BOREHOLE", 3, "borehole U-pipe: leg and coupling resistances and the two leg heat flows",
     kBoreholeIn, kBoreholeOut, false, "", 0, kBoreholeNotes},
    {"EXT_TUQ1", 4, "one uniform draw from the library's Lehmer generator", {}, kExtTuq1Out, true,
     "u = 1 + r/32768 with r from one call of the runtime's rand; the generator does not move",
     kAllOutputs, kExtTuq1Notes},
    {"MPUK", 5, "heat loss of a buried twin pipe, with its symmetric resistance terms", kTwinIn,
     kTwinOut, false, "", 0, kTwinNotes},
    {"MPUK_", 6, "heat loss of a buried pair of single pre-insulated pipes", kPairIn, kPairOut,
     false, "", 0, kPairNotes},
    {"RANDOM_UNIFORM", 7, "a uniform number from the C runtime's rand", {}, kRandomOut, true,
     "u = 1.0; rand is not called", kAllOutputs, kRandomNotes},
    {"SOLAR_RADIATION", 8,
     "extraterrestrial radiation on a horizontal surface, eccentricity, declination, day length",
     kSolarIn, kSolarOut, true,
     "G0 = 0.0 only; outputs 1 to 4 keep what the host left there", 0x1u, kSolarNotes},
    {"TRANSMRAD_4WALLDISTRIB", 9,
     "transmitted radiation per unit area of four walls and the floor", kDistribIn, kDistribOut,
     true, "all five outputs 0.0", kAllOutputs, kDistribNotes},
    {"WATER", 10, "counts of random water-draw events of two kinds among N trials", kWaterIn,
     kWaterOut, false, "", 0, kWaterNotes},
    {"WATER2", 11, "counts of random water-draw events with reduced trials per kind", kWater2In,
     kWater2Out, false, "", 0, kWater2Notes},
};

// The table is the header's list of exports: the same names in the same
// order, with the same vectors and active words.
constexpr bool is_the_export_list() {
    std::size_t k = 0;
    bool same = true;
#define EXT_TUQ_SAME_EXPORT(o, n, ni, no, a)                                                   \
    same = same && k < std::size(kExports) && kExports[k].ordinal == (o) &&                     \
           std::string_view(kExports[k].name) == #n &&                                         \
           kExports[k].inputs.size() == static_cast<std::size_t>(ni) &&                         \
           kExports[k].outputs.size() == static_cast<std::size_t>(no) &&                        \
           kExports[k].active == ((a) != 0);                                                    \
    ++k;
    EXT_TUQ_FOR_EACH_EXPORT(EXT_TUQ_SAME_EXPORT)
#undef EXT_TUQ_SAME_EXPORT
    return same && k == std::size(kExports);
}
static_assert(is_the_export_list(), "the metadata table is not the list of exports");

std::string upper(std::string_view s) {
    std::string u(s);
    for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string fmt(const char *format, double a, double b = 0, double c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

std::string number_text(double v) {
    // Shortest round trip, exponent without '+' or a leading zero: 1e-7 and
    // 3e9, not 1e-07 and 3e+09.
    if (v != v) return "nan";
    char buf[32];
    std::string t(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    const std::size_t e = t.find('e');
    if (e != std::string::npos) {
        std::size_t d = e + 1;
        if (d < t.size() && t[d] == '+') t.erase(d, 1);
        if (d < t.size() && t[d] == '-') ++d;
        while (d + 1 < t.size() && t[d] == '0') t.erase(d, 1);
    }
    return t;
}

// The pair of twin service pipes that does not fit its casing: the library's
// own selector test, for a pair that is in the table.
void check_twin_fit(const double *in, std::vector<Warning> &w) {
    const std::int32_t size = frame::to_count(in[0]);
    const std::int32_t series = frame::to_count(in[1]);
    if (ground::twin_selectors_in_table(size, series) && !ground::twin_selectors_valid(size, series))
        w.push_back({-1, "fit",
                     fmt("the two service pipes of size %.0f do not fit inside the series %.0f "
                         "casing: the outputs are NaN",
                         size, series)});
}

void check_borehole(const double *in, std::vector<Warning> &w) {
    const double Di = in[6], Dp = in[7], Db = in[8], E = in[9];
    if (Di > 0 && !(Di < Dp))
        w.push_back({-1, "relation",
                     "Di = " + number_text(Di) + " is not below Dp = " + number_text(Dp)});
    if (Dp > E)
        w.push_back({-1, "relation",
                     "the legs overlap: Dp = " + number_text(Dp) + " > E = " + number_text(E)});
    if (E + Dp > Db)
        w.push_back({-1, "relation",
                     "the legs do not fit in the borehole: E + Dp = " + number_text(E + Dp) +
                         " > Db = " + number_text(Db)});
}

void check_solar(const double *in, std::vector<Warning> &w) {
    const double n = in[0], lat = in[2];
    if (!(lat >= -90 && lat <= 90)) return;  // a range warning already
    // The declination and the sunset-angle argument as the library forms them.
    const double c = solar::sunset_cosine(lat, solar::declination_degrees(n));
    if (c > 1)
        w.push_back({-1, "polar-night",
                     "latitude " + number_text(lat) + " lies in the polar night on day " +
                         number_text(n) +
                         ": the sunset angle is clamped, day length 0 h; G0 keeps its hour term"});
    else if (c < -1)
        w.push_back({-1, "polar-day",
                     "latitude " + number_text(lat) + " lies in the polar day on day " +
                         number_text(n) +
                         ": the sunset angle is clamped, day length 24 h; G0 keeps its hour term"});
}

// The output divided by input k, or null.
const Slot *divided_by(const ExportInfo &e, int k) {
    for (const Slot &o : e.outputs)
        if (o.per_area_of == k) return &o;
    return nullptr;
}

}  // namespace

std::int32_t to_count(double x) { return frame::to_count(x); }

bool Limits::contains(double x) const {
    const double v = count ? static_cast<double>(frame::to_count(x)) : x;
    if (v != v) return false;
    if (lo_open ? !(v > lo) : !(v >= lo)) return false;
    if (hi_open ? !(v < hi) : !(v <= hi)) return false;
    return true;
}

std::string range_text(const Limits &l) { return std::string(range_of(l).view()); }

void refused_at_compile_time() { std::abort(); }

std::string csv_column(const Slot &s) {
    std::string c = s.symbol;
    if (*s.caveat) ((c += " (") += s.caveat) += ')';
    return c;
}

std::string short_meaning(const Slot &s) {
    const std::string m = s.meaning;
    std::string r = m.substr(0, m.find_first_of(",;:("));
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

std::span<const ExportInfo> exports() { return kExports; }

const ExportInfo *find_export(std::string_view name) {
    for (const ExportInfo &e : kExports)
        if (name == e.name) return &e;
    return nullptr;
}

std::string closest_export(std::string_view name) {
    const std::string u = upper(name);
    const ExportInfo *best = &kExports[0];
    // Fewest edits; among equals the name of the nearest length ("MPUK-"
    // is one edit from MPUK and from MPUK_, and meant the latter).
    std::size_t best_d = SIZE_MAX, best_len = SIZE_MAX;
    for (const ExportInfo &e : kExports) {
        const std::size_t d = edit_distance(u, e.name);
        const std::size_t n = std::strlen(e.name);
        const std::size_t len = n > u.size() ? n - u.size() : u.size() - n;
        if (d < best_d || (d == best_d && len < best_len)) best_d = d, best_len = len, best = &e;
    }
    // More edits than half the name's length is no longer a misspelling.
    return 2 * best_d > u.size() ? std::string() : std::string(best->name);
}

namespace {
int slot_index(std::span<const Slot> slots, std::string_view key) {
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (key == slots[k].symbol) return static_cast<int>(k);
    int k = -1;
    const auto r = std::from_chars(key.data(), key.data() + key.size(), k);
    if (r.ec == std::errc() && r.ptr == key.data() + key.size() && k >= 0 &&
        k < static_cast<int>(slots.size()))
        return k;
    return -1;
}
}  // namespace

int input_index(const ExportInfo &e, std::string_view key) { return slot_index(e.inputs, key); }
int output_index(const ExportInfo &e, std::string_view key) { return slot_index(e.outputs, key); }

std::vector<Warning> input_warnings(const ExportInfo &e, const double *in,
                                    std::int32_t active) {
    std::vector<Warning> w;
    if (e.active && active == 0) return w;
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        const Slot &s = e.inputs[k];
        if (!s.limits.bounded() || s.limits.contains(in[k])) continue;
        const int at = static_cast<int>(k);
        const std::string value = std::string(s.symbol) + " = " + number_text(in[k]);
        if (const Slot *o = divided_by(e, at)) {
            w.push_back({at, "per-area",
                         value + " m² is at or below " + number_text(s.limits.lo) +
                             " m², so it is not divided by: " + o->symbol + " is in W, not " +
                             o->unit});
            continue;
        }
        std::string text = value + " is outside its range " + range_text(s.limits);
        if (*s.limits.outside) (text += ": ") += s.limits.outside;
        w.push_back({at, "range", std::move(text)});
    }
    const std::string_view name = e.name;
    if (name == "MPUK") check_twin_fit(in, w);
    else if (name == "BOREHOLE") check_borehole(in, w);
    else if (name == "SOLAR_RADIATION") check_solar(in, w);
    return w;
}

std::vector<std::string> domain_warnings(const ExportInfo &e, const double *in,
                                         std::int32_t active) {
    std::vector<std::string> texts;
    for (Warning &w : input_warnings(e, in, active)) texts.push_back(std::move(w.text));
    return texts;
}

// ---- The checks over many rows ------------------------------------------------
//
// The conditions of input_warnings as flags, a block of rows at a time: a
// pass per checked input (plain comparisons, which the compiler vectorises),
// then the relations between inputs, then the active word. Only the polar
// check of SOLAR_RADIATION evaluates the declination, and only for the rows
// near enough to a pole for it to matter.

namespace {

// A row's flag while it is formed: the number of failed checks (nonzero:
// warned). A double, the type the passes compare, so that each pass is one
// vector loop of comparisons and selects (GCC vectorises none that mixes a
// double comparison with an integer result).
using Flag = double;
constexpr std::size_t kBlock = 256;
// The rows of one call of warned_rows' `before`: sixteen blocks (a call of
// the caller's loop costs more than a block's checks; the rows of the
// widest export, 88 bytes each, still fit a 1 MB second-level cache).
constexpr std::size_t kHookRows = 16 * kBlock;

inline double at(const Column &c, std::size_t i) {
    return c.p[static_cast<std::ptrdiff_t>(i) * c.step];
}

// A slot's limits as one closed interval: an open end becomes the next double
// inward (for every double v, v > lo exactly when v >= nextafter(lo, inf)), so
// a value is outside exactly when !(v >= lo && v <= hi), which NaN also
// satisfies, as in Limits::contains.
struct ClosedLimits {
    std::size_t input;
    double lo, hi;
};

ClosedLimits closed(std::size_t k, const Limits &l) {
    return {k, l.lo_open ? std::nextafter(l.lo, Limits::kNone) : l.lo,
            l.hi_open ? std::nextafter(l.hi, -Limits::kNone) : l.hi};
}

inline Flag outside(double v, double lo, double hi) { return v >= lo && v <= hi ? 0.0 : 1.0; }

void flag_outside(const Column &c, double lo, double hi, std::size_t n, Flag *bad) {
    if (c.step == 0) {
        if (outside(*c.p, lo, hi) != 0)
            for (std::size_t i = 0; i < n; ++i) bad[i] += 1;
    } else {
        for (std::size_t i = 0; i < n; ++i) bad[i] += outside(at(c, i), lo, hi);
    }
}

// A selector or count: converted as the library converts it (into `conv`,
// which the relations of MPUK read again), then compared.
void flag_count_outside(const Column &c, double lo, double hi, std::size_t n, Flag *bad,
                        std::int32_t *conv) {
    if (c.step == 0) {
        const std::int32_t x = frame::to_count(*c.p);
        for (std::size_t i = 0; i < n; ++i) conv[i] = x;
    } else {
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2) frame::to_count_pair(at(c, i), at(c, i + 1), conv + i);
        for (; i < n; ++i) conv[i] = frame::to_count(at(c, i));
    }
    for (std::size_t i = 0; i < n; ++i) bad[i] += outside(static_cast<double>(conv[i]), lo, hi);
}

// MPUK's pairs that are in the table but do not fit the casing: the library's
// own test (check_twin_fit's), tabulated once over the selector ranges of
// kTwinIn; index (size - lo) * series count + (series - lo).
constexpr std::uint32_t kTwinSizeLo = static_cast<std::uint32_t>(kTwinIn[0].limits.lo);
constexpr std::uint32_t kTwinSizes =
    static_cast<std::uint32_t>(kTwinIn[0].limits.hi) - kTwinSizeLo + 1;
constexpr std::uint32_t kTwinSeriesLo = static_cast<std::uint32_t>(kTwinIn[1].limits.lo);
constexpr std::uint32_t kTwinSeries =
    static_cast<std::uint32_t>(kTwinIn[1].limits.hi) - kTwinSeriesLo + 1;

struct TwinMisfits {
    unsigned char at[kTwinSizes * kTwinSeries];
};

const TwinMisfits &twin_misfits() {
    static const TwinMisfits table = [] {
        TwinMisfits t{};
        for (std::uint32_t z = 0; z < kTwinSizes; ++z)
            for (std::uint32_t r = 0; r < kTwinSeries; ++r) {
                const auto size = static_cast<std::int32_t>(z + kTwinSizeLo);
                const auto series = static_cast<std::int32_t>(r + kTwinSeriesLo);
                t.at[z * kTwinSeries + r] = ground::twin_selectors_in_table(size, series) &&
                                            !ground::twin_selectors_valid(size, series);
            }
        return t;
    }();
    return table;
}

// size and series: the converted selectors.
void flag_twin_fit(const TwinMisfits &m, const std::int32_t *size, const std::int32_t *series,
                   std::size_t n, Flag *bad) {
    for (std::size_t i = 0; i < n; ++i) {
        // Through unsigned: a selector below its range wraps to a large index.
        const std::uint32_t z = static_cast<std::uint32_t>(size[i]) - kTwinSizeLo;
        const std::uint32_t r = static_cast<std::uint32_t>(series[i]) - kTwinSeriesLo;
        const bool inside = (z < kTwinSizes) & (r < kTwinSeries);
        bad[i] += inside && m.at[inside ? z * kTwinSeries + r : 0] != 0 ? 1.0 : 0.0;
    }
}

// The same misfits as one bound per series, for the screen: a size x (a
// double whose selectors are in range) misfits series kTwinSeriesLo + r
// exactly when x >= at[r] (inf: none misfits). Usable where each series'
// misfits are all the sizes from one on, as they are (larger pipes).
struct TwinFitBounds {
    double at[kTwinSeries];
    bool usable = true;
};
static_assert(kTwinSeriesLo >= 1, "series >= lo + r is trunc(series) >= lo + r");

const TwinFitBounds &twin_fit_bounds() {
    static const TwinFitBounds bounds = [] {
        const TwinMisfits &m = twin_misfits();
        TwinFitBounds b;
        for (std::uint32_t r = 0; r < kTwinSeries; ++r) {
            std::uint32_t z = 0;
            while (z < kTwinSizes && !m.at[z * kTwinSeries + r]) ++z;
            for (std::uint32_t y = z; y < kTwinSizes; ++y)
                b.usable = b.usable && m.at[y * kTwinSeries + r] != 0;
            // trunc(x) >= Z: x >= Z where Z >= 1, x > Z - 1 where Z <= 0.
            const double Z = static_cast<double>(z + kTwinSizeLo);
            b.at[r] = z == kTwinSizes ? Limits::kNone : Z >= 1 ? Z : std::nextafter(Z - 1, Limits::kNone);
        }
        return b;
    }();
    return bounds;
}

// check_borehole's three relations.
void flag_borehole(const Column *in, std::size_t n, Flag *bad) {
    for (std::size_t i = 0; i < n; ++i) {
        const double Di = at(in[6], i), Dp = at(in[7], i), Db = at(in[8], i), E = at(in[9], i);
        const Flag overlap = Dp > E ? 1.0 : 0.0, wide = E + Dp > Db ? 1.0 : 0.0;
        bad[i] += (Di > 0 && !(Di < Dp) ? 1.0 : 0.0) + overlap + wide;
    }
}

// No day of any year is polar at |latitude| <= kPolarFreeLatitude: the
// declination never exceeds its amplitude in magnitude (|sin| <= 1), and one
// degree below 90 minus that amplitude |tan(phi) tan(delta)| is at most about
// 0.95, far below 1 whatever the rounding of the angles and tangents.
constexpr double kPolarFreeLatitude = 90 - solar::DECLINATION_AMPLITUDE - 1;
constexpr Flag kNearPole = 0.5;

// check_solar's condition, for a latitude in range.
inline bool is_polar(double n, double lat) {
    const double c = solar::sunset_cosine(lat, solar::declination_degrees(n));
    return c > 1 || c < -1;
}

// The longest input vector of the table.
constexpr std::size_t most_inputs() {
    std::size_t m = 0;
    for (const ExportInfo &e : kExports) m = e.inputs.size() > m ? e.inputs.size() : m;
    return m;
}
constexpr std::size_t kMostInputs = most_inputs();

// The most selectors and counts of one export.
constexpr std::size_t most_counts() {
    std::size_t m = 0;
    for (const ExportInfo &e : kExports) {
        std::size_t c = 0;
        for (const Slot &s : e.inputs) c += s.limits.count;
        m = c > m ? c : m;
    }
    return m;
}
constexpr std::size_t kMostCounts = most_counts();

// ---- The screen of row-major blocks ------------------------------------------
//
// Rows as a C-ordered (rows, n_inputs) array (the Python call's layout): the
// block's doubles compared in one pass, as they lie, with each position's
// interval repeated every n_inputs doubles, instead of a strided pass per
// input. A block with nothing outside (most of them) needs only the
// relations between inputs; any other takes the passes per input.
//
// A selector's interval: the library's conversion (frame::to_count)
// truncates toward zero, so a count in [L, H] (integers, within 32 bits)
// is exactly a value in an interval of doubles, closed or open at each end
// by the sign of that end (below). An input without
// bounds gets [-inf, inf], so a NaN there fails these comparisons (a
// harmless detour through the passes); the AVX-512 screen below clears it.

// The screen's pattern: kScreenPeriodRows rows of intervals, a whole number
// of vectors of every width below.
constexpr std::size_t kScreenPeriodRows = 8;

using ScreenFunction = bool(const double *, std::size_t, const double *, const double *,
                            std::size_t) noexcept;

// Each screen: whether every x[j] of the `count` doubles lies in
// [lo[j % period], hi[j % period]] (NaN lies in none); period is a whole
// number of its vectors.
bool screen_scalar(const double *x, std::size_t count, const double *lo, const double *hi,
                   std::size_t period) noexcept {
    bool in = true;
    for (std::size_t j = 0, m = 0; j < count; ++j, m = m + 1 == period ? 0 : m + 1)
        in = in && x[j] >= lo[m] && x[j] <= hi[m];
    return in;
}

#if defined(EXT_TUQ_X86_LANES)
bool screen_sse2(const double *x, std::size_t count, const double *lo, const double *hi,
                 std::size_t period) noexcept {
    __m128d in = _mm_castsi128_pd(_mm_set1_epi64x(-1));
    std::size_t j = 0;
    for (; j + period <= count; j += period)
        for (std::size_t m = 0; m < period; m += 2) {
            const __m128d v = _mm_loadu_pd(x + j + m);
            in = _mm_and_pd(in, _mm_and_pd(_mm_cmpge_pd(v, _mm_loadu_pd(lo + m)),
                                           _mm_cmple_pd(v, _mm_loadu_pd(hi + m))));
        }
    return _mm_movemask_pd(in) == 3 && screen_scalar(x + j, count - j, lo, hi, period);
}

__attribute__((target("avx2"))) bool screen_avx2(const double *x, std::size_t count,
                                                 const double *lo, const double *hi,
                                                 std::size_t period) noexcept {
    __m256d in = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    std::size_t j = 0;
    for (; j + period <= count; j += period)
        for (std::size_t m = 0; m < period; m += 4) {
            const __m256d v = _mm256_loadu_pd(x + j + m);
            in = _mm256_and_pd(in, _mm256_and_pd(_mm256_cmp_pd(v, _mm256_loadu_pd(lo + m), _CMP_GE_OQ),
                                                 _mm256_cmp_pd(v, _mm256_loadu_pd(hi + m), _CMP_LE_OQ)));
        }
    return _mm256_movemask_pd(in) == 15 && screen_scalar(x + j, count - j, lo, hi, period);
}

__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) bool screen_avx512(
    const double *x, std::size_t count, const double *lo, const double *hi,
    std::size_t period) noexcept {
    __mmask8 in = 0xff;
    std::size_t j = 0;
    for (; j + period <= count; j += period)
        for (std::size_t m = 0; m < period; m += 8) {
            const __m512d v = _mm512_loadu_pd(x + j + m);
            in &= _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(v, _mm512_loadu_pd(lo + m), _CMP_GE_OQ),
                                          v, _mm512_loadu_pd(hi + m), _CMP_LE_OQ);
        }
    return in == 0xff && screen_scalar(x + j, count - j, lo, hi, period);
}
#endif

// ---- The screen in lanes of bits (AVX-512) -------------------------------------
//
// Each position's interval as one unsigned test on the double's bits, so that
// a block needs no comparison per vector: per position of the period (n
// vectors of eight rows of n inputs) the running unsigned maximum of
// (bits(v + 0) & mask) - low, compared with span once at the end. The bits of
// the doubles from +0 up to +inf and then the positive NaNs ascend as
// unsigned integers, and every sign-bit pattern lies above them, so
//   v in [lo, hi], 0 <= lo <= hi:  bits(v) - bits(lo) <= bits(hi) - bits(lo)
//   |v| <= c (mask clears the sign):  bits(v) & mask <= bits(c)
// with every NaN outside; v + 0 makes -0 +0 and changes nothing else. An
// input without bounds is never warned about, NaN included: mask all ones,
// low 0, span all ones. An interval of neither form is narrowed to one that
// is (lo < 0 <= hi: [-c, c], c = min(-lo, hi), or [-0, hi] where that keeps
// more), so a value the narrowed interval leaves out only fails the screen;
// an interval with hi < 0 has no form, and its export keeps the comparisons.
struct LaneBounds {
    std::uint64_t mask[kMostInputs * kScreenPeriodRows];
    std::uint64_t low[kMostInputs * kScreenPeriodRows];
    std::uint64_t span[kMostInputs * kScreenPeriodRows];
};

// The form of the closed interval [lo, hi] (the screen's, counts converted);
// false where it has none.
bool lane_form(double lo, double hi, std::uint64_t &mask, std::uint64_t &low,
               std::uint64_t &span) {
    constexpr std::uint64_t all = ~std::uint64_t{0}, magnitude = all >> 1;
    mask = all, low = 0, span = all;
    if (lo == -Limits::kNone && hi == Limits::kNone) return true;
    if (!(lo <= hi) || hi < 0) return false;
    if (lo >= 0) {
        low = std::bit_cast<std::uint64_t>(lo + 0.0);
        span = std::bit_cast<std::uint64_t>(hi + 0.0) - low;
        return true;
    }
    const double c = -lo < hi ? -lo : hi;
    if (c + c >= hi) mask = magnitude, span = std::bit_cast<std::uint64_t>(c);
    else span = std::bit_cast<std::uint64_t>(hi);
    return true;
}

#if defined(EXT_TUQ_X86_LANES)
// The unsigned maximum, written with its merge source (GCC 12's
// _mm512_max_epu64 reads an undefined one, which -Wuninitialized reports).
__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) inline __m512i umax(
    __m512i a, __m512i b) noexcept {
    return _mm512_mask_max_epu64(a, 0xff, a, b);
}

// Rows of N inputs: every double of `rows` rows in its position's interval
// (the tail of fewer than eight rows by the comparisons, against lo and hi).
// Abs: some position's mask clears the sign.
template <std::size_t N, bool Abs>
__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) bool rows_avx512(
    const double *x, std::size_t rows, const LaneBounds &b, const double *lo,
    const double *hi) noexcept {
    __m512i mask[N], low[N], top[N];
#pragma GCC unroll 16
    for (std::size_t m = 0; m < N; ++m) {
        if (Abs) mask[m] = _mm512_loadu_si512(b.mask + 8 * m);
        low[m] = _mm512_loadu_si512(b.low + 8 * m);
        top[m] = _mm512_setzero_si512();
    }
    const __m512d zero = _mm512_setzero_pd();
    std::size_t i = 0;
    for (; i + 8 <= rows; i += 8) {
        const double *r = x + N * i;
#pragma GCC unroll 16
        for (std::size_t m = 0; m < N; ++m) {
            __m512i v = _mm512_castpd_si512(_mm512_add_pd(_mm512_loadu_pd(r + 8 * m), zero));
            if (Abs) v = _mm512_and_si512(v, mask[m]);
            top[m] = umax(top[m], _mm512_sub_epi64(v, low[m]));
        }
    }
    __mmask8 out = 0;
#pragma GCC unroll 16
    for (std::size_t m = 0; m < N; ++m)
        out |= _mm512_cmp_epu64_mask(top[m], _mm512_loadu_si512(b.span + 8 * m), _MM_CMPINT_GT);
    return out == 0 && screen_scalar(x + N * i, N * (rows - i), lo, hi, N * 8);
}

using RowsFunction = bool(const double *, std::size_t, const LaneBounds &, const double *,
                          const double *) noexcept;

template <std::size_t... K>
constexpr std::array<RowsFunction *, 2 * sizeof...(K)> rows_table(std::index_sequence<K...>) {
    return {rows_avx512<K + 1, false>..., rows_avx512<K + 1, true>...};
}
// Index (abs ? kMostInputs : 0) + n_inputs - 1.
constexpr auto kRowsAvx512 = rows_table(std::make_index_sequence<kMostInputs>());

// Columns of n contiguous values each, eight rows of every column at a time
// (their streams side by side), each column against its form.
struct ColumnSet {
    const double *x[kMostInputs];
    std::uint64_t mask[kMostInputs], low[kMostInputs], span[kMostInputs];
    double lo[kMostInputs], hi[kMostInputs];  // for the tail, by the comparisons
};

template <std::size_t C, bool Abs>
__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) bool columns_avx512(
    const ColumnSet &c, std::size_t n) noexcept {
    __m512i mask[C], low[C], top[C];
#pragma GCC unroll 16
    for (std::size_t k = 0; k < C; ++k) {
        if (Abs) mask[k] = _mm512_set1_epi64(static_cast<long long>(c.mask[k]));
        low[k] = _mm512_set1_epi64(static_cast<long long>(c.low[k]));
        top[k] = _mm512_setzero_si512();
    }
    const __m512d zero = _mm512_setzero_pd();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
#pragma GCC unroll 16
        for (std::size_t k = 0; k < C; ++k) {
            __m512i v = _mm512_castpd_si512(_mm512_add_pd(_mm512_loadu_pd(c.x[k] + i), zero));
            if (Abs) v = _mm512_and_si512(v, mask[k]);
            top[k] = umax(top[k], _mm512_sub_epi64(v, low[k]));
        }
    __mmask8 out = 0;
#pragma GCC unroll 16
    for (std::size_t k = 0; k < C; ++k)
        out |= _mm512_cmp_epu64_mask(top[k], _mm512_set1_epi64(static_cast<long long>(c.span[k])),
                                     _MM_CMPINT_GT);
    bool in = out == 0;
    for (std::size_t k = 0; k < C; ++k)
        for (std::size_t j = i; in && j < n; ++j) in = c.x[k][j] >= c.lo[k] && c.x[k][j] <= c.hi[k];
    return in;
}

using ColumnsFunction = bool(const ColumnSet &, std::size_t) noexcept;

template <std::size_t... K>
constexpr std::array<ColumnsFunction *, 2 * sizeof...(K)> columns_table(std::index_sequence<K...>) {
    return {columns_avx512<K + 1, false>..., columns_avx512<K + 1, true>...};
}
// Index (abs ? kMostInputs : 0) + columns - 1.
constexpr auto kColumnsAvx512 = columns_table(std::make_index_sequence<kMostInputs>());
#endif

// The pipes' rows of five (size, series, temperatures), whose only checked
// inputs are the two selectors: the selectors alone, taken out of the rows
// into lanes, against their intervals, and for MPUK (`fit` not null) their
// fit: a size x misfits series kTwinSeriesLo + r exactly when x >= fit[r]
// (TwinFitBounds; the series in range).
using SelectorScreenFunction = bool(const double *, std::size_t, const double *,
                                    const double *, const double *) noexcept;

bool selector_rows_clear(const double *x, std::size_t rows, const double *lo, const double *hi,
                         const double *fit) noexcept {
    bool clear = true;
    for (std::size_t i = 0; i < rows && clear; ++i) {
        const double size = x[5 * i], series = x[5 * i + 1];
        clear = size >= lo[0] && size <= hi[0] && series >= lo[1] && series <= hi[1];
        if (clear && fit) {
            double b = fit[0];
            for (std::uint32_t r = 1; r < kTwinSeries; ++r)
                b = series >= static_cast<double>(kTwinSeriesLo + r) ? fit[r] : b;
            clear = !(size >= b);
        }
    }
    return clear;
}

#if defined(EXT_TUQ_X86_LANES)
// Eight rows of five are five registers R0 .. R4, doubles 0 to 39; input k of
// row i is double 5 i + k: from R0:R1, R2:R3 or R4 by where it lies.
constexpr long long five_index(int i, int k) {
    const int f = 5 * i + k;
    return f < 16 ? f : f < 32 ? f - 16 : f - 32;
}
constexpr __mmask8 five_lanes(int k, int from, int to) {
    unsigned m = 0;
    for (int i = 0; i < 8; ++i) m |= (5 * i + k >= from && 5 * i + k < to) ? 1u << i : 0u;
    return static_cast<__mmask8>(m);
}
template <int K>
__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) inline __m512d five_column(
    const __m512d *R) noexcept {
    const __m512i index =
        _mm512_setr_epi64(five_index(0, K), five_index(1, K), five_index(2, K), five_index(3, K),
                          five_index(4, K), five_index(5, K), five_index(6, K), five_index(7, K));
    const __m512d low = _mm512_permutex2var_pd(R[0], index, R[1]);
    const __m512d mid = _mm512_permutex2var_pd(R[2], index, R[3]);
    const __m512d col = _mm512_mask_blend_pd(five_lanes(K, 16, 32), low, mid);
    return _mm512_mask_permutexvar_pd(col, five_lanes(K, 32, 40), index, R[4]);
}

__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) bool selectors_avx512(
    const double *x, std::size_t rows, const double *lo, const double *hi,
    const double *fit) noexcept {
    const __m512d lo0 = _mm512_set1_pd(lo[0]), hi0 = _mm512_set1_pd(hi[0]);
    const __m512d lo1 = _mm512_set1_pd(lo[1]), hi1 = _mm512_set1_pd(hi[1]);
    __mmask8 in = 0xff, misfit = 0;
    std::size_t i = 0;
    for (; i + 8 <= rows; i += 8) {
        __m512d R[5];
        for (int q = 0; q < 5; ++q) R[q] = _mm512_loadu_pd(x + 5 * i + 8 * q);
        const __m512d size = five_column<0>(R), series = five_column<1>(R);
        in &= _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(size, lo0, _CMP_GE_OQ), size, hi0,
                                      _CMP_LE_OQ);
        in &= _mm512_mask_cmp_pd_mask(_mm512_cmp_pd_mask(series, lo1, _CMP_GE_OQ), series, hi1,
                                      _CMP_LE_OQ);
        if (fit) {
            __m512d b = _mm512_set1_pd(fit[0]);
            for (std::uint32_t r = 1; r < kTwinSeries; ++r)
                b = _mm512_mask_blend_pd(
                    _mm512_cmp_pd_mask(series,
                                       _mm512_set1_pd(static_cast<double>(kTwinSeriesLo + r)),
                                       _CMP_GE_OQ),
                    b, _mm512_set1_pd(fit[r]));
            misfit |= _mm512_cmp_pd_mask(size, b, _CMP_GE_OQ);
        }
    }
    // Clear: every selector in its interval and no pair a misfit.
    return in == 0xff && misfit == 0 && selector_rows_clear(x + 5 * i, rows - i, lo, hi, fit);
}

// MPUK's fit over columns of size and series whose values are all in range,
// each contiguous (step 1) or one value (step 0): no pair a misfit.
__attribute__((target("avx512f,avx512cd,avx512bw,avx512dq,avx512vl"))) bool fit_columns_avx512(
    const Column &size, const Column &series, std::size_t n, const double *fit) noexcept {
    __mmask8 misfit = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d z = size.step ? _mm512_loadu_pd(size.p + i) : _mm512_set1_pd(*size.p);
        const __m512d r = series.step ? _mm512_loadu_pd(series.p + i) : _mm512_set1_pd(*series.p);
        __m512d b = _mm512_set1_pd(fit[0]);
        for (std::uint32_t k = 1; k < kTwinSeries; ++k)
            b = _mm512_mask_blend_pd(
                _mm512_cmp_pd_mask(r, _mm512_set1_pd(static_cast<double>(kTwinSeriesLo + k)),
                                   _CMP_GE_OQ),
                b, _mm512_set1_pd(fit[k]));
        misfit |= _mm512_cmp_pd_mask(z, b, _CMP_GE_OQ);
    }
    for (; misfit == 0 && i < n; ++i) {
        const double x = size.p[static_cast<std::ptrdiff_t>(i) * size.step];
        const double y = series.p[static_cast<std::ptrdiff_t>(i) * series.step];
        double b = fit[0];
        for (std::uint32_t k = 1; k < kTwinSeries; ++k)
            b = y >= static_cast<double>(kTwinSeriesLo + k) ? fit[k] : b;
        misfit = x >= b;
    }
    return misfit == 0;
}
#endif

// The selectors' screen where the processor has AVX-512, else none (the
// screen of all inputs and the passes).
SelectorScreenFunction *selector_screen_for_processor() noexcept {
#if defined(EXT_TUQ_X86_LANES)
    if (simd::resolve(simd::Path::Best) == simd::Path::Avx512) return selectors_avx512;
#endif
    return nullptr;
}

ScreenFunction *screen_for_processor() noexcept {
#if defined(EXT_TUQ_X86_LANES)
    switch (simd::resolve(simd::Path::Best)) {
    case simd::Path::Avx512: return screen_avx512;
    case simd::Path::Avx2: return screen_avx2;
    default: return screen_sse2;
    }
#else
    return screen_scalar;
#endif
}

// What flag_block does for one export, worked out once per call.
struct Plan {
    std::size_t n_inputs = 0;
    bool active = false;
    ClosedLimits plain[kMostInputs];  // compared as given
    std::size_t n_plain = 0;
    ClosedLimits counts[kMostCounts];  // compared after frame::to_count
    std::size_t n_counts = 0;
    const TwinMisfits *twin = nullptr;  // MPUK
    const TwinFitBounds *twin_fit = nullptr;  // MPUK, where its screen applies
    bool selectors_only = false;  // rows of five, only inputs 0 and 1 checked
    // Every warning is a selector that reads no table entry (MPUK_, MPUK,
    // whose misfits read none either): a row loop that saw every row read
    // its entries vouches for the rows.
    bool tables_only = false;
    bool borehole = false;
    bool solar = false;
    // Row-major blocks: each position's interval, for the screen (lo > hi:
    // no screen for this export).
    double screen_lo[kMostInputs * kScreenPeriodRows];
    double screen_hi[kMostInputs * kScreenPeriodRows];
    // The same intervals as forms of bits, where every input has one.
    LaneBounds lanes;
    bool has_lanes = true;
    bool lanes_abs = false;  // some form's mask clears the sign
};

Plan plan_for(const ExportInfo &e) {
    Plan p;
    p.n_inputs = e.inputs.size();
    p.active = e.active;
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        const Limits &l = e.inputs[k].limits;
        if (!l.bounded()) continue;
        if (l.count) p.counts[p.n_counts++] = closed(k, l);
        else p.plain[p.n_plain++] = closed(k, l);
    }
    const std::string_view name = e.name;
    if (name == "MPUK") {
        p.twin = &twin_misfits();
        if (twin_fit_bounds().usable) p.twin_fit = &twin_fit_bounds();
    }
    p.borehole = name == "BOREHOLE";
    p.solar = name == "SOLAR_RADIATION";
    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        double lo = -Limits::kNone, hi = Limits::kNone;
        const Limits &l = e.inputs[k].limits;
        if (l.bounded()) {
            const ClosedLimits c = closed(k, l);
            lo = c.lo, hi = c.hi;
            if (l.count) {
                const double L = std::ceil(lo), H = std::floor(hi);
                if (!(L >= -2147483647.0 && H <= 2147483647.0 && L <= H)) {
                    p.screen_lo[0] = 1, p.screen_hi[0] = 0;  // no screen
                    return p;
                }
                // trunc(x) >= L: x >= L where L >= 1, x > L - 1 where L <= 0;
                // trunc(x) <= H: x < H + 1 where H >= 0, x <= H where H <= -1.
                lo = L >= 1 ? L : std::nextafter(L - 1, Limits::kNone);
                hi = H >= 0 ? std::nextafter(H + 1, -Limits::kNone) : H;
            }
        }
        std::uint64_t mask = 0, low = 0, span = 0;
        p.has_lanes = p.has_lanes && lane_form(lo, hi, mask, low, span);
        p.lanes_abs = p.lanes_abs || mask != ~std::uint64_t{0};
        for (std::size_t r = 0; r < kScreenPeriodRows; ++r) {
            const std::size_t j = r * p.n_inputs + k;
            p.screen_lo[j] = lo, p.screen_hi[j] = hi;
            p.lanes.mask[j] = mask, p.lanes.low[j] = low, p.lanes.span[j] = span;
        }
    }
    p.selectors_only = p.n_inputs == 5;
    for (std::size_t k = 2; k < p.n_inputs; ++k)
        p.selectors_only = p.selectors_only && !e.inputs[k].limits.bounded();
    p.tables_only = p.n_plain == 0 && p.n_counts > 0 && !p.borehole && !p.solar;
    for (std::size_t c = 0; c < p.n_counts; ++c)
        p.tables_only =
            p.tables_only && e.inputs[p.counts[c].input].limits.outside == std::string_view(kNoTable);
    return p;
}

// Whether the n rows from `rows` have every input within its interval
// (`screened`), and whether they break no relation between inputs either
// (`related`; MPUK's fit with AVX-512, else false: the passes decide).
struct Screened {
    bool screened = false, related = false;
};
Screened screen_rows(const Plan &p, const double *rows, std::size_t n) {
    static ScreenFunction *const screen = screen_for_processor();
    static SelectorScreenFunction *const selectors = selector_screen_for_processor();
    if (p.n_inputs == 0 || !(p.screen_lo[0] <= p.screen_hi[0])) return {};
    if (p.selectors_only && selectors) {
        const bool clear = selectors(rows, n, p.screen_lo, p.screen_hi,
                                     p.twin_fit ? p.twin_fit->at : nullptr);
        return {clear, clear && p.twin_fit};
    }
#if defined(EXT_TUQ_X86_LANES)
    static const bool lanes = simd::resolve(simd::Path::Best) == simd::Path::Avx512;
    if (lanes && p.has_lanes)
        return {kRowsAvx512[(p.lanes_abs ? kMostInputs : 0) + p.n_inputs - 1](
                    rows, n, p.lanes, p.screen_lo, p.screen_hi),
                false};
#endif
    return {screen(rows, n * p.n_inputs, p.screen_lo, p.screen_hi,
                   p.n_inputs * kScreenPeriodRows),
            false};
}

// The same for columns (the named functions' layout): each checked input's
// n values, contiguous (step 1) or one (step 0), against its interval; of
// the relations MPUK's fit with AVX-512, the others left to the passes.
Screened screen_columns(const Plan &p, const ExportInfo &e, const Column *in, std::size_t n) {
    static ScreenFunction *const screen = screen_for_processor();
#if defined(EXT_TUQ_X86_LANES)
    static const bool lanes = simd::resolve(simd::Path::Best) == simd::Path::Avx512;
#endif
    double lo[kScreenPeriodRows], hi[kScreenPeriodRows];
#if defined(EXT_TUQ_X86_LANES)
    ColumnSet set;
    std::size_t count = 0;
    bool abs = false;
#endif
    for (std::size_t k = 0; k < p.n_inputs; ++k) {
        if (!e.inputs[k].limits.bounded()) continue;
        const double l = p.screen_lo[k], h = p.screen_hi[k];
        if (in[k].step == 0) {
            if (!(*in[k].p >= l && *in[k].p <= h)) return {};
            continue;
        }
#if defined(EXT_TUQ_X86_LANES)
        if (lanes && p.has_lanes) {
            set.x[count] = in[k].p, set.lo[count] = l, set.hi[count] = h;
            set.mask[count] = p.lanes.mask[k], set.low[count] = p.lanes.low[k];
            set.span[count] = p.lanes.span[k];
            abs = abs || p.lanes.mask[k] != ~std::uint64_t{0};
            ++count;
            continue;
        }
#endif
        for (std::size_t j = 0; j < kScreenPeriodRows; ++j) lo[j] = l, hi[j] = h;
        if (!screen(in[k].p, n, lo, hi, kScreenPeriodRows)) return {};
    }
#if defined(EXT_TUQ_X86_LANES)
    if (count > 0 && !kColumnsAvx512[(abs ? kMostInputs : 0) + count - 1](set, n)) return {};
    if (p.twin_fit && lanes) return {true, fit_columns_avx512(in[0], in[1], n, p.twin_fit->at)};
#endif
    return {true, false};
}

// Whether any of n flags is set (most blocks have none): eight sums side by
// side, which vectorise (one running sum would be a chain of additions).
bool any_warned(const Flag *bad, std::size_t n) {
    Flag sum[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t j = 0; j < 8; ++j) sum[j] += bad[i + j];
    for (; i < n; ++i) sum[0] += bad[i];
    Flag all = 0;
    for (Flag x : sum) all += x;
    return all != 0;
}

// The selectors and counts, and MPUK's fit of its pipes.
void flag_counts(const Plan &p, std::size_t n, const Column *in, Flag *bad) {
    std::int32_t conv[kMostCounts][kBlock];
    for (std::size_t c = 0; c < p.n_counts; ++c)
        flag_count_outside(in[p.counts[c].input], p.counts[c].lo, p.counts[c].hi, n, bad,
                           conv[c]);
    // MPUK's counts are size and series, in this order.
    if (p.twin) flag_twin_fit(*p.twin, conv[0], conv[1], n, bad);
}

// Flags of n <= kBlock rows; false when none can be set (the rows passed the
// screen and the export has no relations between inputs, or they passed
// their screen too), bad left as it is. `screened`: every input of every
// row is within its interval; `related`: and no relation is broken.
bool flag_block(const Plan &p, std::size_t n, const Column *in, const std::int32_t *active,
                std::ptrdiff_t active_step, bool screened, bool related, Flag *bad) {
    if (screened && (related || (!p.twin && !p.borehole && !p.solar))) return false;
    for (std::size_t i = 0; i < n; ++i) bad[i] = 0.0;
    if (!screened)
        for (std::size_t b = 0; b < p.n_plain; ++b)
            flag_outside(in[p.plain[b].input], p.plain[b].lo, p.plain[b].hi, n, bad);
    // MPUK's fit reads the converted selectors.
    if (p.n_counts && (!screened || p.twin)) flag_counts(p, n, in, bad);
    if (p.borehole) flag_borehole(in, n, bad);
    if (p.solar) {
        // kNearPole marks the rows that need the polar check: those with
        // no other warning are left at exactly kNearPole.
        const Column &lat = in[2];
        for (std::size_t i = 0; i < n; ++i)
            bad[i] += std::fabs(at(lat, i)) > kPolarFreeLatitude ? kNearPole : 0.0;
    }
    // An inactive call computes nothing, so nothing is checked.
    if (p.active && active) {
        if (active_step == 0) {
            if (*active == 0)
                for (std::size_t i = 0; i < n; ++i) bad[i] = 0.0;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                if (active[static_cast<std::ptrdiff_t>(i) * active_step] == 0) bad[i] = 0.0;
        }
    }
    if (p.solar && any_warned(bad, n))
        for (std::size_t i = 0; i < n; ++i)
            if (bad[i] == kNearPole) bad[i] = is_polar(at(in[0], i), at(in[2], i)) ? 1.0 : 0.0;
    return true;
}

// Calls f(start, n, bad) for each block of rows, with their flags (bad null:
// no row of the block is flagged); before(start, n) first where given.
template <class F>
void for_each_block(const ExportInfo &e, std::size_t rows, const Column *in,
                    const std::int32_t *active, std::ptrdiff_t active_step, F f,
                    BlockHook *before = nullptr, void *context = nullptr) {
    const Plan plan = plan_for(e);
    // Row-major: input k of row i at in[0].p[i * n_inputs + k].
    bool by_row = plan.n_inputs > 0;
    for (std::size_t k = 0; k < plan.n_inputs; ++k)
        by_row = by_row && in[k].p == in[0].p + k &&
                 in[k].step == static_cast<std::ptrdiff_t>(plan.n_inputs);
    // Else columns: every checked input contiguous or one value.
    bool by_column = !by_row && plan.n_inputs > 0 && plan.screen_lo[0] <= plan.screen_hi[0];
    for (std::size_t k = 0; k < plan.n_inputs; ++k)
        by_column = by_column && (!e.inputs[k].limits.bounded() || in[k].step == 0 ||
                                  in[k].step == 1);
    Column block[kMostInputs];
    Flag bad[kBlock];
    bool vouched = false;  // for the rows of the last call of `before`
    for (std::size_t start = 0; start < rows; start += kBlock) {
        const std::size_t n = rows - start < kBlock ? rows - start : kBlock;
        const auto r = static_cast<std::ptrdiff_t>(start);
        for (std::size_t k = 0; k < plan.n_inputs; ++k)
            block[k] = {in[k].p + r * in[k].step, in[k].step};
        if (before && start % kHookRows == 0)
            vouched = before(context, start, rows - start < kHookRows ? rows - start : kHookRows) &&
                      plan.tables_only;
        const Screened sc = vouched     ? Screened{true, true}
                            : by_row    ? screen_rows(plan, block[0].p, n)
                            : by_column ? screen_columns(plan, e, block, n)
                                        : Screened{};
        const bool any = flag_block(plan, n, block, active ? active + r * active_step : nullptr,
                                    active_step, sc.screened, sc.related, bad);
        f(start, n, any ? static_cast<const Flag *>(bad) : nullptr);
    }
}

}  // namespace

void flag_warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                      const std::int32_t *active, std::ptrdiff_t active_step,
                      unsigned char *flags) {
    for_each_block(e, rows, in, active, active_step,
                   [&](std::size_t start, std::size_t n, const Flag *bad) {
                       for (std::size_t i = 0; i < n; ++i) flags[start + i] = bad && bad[i] != 0;
                   });
}

WarnedRows warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                       const std::int32_t *active, std::ptrdiff_t active_step) {
    return warned_rows(e, rows, in, active, active_step, nullptr, nullptr);
}

WarnedRows warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                       const std::int32_t *active, std::ptrdiff_t active_step,
                       BlockHook *before, void *context) {
    WarnedRows w;
    if (e.inputs.empty()) {
        if (before && rows > 0) before(context, 0, rows);
        return w;
    }
    for_each_block(
        e, rows, in, active, active_step,
        [&](std::size_t start, std::size_t n, const Flag *bad) {
            if (!bad || !any_warned(bad, n)) return;
            for (std::size_t i = 0; i < n; ++i)
                if (bad[i] != 0 && w.count++ == 0) w.first = start + i;
        },
        before, context);
    return w;
}

bool warns_only_on_tables(const ExportInfo &e) { return plan_for(e).tables_only; }

bool has_warning(const ExportInfo &e, const double *inputs, std::int32_t active) {
    Column cols[kMostInputs];
    for (std::size_t k = 0; k < e.inputs.size(); ++k) cols[k] = {inputs + k, 0};
    bool warned = false;
    for_each_block(e, 1, cols, &active, 0,
                   [&](std::size_t, std::size_t, const Flag *bad) { warned = bad && bad[0] != 0; });
    return warned;
}

const char *output_unit(const ExportInfo &e, std::size_t k, const double *in) {
    const Slot &o = e.outputs[k];
    if (o.per_area_of >= 0 &&
        !e.inputs[static_cast<std::size_t>(o.per_area_of)].limits.contains(in[o.per_area_of]))
        return "W";
    return o.unit;
}

}  // namespace ext_tuq::tool
