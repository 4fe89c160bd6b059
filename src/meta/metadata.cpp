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
#include <numeric>
#include <utility>

#include "ext_tuq.h"
#include "frame/convert.hpp"
#include "simd/dispatch.hpp"
#include "simd/vec.hpp"
#include "ground/ground.hpp"
#include "ground/tables.hpp"
#include "solar/solar.hpp"
#include "solar/solar_radiation.hpp"
#include "stochastic/stochastic.hpp"
#include "text.hpp"


namespace ext_tuq::meta {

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
    {"unused", "not read", "-", "any value", {}, "", -1, true},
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
    {"TUQ_RADIATOR_CALC", "radiator_output", 1, "radiator output from water and room temperatures",
     kRadiatorIn, kRadiatorOut, true, "dT, Phi and Phi_plus all 0.0", kAllOutputs, kRadiatorNotes},
    {"TUQ_TRANSM_IRRAD_CALC", "window_transmission", 2,
     "solar radiation transmitted through the windows of four facades", kTransmIn, kTransmOut, true,
     "all five outputs 0.0", kAllOutputs, kTransmNotes},
    {"BOREHOLE", "borehole", 3,
     "borehole U-pipe: leg and coupling resistances and the two leg heat flows", kBoreholeIn,
     kBoreholeOut, false, "", 0, kBoreholeNotes},
    {"EXT_TUQ1", "uniform", 4, "one uniform draw from the library's Lehmer generator", {},
     kExtTuq1Out, true,
     "u = 1 + r/32768 with r from one call of the runtime's rand; the generator does not move",
     kAllOutputs, kExtTuq1Notes},
    {"MPUK", "twin_pipe_loss", 5,
     "heat loss of a buried twin pipe, with its symmetric resistance terms", kTwinIn, kTwinOut,
     false, "", 0, kTwinNotes},
    {"MPUK_", "pipe_pair_loss", 6, "heat loss of a buried pair of single pre-insulated pipes",
     kPairIn, kPairOut, false, "", 0, kPairNotes},
    {"RANDOM_UNIFORM", "runtime_uniform", 7, "a uniform number from the C runtime's rand", {},
     kRandomOut, true, "u = 1.0; rand is not called", kAllOutputs, kRandomNotes},
    {"SOLAR_RADIATION", "solar_radiation", 8,
     "extraterrestrial radiation on a horizontal surface, eccentricity, declination, day length",
     kSolarIn, kSolarOut, true,
     "G0 = 0.0 only; outputs 1 to 4 keep what the host left there", 0x1u, kSolarNotes},
    {"TRANSMRAD_4WALLDISTRIB", "room_distribution", 9,
     "transmitted radiation per unit area of four walls and the floor", kDistribIn, kDistribOut,
     true, "all five outputs 0.0", kAllOutputs, kDistribNotes},
    {"WATER", "water_draws", 10, "counts of random water-draw events of two kinds among N trials",
     kWaterIn, kWaterOut, false, "", 0, kWaterNotes},
    {"WATER2", "water_draws_reduced", 11,
     "counts of random water-draw events with reduced trials per kind", kWater2In, kWater2Out,
     false, "", 0, kWater2Notes},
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

std::string output_column(const ExportInfo &e, std::size_t k) {
    const std::string_view symbol = e.outputs[k].symbol;
    for (const Slot &in : e.inputs)
        if (symbol == in.symbol) return std::string(symbol) + "_out";
    return std::string(symbol);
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
// A block of rows at a time, in plain loops the compiler may vectorise, in
// two steps. First every condition of input_warnings is compared over the
// whole block and the results ORed together, no branch per row (an input
// outside its interval, the relations between inputs), except SOLAR_RADIATION's
// polar check, which evaluates the declination for the rows near enough to a
// pole for it to matter. Most blocks end there, with no row warned. A block
// where some condition failed is then checked row by row as flags: a pass
// per checked input, then the relations, then the active word.

namespace {

// A row's flag while it is formed: the number of failed checks (nonzero:
// warned). A double, the type the passes compare, so that each pass is one
// loop of comparisons and selects of one width.
using Flag = double;
constexpr std::size_t kBlock = 256;

inline double at(const Column &c, std::size_t i) { return c[i]; }

// f(i, value of row i) for the n rows of a column, the loop written apart
// for a contiguous column and for one value, which the compiler vectorises.
template <class F>
inline void each(const Column &c, std::size_t n, F f) {
    if (c.step == 1) {
        for (std::size_t i = 0; i < n; ++i) f(i, c.p[i]);
    } else if (c.step == 0) {
        const double v = *c.p;
        for (std::size_t i = 0; i < n; ++i) f(i, v);
    } else {
        for (std::size_t i = 0; i < n; ++i) f(i, c[i]);
    }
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

// MPUK's pairs of service pipes that are in the table but do not fit the
// casing: in series 3 and 4 the sizes from first_twin_misfit on. As
// comparisons of the doubles themselves (the truncations as
// count_as_doubles): series 3 is 3 <= x < 4, series 4 is 4 <= x < 5, a size
// in the table is below kSizeCount, and trunc(size) >= z is size >= z for
// z >= 1 and size > -1 for z = 0.
constexpr double misfit_from(std::int32_t z) {
    return z >= 1 ? static_cast<double>(z) : -0x1.fffffffffffffp-1;  // the next double above -1
}
constexpr double kMisfitFrom3 = misfit_from(first_twin_misfit(3));
constexpr double kMisfitFrom4 = misfit_from(first_twin_misfit(4));
static_assert(ground::TWIN_SERIES_FIRST == 3 && ground::TWIN_SERIES_LAST == 4);
inline std::uint64_t misfit_bit(double size, double series) {
    const bool s3 = (series >= 3.0) & (series < 4.0) & (size >= kMisfitFrom3);
    const bool s4 = (series >= 4.0) & (series < 5.0) & (size >= kMisfitFrom4);
    return (size < static_cast<double>(ground::kSizeCount)) & (s3 | s4) ? 1 : 0;
}
inline Flag misfit(double size, double series) { return misfit_bit(size, series) ? 1.0 : 0.0; }

// No day of any year is polar at |latitude| <= kPolarFreeLatitude: the
// declination never exceeds its amplitude in magnitude (|sin| <= 1), and one
// degree below 90 minus that amplitude |tan(phi) tan(delta)| is at most about
// 0.95, far below 1 whatever the rounding of the angles and tangents.
constexpr double kPolarFreeLatitude = 90 - solar::DECLINATION_AMPLITUDE - 1;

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

// What the checks of one export are.
struct Plan {
    ClosedLimits plain[kMostInputs];  // compared as given
    std::size_t n_plain = 0;
    ClosedLimits counts[kMostInputs];  // compared after frame::to_count
    std::size_t n_counts = 0;
    bool active = false, twin = false, borehole = false, solar = false;
};

// A count's interval [lo, hi] of whole numbers as one of the doubles
// themselves, where it has one: frame::to_count truncates toward zero (and
// gives -2^31 for NaN and values beyond 32 bits), so trunc(x) >= lo is
// x >= lo for lo >= 1 and x > lo - 1 for lo <= 0, and trunc(x) <= hi is
// x < hi + 1 for hi >= 0 and x <= hi for hi <= -1.
bool count_as_doubles(const ClosedLimits &c, ClosedLimits &out) {
    const double L = std::ceil(c.lo), H = std::floor(c.hi);
    if (!(L > -2147483648.0 && H < 2147483647.0 && L <= H)) return false;
    out = {c.input, L >= 1 ? L : std::nextafter(L - 1, Limits::kNone),
           H >= 0 ? std::nextafter(H + 1, -Limits::kNone) : H};
    return true;
}

Plan plan_for(const ExportInfo &e) {
    Plan p;
    p.active = e.active;

    for (std::size_t k = 0; k < e.inputs.size(); ++k) {
        const Limits &l = e.inputs[k].limits;
        if (!l.bounded()) continue;
        ClosedLimits d;
        if (!l.count) p.plain[p.n_plain++] = closed(k, l);
        else if (count_as_doubles(closed(k, l), d)) p.plain[p.n_plain++] = d;
        else p.counts[p.n_counts++] = closed(k, l);
    }
    const std::string_view name = e.name;
    p.twin = name == "MPUK";
    p.borehole = name == "BOREHOLE";
    p.solar = name == "SOLAR_RADIATION";
    return p;
}

// ---- First step: whether any row of the block fails a condition ----

inline std::uint64_t out_of(double v, double lo, double hi) {
    return ((v >= lo) & (v <= hi)) ? 0 : 1;
}

// OR of out_of over the n rows of a column.
inline std::uint64_t any_out_of(const Column &c, std::size_t n, double lo, double hi) {
    std::uint64_t any = 0;
    if (c.step == 1) {
        for (std::size_t i = 0; i < n; ++i) any |= out_of(c.p[i], lo, hi);
    } else if (c.step == 0) {
        any = n ? out_of(*c.p, lo, hi) : 0;
    } else {
        for (std::size_t i = 0; i < n; ++i) any |= out_of(c[i], lo, hi);
    }
    return any;
}

// The rows of a C-ordered array, compared on the doubles' bits: a
// non-negative double's bits ascend with its value as unsigned integers, and
// every negative value and NaN lies above +inf. So for lo >= +0, v is in
// [lo, hi] exactly when bits(v) - bits(lo) <= bits(hi) - bits(lo), a
// difference that wraps below lo. An interval reaching below zero is
// narrowed to one these keys test exactly, and a value outside the narrowed
// one fails here for the second step to decide: [+0, hi], or, where the part
// below zero is the larger, [-m, m] with m = min(-lo, hi), tested on the
// magnitude's bits (the sign bit cleared). An interval entirely below zero
// passes only its hi, and a position without bounds every value. Each
// position of a period of whole rows and whole vectors keeps the maximum of
// its keys in registers, compared with its span once per block: an integer
// operation or two a value.
constexpr std::size_t kPeriod = 8 * kMostInputs;  // lcm(n, 8) for every n
struct RowBits {
    std::size_t n_inputs = 0;
    bool magnitudes = false, offsets = false;
    // By position of a period of lcm(n_inputs, 8) doubles (any level's
    // period is its start): the bits kept, the offset and the span.
    std::uint64_t keep[kPeriod], off[kPeriod], span[kPeriod];
};

void row_bits(const ExportInfo &e, const Plan &p, RowBits &r) {
    const std::size_t n = e.inputs.size();
    constexpr std::uint64_t kAll = ~std::uint64_t{0}, kMagnitude = kAll >> 1;
    std::uint64_t keep[kMostInputs], off[kMostInputs], span[kMostInputs];
    for (std::size_t k = 0; k < n; ++k) keep[k] = kAll, off[k] = 0, span[k] = kAll;
    for (std::size_t b = 0; b < p.n_plain; ++b) {
        const ClosedLimits &c = p.plain[b];
        const std::size_t k = c.input;
        const double hi = c.hi + 0.0;  // -0.0 as +0
        if (hi < 0) {
            off[k] = std::bit_cast<std::uint64_t>(hi), span[k] = 0;
        } else if (c.lo < 0 && 2 * std::fmin(-c.lo, hi) > hi) {
            keep[k] = kMagnitude, span[k] = std::bit_cast<std::uint64_t>(std::fmin(-c.lo, hi));
        } else {
            off[k] = c.lo > 0 ? std::bit_cast<std::uint64_t>(c.lo) : 0;
            span[k] = std::bit_cast<std::uint64_t>(hi) - off[k];
        }
    }
    r.n_inputs = n;
    r.magnitudes = r.offsets = false;
    for (std::size_t j = 0, k = 0; j < std::lcm(n, std::size_t{8}); ++j, k = k + 1 == n ? 0 : k + 1) {
        r.keep[j] = keep[k], r.off[j] = off[k], r.span[j] = span[k];
        r.magnitudes = r.magnitudes || r.keep[j] != kAll;
        r.offsets = r.offsets || r.off[j] != 0;
    }
}

// An export's plan and row bits. Those of the table's exports are made
// once: a call may check a few thousand rows at a time, and making them
// again would cost about what comparing a few hundred rows does.
struct Prepared {
    Plan plan;
    RowBits bits;
};
void prepare(const ExportInfo &e, Prepared &p) {
    p.plan = plan_for(e);
    if (!e.inputs.empty()) row_bits(e, p.plan, p.bits);
}
const Prepared &prepared(const ExportInfo &e, Prepared &scratch) {
    static const auto all = [] {
        std::array<Prepared, std::size(kExports)> a{};
        for (std::size_t i = 0; i < a.size(); ++i) prepare(kExports[i], a[i]);
        return a;
    }();
    const auto i = static_cast<std::size_t>(e.ordinal - 1);
    if (i < all.size() && &kExports[i] == &e) return all[i];
    prepare(e, scratch);
    return scratch;
}

// A value's bits made its key at a position: the sign cleared and offset as
// r says. (Vectors by reference: none crosses a call by value into code of
// another instruction set.)
template <bool Magnitudes, bool Offsets, class U>
EXT_TUQ_LANES_INLINE void to_key(U &bits, const U &keep, const U &off) {
    if constexpr (Magnitudes) bits &= keep;
    if constexpr (Offsets) bits -= off;
}

// Nonzero when a value of the n rows of N inputs from x fails its
// position's key; W: the lanes of the level's wide integers.
template <std::size_t N, int W, bool Magnitudes, bool Offsets>
EXT_TUQ_LANES_INLINE std::uint64_t any_in_row_bits(const RowBits &r, const double *x, std::size_t n) {
    using U = simd::Bits<simd::Lanes<W>>;
    constexpr std::size_t P = std::lcm(N, static_cast<std::size_t>(W)), C = P / W;
    U keep[C], off[C], most[C];
    for (std::size_t c = 0; c < C; ++c) {
        std::memcpy(&keep[c], r.keep + c * W, sizeof(U));
        std::memcpy(&off[c], r.off + c * W, sizeof(U));
        most[c] = U{};
    }
    const std::size_t len = n * N;
    std::size_t i = 0;
    for (; i + P <= len; i += P)
#pragma GCC unroll 16
        for (std::size_t c = 0; c < C; ++c) {
            U d;
            std::memcpy(&d, x + i + c * W, sizeof d);
            to_key<Magnitudes, Offsets>(d, keep[c], off[c]);
            most[c] = d > most[c] ? d : most[c];
        }
    std::uint64_t any = 0;
    for (std::size_t c = 0; c < C; ++c)
        for (std::size_t l = 0; l < static_cast<std::size_t>(W); ++l) {
            if constexpr (W == 1) {
                any |= most[c] > r.span[c] ? 1 : 0;
            } else {
                any |= most[c][l] > r.span[c * W + l] ? 1 : 0;
            }
        }
    for (std::size_t j = 0; i + j < len; ++j) {
        std::uint64_t d = std::bit_cast<std::uint64_t>(x[i + j]);
        to_key<Magnitudes, Offsets>(d, r.keep[j], r.off[j]);
        any |= d > r.span[j] ? 1 : 0;
    }
    return any;
}

// Whether some export reads N inputs.
constexpr auto kHasLength = [] {
    std::array<bool, kMostInputs + 1> has{};
    for (const ExportInfo &e : kExports) has[e.inputs.size()] = true;
    return has;
}();

// any_in_row_bits for the row length of r, one of the table's.
template <int W, std::size_t... K>
inline std::uint64_t any_in_rows_of(const RowBits &r, const double *x, std::size_t n,
                                    std::index_sequence<K...>) {
    std::uint64_t any = 0;
    const auto length = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if constexpr (kHasLength[N]) {
            if (r.n_inputs != N) return false;
            if (r.magnitudes) {
                any = r.offsets ? any_in_row_bits<N, W, true, true>(r, x, n)
                                : any_in_row_bits<N, W, true, false>(r, x, n);
            } else {
                any = r.offsets ? any_in_row_bits<N, W, false, true>(r, x, n)
                                : any_in_row_bits<N, W, false, false>(r, x, n);
            }
            return true;
        }
        return false;
    };
    (void)(length(std::integral_constant<std::size_t, K + 1>{}) || ...);
    return any;
}
template <int W>
inline std::uint64_t any_in_rows(const RowBits &r, const double *x, std::size_t n) {
    return any_in_rows_of<W>(r, x, n, std::make_index_sequence<kMostInputs>{});
}

// Nonzero when some row of the n rows fails one of the conditions of
// input_warnings (whatever its active word); zero only when none does.
// by_rows (not null): in[] are the columns of one C-ordered array, whose
// bits these are; W: the lanes of the level's wide integers.
template <int W>
inline std::uint64_t any_failed(const Plan &p, std::size_t n, const Column *in,
                                const RowBits *by_rows) {
    std::uint64_t any = 0;
    if (by_rows) {
        any = any_in_rows<W>(*by_rows, in[0].p, n);
    } else {
        for (std::size_t b = 0; b < p.n_plain; ++b)
            any |= any_out_of(in[p.plain[b].input], n, p.plain[b].lo, p.plain[b].hi);
    }
    // MPUK's fit, where every row's selectors name a table entry (else the
    // block is flagged already): series 3 or 4, and a size from its
    // series' first misfit on does not fit.
    static_assert(ground::TWIN_SERIES_LAST == ground::TWIN_SERIES_FIRST + 1);
    if (p.twin && any == 0) {
        const Column &size = in[0], &series = in[1];
        const auto misfits = [](double z, double r) {
            return z >= (r >= ground::TWIN_SERIES_LAST ? kMisfitFrom4 : kMisfitFrom3) ? 1 : 0;
        };
        if (size.step == 1 && series.step == 1) {
            for (std::size_t i = 0; i < n; ++i) any |= misfits(size.p[i], series.p[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) any |= misfits(size[i], series[i]);
        }
    }
    for (std::size_t b = 0; b < p.n_counts; ++b) {
        const Column &c = in[p.counts[b].input];
        for (std::size_t i = 0; i < n; ++i)
            any |= out_of(static_cast<double>(frame::to_count(c[i])), p.counts[b].lo,
                          p.counts[b].hi);
    }
    if (p.borehole)
        for (std::size_t i = 0; i < n; ++i) {
            const double Di = in[6][i], Dp = in[7][i], Db = in[8][i], E = in[9][i];
            any |= (((Di > 0) & !(Di < Dp)) | (Dp > E) | (E + Dp > Db)) ? 1 : 0;
        }
    // check_solar's, for the rows near a pole whose latitude is in range: the
    // one condition that costs more than a comparison, the declination.
    if (p.solar)
        for (std::size_t i = 0; i < n; ++i) {
            const double lat = in[2][i];
            if (std::fabs(lat) > kPolarFreeLatitude && std::fabs(lat) <= 90 &&
                is_polar(in[0][i], lat))
                any = 1;
        }
    return any;
}

// ---- Second step: the flags of a block with a failed condition ----

// The flags of n <= kBlock rows, and how many are set.
inline std::size_t flag_block(const Plan &p, std::size_t n, const Column *in, const std::int32_t *active,
                       std::ptrdiff_t active_step, Flag *bad) {
    for (std::size_t i = 0; i < n; ++i) bad[i] = 0.0;
    for (std::size_t b = 0; b < p.n_plain; ++b) {
        const double lo = p.plain[b].lo, hi = p.plain[b].hi;
        each(in[p.plain[b].input], n,
             [&](std::size_t i, double v) { bad[i] += outside(v, lo, hi); });
    }
    for (std::size_t b = 0; b < p.n_counts; ++b) {
        const double lo = p.counts[b].lo, hi = p.counts[b].hi;
        each(in[p.counts[b].input], n, [&](std::size_t i, double v) {
            bad[i] += outside(static_cast<double>(frame::to_count(v)), lo, hi);
        });
    }
    // MPUK's selectors are inputs 0 and 1.
    if (p.twin) {
        if (in[0].step == 1 && in[1].step == 1) {
            const double *size = in[0].p, *series = in[1].p;
            for (std::size_t i = 0; i < n; ++i) bad[i] += misfit(size[i], series[i]);
        } else {
            for (std::size_t i = 0; i < n; ++i) bad[i] += misfit(at(in[0], i), at(in[1], i));
        }
    }
    // check_borehole's three relations.
    if (p.borehole)
        for (std::size_t i = 0; i < n; ++i) {
            const double Di = at(in[6], i), Dp = at(in[7], i), Db = at(in[8], i),
                         E = at(in[9], i);
            bad[i] += (Di > 0 && !(Di < Dp) ? 1.0 : 0.0) + (Dp > E ? 1.0 : 0.0) +
                      (E + Dp > Db ? 1.0 : 0.0);
        }
    // check_solar's, for the rows near a pole whose latitude is in range.
    if (p.solar)
        each(in[2], n, [&](std::size_t i, double lat) {
            if (std::fabs(lat) > kPolarFreeLatitude && std::fabs(lat) <= 90 &&
                is_polar(at(in[0], i), lat))
                bad[i] += 1.0;
        });
    // An inactive call computes nothing, so nothing is checked.
    if (p.active && active && active_step == 0) {
        if (*active == 0) {
            for (std::size_t i = 0; i < n; ++i) bad[i] = 0.0;
            return 0;
        }
    } else if (p.active && active) {
        for (std::size_t i = 0; i < n; ++i)
            if (active[static_cast<std::ptrdiff_t>(i) * active_step] == 0) bad[i] = 0.0;
    }
    // The number of warned rows, in 64-bit integers as wide as the flags.
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += bad[i] != 0.0 ? std::uint64_t{1} : 0;
    return static_cast<std::size_t>(count);
}

// A block of n <= kBlock rows: the first step, and where it found a failed
// condition (*flagged set) the second. Returns how many rows are warned;
// their flags are in bad only when that is not zero.
template <int W>
inline std::size_t check_block(const Plan &p, std::size_t n, const Column *in,
                               const RowBits *by_rows, bool first_step,
                               const std::int32_t *active, std::ptrdiff_t active_step,
                               Flag *bad, bool *flagged) {
    *flagged = !first_step || any_failed<W>(p, n, in, by_rows) != 0;
    return *flagged ? flag_block(p, n, in, active, active_step, bad) : 0;
}

// The same plain loops compiled for every level of the list (simd/levels.hpp):
// each level's function carries its target attributes and inlines them, so
// the compiler vectorises them as wide as the processor goes.
using CheckBlockFunction = std::size_t(const Plan &, std::size_t, const Column *,
                                       const RowBits *, bool, const std::int32_t *,
                                       std::ptrdiff_t, Flag *, bool *);
#define EXT_TUQ_CHECK_LEVEL(L)                                                             \
    EXT_TUQ_TARGET_##L std::size_t check_block_##L(                                        \
        const Plan &p, std::size_t n, const Column *in, const RowBits *by_rows,            \
        bool first_step, const std::int32_t *active, std::ptrdiff_t active_step,           \
        Flag *bad, bool *flagged) {                                                        \
        return check_block<simd::kWideDoubles<simd::level::L>>(p, n, in, by_rows,         \
                                                            first_step, active,            \
                                                            active_step, bad, flagged);    \
    }
EXT_TUQ_LEVELS(EXT_TUQ_CHECK_LEVEL)
#undef EXT_TUQ_CHECK_LEVEL
constexpr CheckBlockFunction *kCheckLevels[] = {
#define EXT_TUQ_CHECK_POINTER(L) check_block_##L,
    EXT_TUQ_LEVELS(EXT_TUQ_CHECK_POINTER)
#undef EXT_TUQ_CHECK_POINTER
};

// Whether the columns are those of one C-ordered array of rows: input k at
// in[0].p + k, each with the step of one row.
bool c_ordered(std::size_t n_inputs, const Column *in) {
    if (n_inputs == 0) return false;
    // Addresses as integers: the columns may be of different arrays.
    const auto first = reinterpret_cast<std::uintptr_t>(in[0].p);
    for (std::size_t k = 0; k < n_inputs; ++k)
        if (in[k].step != static_cast<std::ptrdiff_t>(n_inputs) ||
            reinterpret_cast<std::uintptr_t>(in[k].p) != first + k * sizeof(double))
            return false;
    return true;
}

// Calls f(start, n, bad, count, flagged) for each block of rows: how many
// are warned, when that is not zero their flags, and whether the block was
// checked row by row.
template <class F>
void for_each_block(const ExportInfo &e, std::size_t rows, const Column *in,
                    const std::int32_t *active, std::ptrdiff_t active_step, F f) {
    Prepared scratch;
    const Prepared &ready = prepared(e, scratch);
    const Plan &plan = ready.plan;
    CheckBlockFunction *const check = simd::pick(kCheckLevels, simd::Path::Best);
    // The rows of one C-ordered array are compared as they lie, on their bits.
    const bool by_rows = c_ordered(e.inputs.size(), in);
    // The first step pays where it reads values side by side (C-ordered
    // rows, columns of step 1, single values); over other strided columns it
    // costs more than flagging every block.
    bool first_step = true;
    if (!by_rows)
        for (std::size_t k = 0; k < e.inputs.size(); ++k)
            first_step = first_step && (in[k].step == 0 || in[k].step == 1);
    Column block[kMostInputs];
    Flag bad[kBlock];
    for (std::size_t start = 0; start < rows; start += kBlock) {
        const std::size_t n = rows - start < kBlock ? rows - start : kBlock;
        for (std::size_t k = 0; k < e.inputs.size(); ++k) block[k] = in[k].from(start);
        bool flagged = false;
        const std::size_t count = check(
            plan, n, block, by_rows ? &ready.bits : nullptr, first_step,
            active ? active + static_cast<std::ptrdiff_t>(start) * active_step : nullptr,
            active_step, bad, &flagged);
        f(start, n, static_cast<const Flag *>(bad), count, flagged);
    }
}

}  // namespace

void flag_warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                      const std::int32_t *active, std::ptrdiff_t active_step,
                      unsigned char *flags) {
    for_each_block(e, rows, in, active, active_step,
                   [&](std::size_t start, std::size_t n, const Flag *bad, std::size_t count,
                       bool) {
                       for (std::size_t i = 0; i < n; ++i)
                           flags[start + i] = count != 0 && bad[i] != 0;
                   });
}

WarnedRows warned_rows(const ExportInfo &e, std::size_t rows, const Column *in,
                       const std::int32_t *active, std::ptrdiff_t active_step) {
    WarnedRows w;
    for_each_block(e, rows, in, active, active_step,
                   [&](std::size_t start, std::size_t, const Flag *bad, std::size_t count,
                       bool flagged) {
                       if (count != 0 && w.count == 0) {
                           std::size_t i = 0;
                           while (bad[i] == 0) ++i;
                           w.first = start + i;
                       }
                       w.count += count;
                       w.blocks_by_row += flagged ? 1 : 0;
                   });
    return w;
}

bool has_warning(const ExportInfo &e, const double *inputs, std::int32_t active) {
    Column cols[kMostInputs];
    for (std::size_t k = 0; k < e.inputs.size(); ++k) cols[k] = {inputs + k, 0};
    return warned_rows(e, 1, cols, &active, 0).count != 0;
}

const char *output_unit(const ExportInfo &e, std::size_t k, const double *in) {
    const Slot &o = e.outputs[k];
    if (o.per_area_of >= 0 &&
        !e.inputs[static_cast<std::size_t>(o.per_area_of)].limits.contains(in[o.per_area_of]))
        return "W";
    return o.unit;
}

}  // namespace ext_tuq::meta
