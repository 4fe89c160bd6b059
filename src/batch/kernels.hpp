// The batch kernels, written once over the number type V (double, or a
// vector of doubles: simd/vec.hpp) and instantiated per level by
// rows.cpp (V = double), rows_avx2.cpp and rows_avx512.cpp. A block is
// lanes<V> rows; the physics is the exports' own (ground/pipe_loss.hpp,
// solar/window_radiation.hpp), so every lane gives the export's bits.
#ifndef EXT_TUQ_BATCH_KERNELS_HPP
#define EXT_TUQ_BATCH_KERNELS_HPP

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "frame/convert.hpp"
#include "ground/borehole.hpp"
#include "ground/factor_cache.hpp"
#include "ground/ground.hpp"
#include "ground/pipe_loss.hpp"
#include "simd/vec.hpp"
#include "solar/radiator.hpp"
#include "solar/solar.hpp"
#include "solar/solar_radiation.hpp"
#include "solar/window_radiation.hpp"

namespace ext_tuq::batch::kernels {

using simd::lanes;
using simd::load_column;
using simd::store_column;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A block's answer: what a block returning bool says of its rows (the pipe
// blocks: every selector pair named a table entry), true for the others.
template <class Block>
inline bool run_block(Block &block, const double *in, double *out) noexcept {
    if constexpr (std::is_void_v<decltype(block(in, out))>) {
        block(in, out);
        return true;
    } else {
        return block(in, out);
    }
}

// Rows of IN inputs and OUT outputs, lanes<V> at a time; the last rows, fewer
// than a block, go through the block padded with copies of the last row, so
// that the padding says of itself what that row says. True when every
// block's answer is.
template <class V, int IN, int OUT, class Block>
inline bool run_blocks(const double *in, std::size_t rows, double *out, Block block) noexcept {
    constexpr std::size_t W = static_cast<std::size_t>(lanes<V>);
    bool all = true;
    std::size_t r = 0;
    for (; r + W <= rows; r += W) all = run_block(block, in + r * IN, out + r * OUT) & all;
    if constexpr (W > 1) {
        if (r < rows) {
            double pad_in[W * IN];
            double pad_out[W * OUT];
            std::memcpy(pad_in, in + r * IN, (rows - r) * IN * sizeof(double));
            for (std::size_t p = rows - r; p < W; ++p)
                std::memcpy(pad_in + p * IN, in + (rows - 1) * IN, IN * sizeof(double));
            all = run_block(block, pad_in, pad_out) & all;
            std::memcpy(out + r * OUT, pad_out, (rows - r) * OUT * sizeof(double));
        }
    }
    return all;
}

// ---- MPUK_ and MPUK: selectors per row, temperatures in lanes -------------
//
// Each row's selector pair is converted and checked as in the export and its
// factors fetched from the factor cache (filled on first use); a row whose
// selectors name no entry (or, for the twin pipe, whose pipes do not fit)
// gets the export's NaN in every output. A block tells whether all its rows
// named an entry.

enum { PIPE_SIZE, PIPE_SERIES, PIPE_T1, PIPE_T2, PIPE_TG, PIPE_IN };

template <class V>
inline bool pair_block(const double *in, double *out) noexcept {
    constexpr int W = lanes<V>;
    double Fs[W], Fm[W];
    bool ok[W];
    for (int i = 0; i < W; ++i) {
        const double *row = in + i * PIPE_IN;
        const std::int32_t size = frame::to_count(row[PIPE_SIZE]);
        const std::int32_t series = frame::to_count(row[PIPE_SERIES]);
        ok[i] = ground::pair_selectors_valid(size, series);
        ground::PairFactors f{0.0, 0.0};
        if (ok[i]) {
            const ground::PairFactors *ready = ground::pair_factors_ready(size, series);
            f = ready ? *ready : ground::fill_pair_factors(size, series);
        }
        Fs[i] = f.Fs;
        Fm[i] = f.Fm;
    }
    V q1, q2;
    ground::pair_loss_of(simd::load_lanes<V>(Fs), simd::load_lanes<V>(Fm),
                         load_column<V>(in + PIPE_T1, PIPE_IN), load_column<V>(in + PIPE_T2, PIPE_IN),
                         load_column<V>(in + PIPE_TG, PIPE_IN), q1, q2);
    bool all = true;
    for (int i = 0; i < W; ++i) {
        out[2 * i + 0] = ok[i] ? simd::lane(q1, i) : kNaN;
        out[2 * i + 1] = ok[i] ? simd::lane(q2, i) : kNaN;
        all = all && ok[i];
    }
    return all;
}

template <class V>
inline bool twin_block(const double *in, double *out) noexcept {
    constexpr int W = lanes<V>;
    double inv_Rs[W], inv_Ra[W];
    ground::TwinFactors fs[W];
    bool ok[W];
    for (int i = 0; i < W; ++i) {
        const double *row = in + i * PIPE_IN;
        const std::int32_t size = frame::to_count(row[PIPE_SIZE]);
        const std::int32_t series = frame::to_count(row[PIPE_SERIES]);
        ground::TwinFactors f{0.0, 0.0, 0.0, 0.0, 0.0};
        ok[i] = ground::twin_selectors_in_table(size, series);
        if (ok[i]) {
            if (const ground::TwinFactors *ready = ground::twin_factors_ready(size, series)) {
                f = *ready;
            } else {
                ok[i] = ground::fill_twin_factors(size, series, f);
            }
        }
        fs[i] = f;
        inv_Rs[i] = f.inv_Rs;
        inv_Ra[i] = f.inv_Ra;
    }
    V q1, q2;
    ground::twin_loss_of(simd::load_lanes<V>(inv_Rs), simd::load_lanes<V>(inv_Ra),
                         load_column<V>(in + PIPE_T1, PIPE_IN), load_column<V>(in + PIPE_T2, PIPE_IN),
                         load_column<V>(in + PIPE_TG, PIPE_IN), q1, q2);
    bool all = true;
    for (int i = 0; i < W; ++i) {
        double *o = out + 5 * i;
        if (ok[i]) {
            o[0] = simd::lane(q1, i), o[1] = simd::lane(q2, i), o[2] = fs[i].Sg, o[3] = fs[i].Sp, o[4] = fs[i].Sc;
        } else {
            o[0] = o[1] = o[2] = o[3] = o[4] = kNaN;
        }
        all = all && ok[i];
    }
    return all;
}

// The pair factors of every selector pair, for one call of a lane kernel:
// (Fs, Fm) at pair_cache_index, copied from the factor cache (each entry
// read after an acquire load has seen it ready) or, where an entry is not
// ready, from fill_pair_factors, which fills it; the same doubles either
// way. Rows then fetch their factors from this private table, which no other
// thread writes.
struct PairTable {
    alignas(16) double f[4 * ground::kCacheRow][2];
};
inline void fill_table(PairTable &t) noexcept {
    for (std::int32_t series = 1; series <= 4; ++series) {
        for (std::int32_t size = 0; size < ground::kSizeCount; ++size) {
            const ground::PairFactors *ready = ground::pair_factors_ready(size, series);
            const ground::PairFactors f = ready ? *ready : ground::fill_pair_factors(size, series);
            double *e = t.f[ground::pair_cache_index(size, series)];
            e[0] = f.Fs;
            e[1] = f.Fm;
        }
    }
}

// The twin pipe's factors of every selector pair for one call, as
// PairTable: (1/Rs, 1/Ra) and (Sg, Sp, Sc) at twin_cache_index, and a bit per
// entry whose service pipes fit their casing (the others give NaN).
struct TwinTable {
    alignas(16) double inv_R[2 * ground::kCacheRow][2];
    alignas(32) double S[2 * ground::kCacheRow][4];
    std::uint64_t fits = 0;
};
static_assert(2 * ground::kCacheRow <= 64);
inline void fill_table(TwinTable &t) noexcept {
    for (std::int32_t series = 3; series <= 4; ++series) {
        for (std::int32_t size = 0; size < ground::kSizeCount; ++size) {
            ground::TwinFactors f{0.0, 0.0, 0.0, 0.0, 0.0};
            bool fits = true;
            if (const ground::TwinFactors *ready = ground::twin_factors_ready(size, series)) {
                f = *ready;
            } else {
                fits = ground::fill_twin_factors(size, series, f);
            }
            const std::size_t e = ground::twin_cache_index(size, series);
            t.inv_R[e][0] = f.inv_Rs, t.inv_R[e][1] = f.inv_Ra;
            t.S[e][0] = f.Sg, t.S[e][1] = f.Sp, t.S[e][2] = f.Sc, t.S[e][3] = 0.0;
            if (fits) t.fits |= std::uint64_t{1} << e;
        }
    }
}

// ---- TUQ_TRANSM_IRRAD_CALC and TRANSMRAD_4WALLDISTRIB: all in lanes -------
//
// IO moves a column of a block's rows into lanes and back: lane by lane
// here; a level may bring its own (gathers, scatters).

struct LaneIO {
    template <class V>
    static V load(const double *rows, std::size_t stride) noexcept {
        return load_column<V>(rows, stride);
    }
    template <class V>
    static void store(V v, double *rows, std::size_t stride) noexcept {
        store_column(v, rows, stride);
    }
};

enum { TR_IRRADIANCE = 0, TR_AREA = 4, TR_TRANSMITTANCE = 8, TR_IN = 9, TR_OUT = 5 };
enum { DI_RADIATION = 0, DI_WALL_AREA = 4, DI_FLOOR_AREA = 8, DI_FLOOR_FRACTION = 9, DI_IN = 10,
       DI_OUT = 5 };

template <class V, class IO = LaneIO>
inline void transmitted_block(const double *in, double *out) noexcept {
    V irradiance[4], area[4], facade[4], total;
    for (int k = 0; k < 4; ++k) {
        irradiance[k] = IO::template load<V>(in + TR_IRRADIANCE + k, TR_IN);
        area[k] = IO::template load<V>(in + TR_AREA + k, TR_IN);
    }
    solar::transmitted_of(irradiance, area, IO::template load<V>(in + TR_TRANSMITTANCE, TR_IN),
                          facade, total);
    for (int k = 0; k < 4; ++k) IO::store(facade[k], out + k, TR_OUT);
    IO::store(total, out + 4, TR_OUT);
}

// One row (V = double) straight from the row to the row: through local
// arrays GCC 12 moves the row in 16-byte halves and reads them back in
// 8-byte parts, and the loads wait on store forwarding.
template <class V, class IO = LaneIO>
inline void distribution_block(const double *in, double *out) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        solar::distribute_of(in + DI_RADIATION, in + DI_WALL_AREA, in[DI_FLOOR_AREA],
                             in[DI_FLOOR_FRACTION], out, out + 4);
        return;
    }
    V radiation[4], wall_area[4], wall[4], floor;
    for (int k = 0; k < 4; ++k) {
        radiation[k] = IO::template load<V>(in + DI_RADIATION + k, DI_IN);
        wall_area[k] = IO::template load<V>(in + DI_WALL_AREA + k, DI_IN);
    }
    solar::distribute_of(radiation, wall_area, IO::template load<V>(in + DI_FLOOR_AREA, DI_IN),
                         IO::template load<V>(in + DI_FLOOR_FRACTION, DI_IN), wall, &floor);
    for (int k = 0; k < 4; ++k) IO::store(wall[k], out + k, DI_OUT);
    IO::store(floor, out + 4, DI_OUT);
}

// ---- BOREHOLE, SOLAR_RADIATION, TUQ_RADIATOR_CALC -----------------------
//
// With the platform's elementary functions (EXT_TUQ_MATH=system) there is no
// lane form with their bits, so every level runs the export's own scalar
// code once per row: no indirect call, the same bits. With the library's
// own (portable), they run in lanes (math/lanes.hpp).

enum { BH_IN = 11, BH_OUT = 4, SUN_IN = 3, SUN_OUT = 5, RAD_IN = 5, RAD_OUT = 3 };

#ifdef EXT_TUQ_MATH_PORTABLE
inline constexpr bool kLaneMath = true;
#else
inline constexpr bool kLaneMath = false;
#endif

template <class V, class IO = LaneIO>
inline void borehole_block(const double *in, double *out) noexcept {
    const auto col = [in](int k) { return IO::template load<V>(in + k, BH_IN); };
    const ground::BoreholeInputOf<V> x{col(0), col(1), col(2), col(3), col(4),  col(5),
                                       col(6), col(7), col(8), col(9), col(10)};
    const ground::BoreholeResultOf<V> y = ground::borehole_of<V>(x);
    IO::store(y.q1, out + 0, BH_OUT);
    IO::store(y.q2, out + 1, BH_OUT);
    IO::store(y.R11, out + 2, BH_OUT);
    IO::store(y.R12, out + 3, BH_OUT);
}

inline void borehole_rows(const double *in, std::size_t rows, double *out) noexcept {
    for (std::size_t r = 0; r < rows; ++r, in += BH_IN, out += BH_OUT) {
        const ground::BoreholeInput x{in[0], in[1], in[2], in[3], in[4],  in[5],
                                      in[6], in[7], in[8], in[9], in[10]};
        const ground::BoreholeResult y = ground::borehole(x);
        out[0] = y.q1, out[1] = y.q2, out[2] = y.R11, out[3] = y.R12;
    }
}

// BOREHOLE at a lane level: in lanes with the library's own logarithm, else
// the scalar rows.
template <class V, class IO = LaneIO>
inline void borehole_lane_rows(const double *in, std::size_t rows, double *out) noexcept {
    if constexpr (kLaneMath) {
        run_blocks<V, BH_IN, BH_OUT>(in, rows, out, borehole_block<V, IO>);
    } else {
        borehole_rows(in, rows, out);
    }
}

// The last K values of a function of one double, by the bits of the
// argument: the same function of the same bits gives the same value. A miss
// replaces the entry not used last.
template <class T, int K>
struct Recent {
    std::uint64_t key[K] = {};
    T value[K] = {};
    bool filled[K] = {};
    int last = 0;

    template <class F>
    T operator()(double x, F f) noexcept {
        const std::uint64_t b = std::bit_cast<std::uint64_t>(x);
        for (int k = 0; k < K; ++k) {
            if (filled[k] && key[k] == b) {
                last = k;
                return value[k];
            }
        }
        const int k = K == 1 ? 0 : (last + 1) % K;
        key[k] = b, value[k] = f(x), filled[k] = true, last = k;
        return value[k];
    }
};

// SOLAR_RADIATION's elementary functions over consecutive rows. Rows of a
// time series repeat their day, whose angles' cosine and sine, the
// declination's sine, cosine and tangent and the sunset angle's arc cosine
// are then taken from the row before, and their latitude. Two call sites
// share sin (the declination's angle and the hour's) and trig (latitude and
// declination), hence two entries each.
struct RecentSolarFunctions {
    Recent<double, 2> sines;
    Recent<double, 1> cosines;
    Recent<math::TrigOf<double>, 2> trigs;
    Recent<double, 1> arc_cosines;

    double sin(double x) noexcept { return sines(x, [](double a) { return math::sin_of(a); }); }
    double cos(double x) noexcept { return cosines(x, [](double a) { return math::cos_of(a); }); }
    math::TrigOf<double> trig(double x) noexcept {
        return trigs(x, [](double a) { return math::trig_of(a); });
    }
    double acos(double x) noexcept {
        return arc_cosines(x, [](double a) { return math::acos_of(a); });
    }
    static double fmod(double x, double y) noexcept { return math::fmod_of(x, y); }
};

// A row with a NaN output is computed again by the export's code, whose
// choice of NaN where two meet is the reference.
inline void solar_rows(const double *in, std::size_t rows, double *out) noexcept {
    RecentSolarFunctions f;
    for (std::size_t r = 0; r < rows; ++r, in += SUN_IN, out += SUN_OUT) {
        const solar::SolarResultOf<double> y = solar::solar_radiation_of(in[0], in[1], in[2], f);
        if (std::isnan(y.G0) || std::isnan(y.E0) || std::isnan(y.delta) || std::isnan(y.H0) ||
            std::isnan(y.N)) {
            const solar::SolarResult e = solar::solar_radiation(in[0], in[1], in[2]);
            out[0] = e.G0, out[1] = e.E0, out[2] = e.delta, out[3] = e.H0, out[4] = e.N;
            continue;
        }
        out[0] = y.G0, out[1] = y.E0, out[2] = y.delta, out[3] = y.H0, out[4] = y.N;
    }
}

// What a call of the SOLAR_RADIATION kernel keeps, on its own stack.
// - A row's day part (solar::solar_day_of: eccentricity, declination and
//   its sine, cosine and tangent) depends on n only, and rows mostly come
//   with whole days: the day parts of the whole days 1 .. 366 its rows
//   name, each made on first use by the double instantiation (the bits the
//   lanes would give); a block whose days are all such reads them from
//   there, other blocks make theirs in lanes.
// - The latitude's part (sine, cosine and tangent of phi) of the last block
//   made in lanes: a block whose latitudes have the same bits (a site's
//   rows in a run) uses it again.
template <class V>
struct SolarCall {
    struct Entry {
        double E0, delta_deg, sin_delta, cos_delta, tan_delta;
    };
    Entry day[512];                // entries 1 .. 366 once filled
    std::uint64_t filled[8] = {};  // bit d: day[d] is filled
    bool have_latitude = false;
    V latitude{};
    math::TrigOf<V> tp{};
};

template <class V>
inline void store_solar(const solar::SolarResultOf<V> &y, double *out) noexcept {
    store_column(y.G0, out + 0, SUN_OUT);
    store_column(y.E0, out + 1, SUN_OUT);
    store_column(y.delta, out + 2, SUN_OUT);
    store_column(y.H0, out + 3, SUN_OUT);
    store_column(y.N, out + 4, SUN_OUT);
}

template <class V>
inline solar::SolarDayOf<V> solar_day(SolarCall<V> &call, const V &n) noexcept {
    // n + 1.5 2^52 holds n in its low bits when n is a whole number below
    // 2^51, and gives n back exactly then only.
    const V shifted = n + 0x1.8p52;
    const auto whole = simd::lane_and(simd::lane_and(shifted - 0x1.8p52 == n, n >= 1.0), n <= 366.0);
    if (!simd::all(whole)) return solar::solar_day_of(n);
    const simd::Bits<V> d = simd::to_bits(shifted) & 511u;
    for (int i = 0; i < lanes<V>; ++i) {
        const std::uint64_t j = d[i];
        if (((call.filled[j >> 6] >> (j & 63)) & 1u) == 0) {
            const solar::SolarDayOf<double> e = solar::solar_day_of(static_cast<double>(j));
            call.day[j] = {e.E0, e.delta_deg, e.sin_delta, e.cos_delta, e.tan_delta};
            call.filled[j >> 6] |= std::uint64_t{1} << (j & 63);
        }
    }
    const auto &day = call.day;
    return {simd::gather<V>(d, [&day](std::uint64_t j) { return day[j].E0; }),
            simd::gather<V>(d, [&day](std::uint64_t j) { return day[j].delta_deg; }),
            simd::gather<V>(d, [&day](std::uint64_t j) { return day[j].sin_delta; }),
            simd::gather<V>(d, [&day](std::uint64_t j) { return day[j].cos_delta; }),
            simd::gather<V>(d, [&day](std::uint64_t j) { return day[j].tan_delta; })};
}

template <class V>
inline void solar_block(SolarCall<V> &call, const double *in, double *out) noexcept {
    const V n = load_column<V>(in + 0, SUN_IN);
    const V hour = load_column<V>(in + 1, SUN_IN);
    const V latitude = load_column<V>(in + 2, SUN_IN);
    const solar::SolarDayOf<V> day = solar_day(call, n);
    if (!call.have_latitude ||
        !simd::all(simd::to_bits(latitude) == simd::to_bits(call.latitude))) {
        call.tp = solar::solar_latitude_of(latitude);
        call.latitude = latitude;
        call.have_latitude = true;
    }
    store_solar(solar::solar_radiation_of(day, call.tp, hour), out);
}

// SOLAR_RADIATION at a lane level, as borehole_lane_rows.
template <class V>
inline void solar_lane_rows(const double *in, std::size_t rows, double *out) noexcept {
    if constexpr (kLaneMath) {
        SolarCall<V> call;
        run_blocks<V, SUN_IN, SUN_OUT>(
            in, rows, out, [&call](const double *i, double *o) { solar_block<V>(call, i, o); });
    } else {
        solar_rows(in, rows, out);
    }
}

inline void radiator_rows(const double *in, std::size_t rows, double *out) noexcept {
    for (std::size_t r = 0; r < rows; ++r, in += RAD_IN, out += RAD_OUT) {
        const solar::RadiatorResult y = solar::radiator(in[0], in[1], in[2], in[3], in[4]);
        out[0] = y.dT, out[1] = y.phi, out[2] = y.phi_plus;
    }
}

template <class V, class IO = LaneIO>
inline void radiator_block(const double *in, double *out) noexcept {
    const auto col = [in](int k) { return IO::template load<V>(in + k, RAD_IN); };
    const solar::RadiatorResultOf<V> y = solar::radiator_of(col(0), col(1), col(2), col(3), col(4));
    IO::store(y.dT, out + 0, RAD_OUT);
    IO::store(y.phi, out + 1, RAD_OUT);
    IO::store(y.phi_plus, out + 2, RAD_OUT);
}

// TUQ_RADIATOR_CALC at a lane level, as borehole_lane_rows.
template <class V, class IO = LaneIO>
inline void radiator_lane_rows(const double *in, std::size_t rows, double *out) noexcept {
    if constexpr (kLaneMath) {
        run_blocks<V, RAD_IN, RAD_OUT>(in, rows, out, radiator_block<V, IO>);
    } else {
        radiator_rows(in, rows, out);
    }
}

// The four lane kernels at one level, as the entry points of rows.hpp
// without the level.
template <class V>
inline bool pair_rows(const double *in, std::size_t rows, double *out) noexcept {
    return run_blocks<V, PIPE_IN, 2>(in, rows, out, pair_block<V>);
}
template <class V>
inline bool twin_rows(const double *in, std::size_t rows, double *out) noexcept {
    return run_blocks<V, PIPE_IN, 5>(in, rows, out, twin_block<V>);
}
template <class V, class IO = LaneIO>
inline void transmitted_rows(const double *in, std::size_t rows, double *out) noexcept {
    run_blocks<V, TR_IN, TR_OUT>(in, rows, out, transmitted_block<V, IO>);
}
template <class V, class IO = LaneIO>
inline void distribution_rows(const double *in, std::size_t rows, double *out) noexcept {
    run_blocks<V, DI_IN, DI_OUT>(in, rows, out, distribution_block<V, IO>);
}

}  // namespace ext_tuq::batch::kernels

#endif
