// The batch kernels (batch/batch.hpp), written once over the number type V
// (double, or lanes of doubles: simd/vec.hpp) and instantiated for every
// level by batch.cpp. Rows run lanes<V> at a time from row 0; the last rows,
// fewer than a block, one at a time as V = double. The physics is the
// exports' own (ground/pipe_loss.hpp, ground/borehole.hpp, solar/*.hpp), so
// every lane gives the export's bits.
#ifndef EXT_TUQ_BATCH_KERNELS_HPP
#define EXT_TUQ_BATCH_KERNELS_HPP

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "batch/column.hpp"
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

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows r .. r + lanes<V> - 1 of a column in lanes: contiguous as they lie,
// a broadcast repeated, any other step lane by lane.
template <class V>
EXT_TUQ_LANES_INLINE V load(const InColumn &c, std::size_t r) noexcept {
    const double *p = &c[r];
    if constexpr (std::is_same_v<V, double>) {
        return *p;
    } else {
        if (c.step == 1) {
            V v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        return simd::load_column<V>(p, c.step);
    }
}

template <class V>
EXT_TUQ_LANES_INLINE void store(const V &v, const OutColumn &c, std::size_t r) noexcept {
    double *p = &c[r];
    if constexpr (std::is_same_v<V, double>) {
        *p = v;
    } else if (c.step == 1) {
        std::memcpy(p, &v, sizeof v);
    } else {
        simd::store_column(v, p, c.step);
    }
}

template <class V>
EXT_TUQ_LANES_INLINE V splat(double x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return x;
    } else {
        return V{} + x;
    }
}

// block(r) for the rows in whole blocks of lanes<V>, then row(r) for each
// of the last ones.
template <class V, class Block, class Row>
EXT_TUQ_LANES_INLINE void over_rows(std::size_t rows, Block block, Row row) noexcept {
    constexpr std::size_t W = static_cast<std::size_t>(lanes<V>);
    std::size_t r = 0;
    if constexpr (W > 1) {
        for (; r + W <= rows; r += W) block(r);
    }
    for (; r < rows; ++r) row(r);
}

// ---- MPUK_ and MPUK: selectors per row, temperatures in lanes -------------
//
// Each row's selector pair is converted and checked as in the export, its
// factors taken from the kernels' table (filled once per process from the
// factor cache, the same doubles); a row whose selectors name no entry (or, for the
// twin pipe, whose pipes do not fit) gets the export's NaN in every output.
// Both selector columns broadcast (one pipe for every row): looked up once.

enum { PIPE_SIZE, PIPE_SERIES, PIPE_T1, PIPE_T2, PIPE_TG };

// (Fs, Fm) of every selector pair at pair_cache_index, copied from the
// factor cache (each entry read after an acquire load has seen it ready)
// or, where an entry is not ready, from fill_pair_factors, which fills it.
// Rows then read this table, which no other thread writes.
struct PairTable {
    static constexpr int kFirstSeries = 1, kLastSeries = 4;
    double f[4 * ground::kCacheRow][2];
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

// The twin pipe's factors as PairTable: (1/Rs, 1/Ra, Sg, Sp, Sc) at
// twin_cache_index, and a bit per entry whose service pipes fit their
// casing (the others give NaN).
struct TwinTable {
    static constexpr int kFirstSeries = 3, kLastSeries = 4;
    double f[2 * ground::kCacheRow][5];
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
            double *x = t.f[e];
            x[0] = f.inv_Rs, x[1] = f.inv_Ra, x[2] = f.Sg, x[3] = f.Sp, x[4] = f.Sc;
            if (fits) t.fits |= std::uint64_t{1} << e;
        }
    }
}

// The table entry of a row, or -1.
inline int entry(const PairTable &, double size_d, double series_d) noexcept {
    const std::int32_t size = frame::to_count(size_d);
    const std::int32_t series = frame::to_count(series_d);
    return ground::pair_selectors_valid(size, series)
               ? static_cast<int>(ground::pair_cache_index(size, series))
               : -1;
}
inline int entry(const TwinTable &t, double size_d, double series_d) noexcept {
    const std::int32_t size = frame::to_count(size_d);
    const std::int32_t series = frame::to_count(series_d);
    if (!ground::twin_selectors_in_table(size, series)) return -1;
    const std::size_t e = ground::twin_cache_index(size, series);
    return ((t.fits >> e) & 1u) ? static_cast<int>(e) : -1;
}

// The table entries of a block's rows in lanes, where every row's selectors
// name one (and, for the twin pipe, one whose pipes fit): false otherwise.
template <class V, class Table>
EXT_TUQ_LANES_INLINE bool lane_entries(const Table &t, const V &size, const V &series,
                                       simd::Ints<lanes<V>> &e) noexcept {
    constexpr int W = lanes<V>;
    const simd::Ints<W> s = simd::to_counts(size), n = simd::to_counts(series);
    if (!simd::all((s >= 0) & (s <= ground::kSizeCount - 1) & (n >= Table::kFirstSeries) &
                   (n <= Table::kLastSeries)))
        return false;
    e = (n - Table::kFirstSeries) * static_cast<int>(ground::kCacheRow) + s;
    if constexpr (std::is_same_v<Table, TwinTable>) {
        std::uint64_t fit = 1;
        for (int i = 0; i < W; ++i) fit &= t.fits >> e[i];
        return (fit & 1u) != 0;
    }
    (void)t;
    return true;
}

// The first of n columns that lie side by side as the rows of a row-major
// array (column k at p + k, each of step n), or null.
template <class T>
EXT_TUQ_LANES_INLINE T *row_major(const Strided<T> *c, int n) noexcept {
    for (int k = 0; k < n; ++k) {
        if (c[k].step != n || c[k].p != c[0].p + k) return nullptr;
    }
    return c[0].p;
}

// N columns of a block in lanes: from a row-major array by one
// transposition where rows is its start, else column by column.
template <int N, class V>
EXT_TUQ_LANES_INLINE void load_block(const InColumn *in, const double *rows, std::size_t r,
                                     V (&x)[N]) noexcept {
    if (rows != nullptr) {
        simd::load_rows<N>(rows + r * N, x);
    } else {
        for (int k = 0; k < N; ++k) x[k] = load<V>(in[k], r);
    }
}
template <int N, bool Stream = false, class V>
EXT_TUQ_LANES_INLINE void store_block(const V (&y)[N], const OutColumn *out, double *rows,
                                      std::size_t r) noexcept {
    if (rows != nullptr) {
        simd::store_rows<N, Stream>(y, rows + r * N);
    } else {
        for (int k = 0; k < N; ++k) store(y[k], out[k], r);
    }
}

// Rows of a row-major array read this far ahead of a block are asked for
// from memory: a kernel of few operations a row otherwise waits for them.
inline constexpr std::size_t kAheadRows = 256;

// Asks for the Count doubles of row-major rows from row r on (n a row),
// where the array has them.
template <int Count>
EXT_TUQ_LANES_INLINE void prefetch_rows(const double *rows, std::size_t r, std::size_t total,
                                        int n) noexcept {
    if (rows == nullptr || r >= total) return;
    const double *p = rows + r * static_cast<std::size_t>(n);
    for (int k = 0; k < Count; k += 8) __builtin_prefetch(p + k);
}

// The outputs of a block of pipe rows from their factors (F lanes of the
// table's columns) and inputs x.
template <class V>
EXT_TUQ_LANES_INLINE void pipe_outputs(const PairTable &, const V *F, const V *x,
                                       V (&y)[2]) noexcept {
    ground::pair_loss_of(F[0], F[1], x[PIPE_T1], x[PIPE_T2], x[PIPE_TG], y[0], y[1]);
}
template <class V>
EXT_TUQ_LANES_INLINE void pipe_outputs(const TwinTable &, const V *F, const V *x,
                                       V (&y)[5]) noexcept {
    ground::twin_loss_of(F[0], F[1], x[PIPE_T1], x[PIPE_T2], x[PIPE_TG], y[0], y[1]);
    y[2] = F[2], y[3] = F[3], y[4] = F[4];
}

inline constexpr int kPipeIn = 5;
// MPUK_'s calls whose row-major outputs take at least this many bytes (over
// the whole call, where the caller runs it in slices) store them past the
// caches.
inline constexpr std::size_t kStreamBytes = std::size_t{4} << 20;

template <class V, class Table>
EXT_TUQ_LANES_INLINE void pipe_rows(const InColumn *in, std::size_t rows,
                                    const OutColumn *out, std::size_t whole) noexcept {
    constexpr int NF = static_cast<int>(sizeof(Table::f[0]) / sizeof(double));
    constexpr int NOUT = NF == 2 ? 2 : 5;
    // The factors depend on the selectors alone: made once, and shared by
    // every call (a caller may run a large call a group of rows at a time).
    static const Table t = [] {
        Table u;
        fill_table(u);
        return u;
    }();
    const double *in_rows = row_major(in, kPipeIn);
    double *out_rows = row_major(out, NOUT);
    if (in[PIPE_SIZE].step == 0 && in[PIPE_SERIES].step == 0) {
        const int e = rows > 0 ? entry(t, in[PIPE_SIZE][0], in[PIPE_SERIES][0]) : -1;
        if (e < 0) {
            for (std::size_t r = 0; r < rows; ++r)
                for (int j = 0; j < NOUT; ++j) out[j][r] = kNaN;
            return;
        }
        V F[NF];
        double f[NF];
        for (int j = 0; j < NF; ++j) F[j] = splat<V>(t.f[e][j]), f[j] = t.f[e][j];
        const auto block = [&]<class U>(std::size_t r, const U *G) EXT_TUQ_LANES_LAMBDA {
            U x[kPipeIn], y[NOUT];
            load_block<kPipeIn>(in, nullptr, r, x);
            pipe_outputs<U>(t, G, x, y);
            store_block<NOUT>(y, out, out_rows, r);
        };
        over_rows<V>(
            rows, [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { block(r, F); },
            [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { block(r, f); });
        return;
    }
    const auto block = [&]<class U, bool Stream>(std::size_t r, U, std::bool_constant<Stream>)
                           EXT_TUQ_LANES_LAMBDA {
        constexpr int N = lanes<U>;
        U x[kPipeIn], y[NOUT];
        if constexpr (N > 1 && NOUT == 2)
            prefetch_rows<kPipeIn * N>(in_rows, r + kAheadRows, rows, kPipeIn);
        load_block<kPipeIn>(in, in_rows, r, x);
        if constexpr (N > 1) {
            simd::Ints<N> e;
            if (lane_entries<U>(t, x[PIPE_SIZE], x[PIPE_SERIES], e)) {
                U F[NF];
                const double *row[N];
                simd::rows_at(t.f, e, row);
                simd::load_pairs<U>(row, F[0], F[1]);
                if constexpr (NF == 5) {
                    // Row-major outputs: each row's flows, then its three
                    // factors copied from its entry.
                    if (out_rows != nullptr) {
                        ground::twin_loss_of(F[0], F[1], x[PIPE_T1], x[PIPE_T2], x[PIPE_TG],
                                             y[0], y[1]);
                        simd::store_pairs_and_rows<3>(y[0], y[1], row, 2, out_rows + r * NOUT);
                        return;
                    }
                }
#pragma GCC unroll 8
                for (int j = 2; j < NF; ++j)
                    F[j] = simd::from_lanes<U>([&](int i) EXT_TUQ_LANES_LAMBDA { return row[i][j]; });
                pipe_outputs<U>(t, F, x, y);
                store_block<NOUT, Stream>(y, out, out_rows, r);
                return;
            }
        }
        double f[NF][N];
        int e[N];
        bool all = true;
        for (int k = 0; k < N; ++k) {
            e[k] = entry(t, simd::lane(x[PIPE_SIZE], k), simd::lane(x[PIPE_SERIES], k));
            all = all && e[k] >= 0;
            const int i = e[k] >= 0 ? e[k] : 0;
            for (int j = 0; j < NF; ++j) f[j][k] = t.f[i][j];
        }
        U F[NF];
        for (int j = 0; j < NF; ++j) F[j] = simd::load_lanes<U>(f[j]);
        pipe_outputs<U>(t, F, x, y);
        if (!all) {
            for (int k = 0; k < N; ++k) {
                if (e[k] >= 0) continue;
                for (int j = 0; j < NOUT; ++j) {
                    if constexpr (N > 1) {
                        y[j][k] = kNaN;
                    } else {
                        y[j] = kNaN;
                    }
                }
            }
        }
        store_block<NOUT, Stream>(y, out, out_rows, r);
    };
    const auto last = [&](std::size_t r) EXT_TUQ_LANES_LAMBDA {
        block(r, 0.0, std::false_type{});
    };
    // The pair's large row-major outputs (two doubles a row, interleaved
    // whole vectors) go past the caches in whole blocks from the first row
    // whose outputs start on a boundary of the block's vector size (the rows
    // before it and the last ones as usual): they are not read again soon,
    // and a line written whole need not be read first. The twin pipe's rows
    // of five are stored as they are made.
    constexpr std::size_t W = static_cast<std::size_t>(lanes<V>);
    if constexpr (simd::kStreams<V> && NOUT == 2) {
        std::size_t lead = W;
        if (out_rows != nullptr && whole * NOUT * sizeof(double) >= kStreamBytes) {
            const auto at = reinterpret_cast<std::uintptr_t>(out_rows);
            for (lead = 0; lead < W && (at + lead * NOUT * sizeof(double)) % sizeof(V) != 0;)
                ++lead;
        }
        if (lead < W) {
            std::size_t r = 0;
            for (; r < lead; ++r) last(r);
            for (; r + W <= rows; r += W) block(r, V{}, std::true_type{});
            simd::stream_fence();
            for (; r < rows; ++r) last(r);
            return;
        }
    }
    over_rows<V>(
        rows, [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { block(r, V{}, std::false_type{}); },
        last);
}

// ---- TUQ_TRANSM_IRRAD_CALC and TRANSMRAD_4WALLDISTRIB: all in lanes -------

enum { TR_IRRADIANCE = 0, TR_AREA = 4, TR_TRANSMITTANCE = 8 };
enum { DI_RADIATION = 0, DI_WALL_AREA = 4, DI_FLOOR_AREA = 8, DI_FLOOR_FRACTION = 9 };

// The rows of a window kernel, NIN inputs and five outputs: each block's
// inputs loaded as load_block does (a row-major array by transposition),
// its outputs y from its inputs x by formula(x, y), stored likewise.
template <class V, int NIN, class F>
EXT_TUQ_LANES_INLINE void window_rows(const InColumn *in, std::size_t rows, const OutColumn *out,
                                      F formula) noexcept {
    const double *in_rows = row_major(in, NIN);
    double *out_rows = row_major(out, 5);
    const auto block = [&]<class U>(std::size_t r, U) EXT_TUQ_LANES_LAMBDA {
        U x[NIN], y[5];
        load_block<NIN>(in, in_rows, r, x);
        formula(x, y);
        store_block<5>(y, out, out_rows, r);
    };
    over_rows<V>(
        rows, [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { block(r, V{}); },
        [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { block(r, 0.0); });
}

template <class V>
EXT_TUQ_LANES_INLINE void transmitted_rows(const InColumn *in, std::size_t rows,
                                           const OutColumn *out) noexcept {
    window_rows<V, 9>(in, rows, out, []<class U>(const U *x, U *y) EXT_TUQ_LANES_LAMBDA {
        solar::transmitted_of(x + TR_IRRADIANCE, x + TR_AREA, x[TR_TRANSMITTANCE], y, y[4]);
    });
}

template <class V>
EXT_TUQ_LANES_INLINE void distribution_rows(const InColumn *in, std::size_t rows,
                                            const OutColumn *out) noexcept {
    window_rows<V, 10>(in, rows, out, []<class U>(const U *x, U *y) EXT_TUQ_LANES_LAMBDA {
        solar::distribute_of(x + DI_RADIATION, x + DI_WALL_AREA, x[DI_FLOOR_AREA],
                             x[DI_FLOOR_FRACTION], y, &y[4]);
    });
}

// ---- BOREHOLE, SOLAR_RADIATION, TUQ_RADIATOR_CALC -----------------------
//
// With the platform's elementary functions (EXT_TUQ_MATH=system) there is no
// lane form with their bits, so every level runs the export's own scalar
// code once per row: the same bits. With the library's own (portable), they
// run in lanes (math/lanes.hpp).

#ifdef EXT_TUQ_MATH_PORTABLE
inline constexpr bool kLaneMath = true;
#else
inline constexpr bool kLaneMath = false;
#endif

// In lanes where the level has them and the elementary functions have a lane
// form, else the export's scalar code per row.
template <class V>
inline constexpr bool kInLanes = kLaneMath && lanes<V> > 1;

template <class V>
EXT_TUQ_LANES_INLINE void borehole_rows(const InColumn *in, std::size_t rows,
                                        const OutColumn *out) noexcept {
    const auto row = [&](std::size_t r) EXT_TUQ_LANES_LAMBDA {
        const ground::BoreholeInput x{in[0][r], in[1][r], in[2][r], in[3][r],
                                      in[4][r], in[5][r], in[6][r], in[7][r],
                                      in[8][r], in[9][r], in[10][r]};
        const ground::BoreholeResult y = ground::borehole(x);
        out[0][r] = y.q1, out[1][r] = y.q2, out[2][r] = y.R11, out[3][r] = y.R12;
    };
    if constexpr (kInLanes<V>) {
        over_rows<V>(
            rows,
            [&](std::size_t r) EXT_TUQ_LANES_LAMBDA {
                const auto col = [&](int k) EXT_TUQ_LANES_LAMBDA { return load<V>(in[k], r); };
                const ground::BoreholeInputOf<V> x{col(0), col(1), col(2), col(3),
                                                   col(4), col(5), col(6), col(7),
                                                   col(8), col(9), col(10)};
                const ground::BoreholeResultOf<V> y = ground::borehole_of<V>(x);
                store(y.q1, out[0], r);
                store(y.q2, out[1], r);
                store(y.R11, out[2], r);
                store(y.R12, out[3], r);
            },
            row);
    } else {
        for (std::size_t r = 0; r < rows; ++r) row(r);
    }
}

template <class V>
EXT_TUQ_LANES_INLINE void radiator_rows(const InColumn *in, std::size_t rows,
                                        const OutColumn *out) noexcept {
    const auto row = [&](std::size_t r) EXT_TUQ_LANES_LAMBDA {
        const solar::RadiatorResult y = solar::radiator(in[0][r], in[1][r], in[2][r], in[3][r],
                                                        in[4][r]);
        out[0][r] = y.dT, out[1][r] = y.phi, out[2][r] = y.phi_plus;
    };
    if constexpr (kInLanes<V>) {
        over_rows<V>(
            rows,
            [&](std::size_t r) EXT_TUQ_LANES_LAMBDA {
                const auto col = [&](int k) EXT_TUQ_LANES_LAMBDA { return load<V>(in[k], r); };
                const solar::RadiatorResultOf<V> y =
                    solar::radiator_of(col(0), col(1), col(2), col(3), col(4));
                store(y.dT, out[0], r);
                store(y.phi, out[1], r);
                store(y.phi_plus, out[2], r);
            },
            row);
    } else {
        for (std::size_t r = 0; r < rows; ++r) row(r);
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

// The largest whole day the lanes read from the call's table of days.
inline constexpr int kTableDays = 366;

// What a call of the SOLAR_RADIATION kernel keeps, on its own stack.
// - A row's day part (solar::solar_day_of: eccentricity, declination and
//   its sine, cosine and tangent) depends on n only, and rows mostly come
//   with whole days: the day parts of the whole days 1 .. kTableDays its
//   rows name, each made on first use by the double instantiation (the
//   bits the lanes would give); a block whose days are all such reads them
//   from there, other blocks make theirs in lanes.
// - The latitude's part (sine, cosine and tangent of phi) of the last block
//   made in lanes: a block whose latitudes have the same bits (a site's
//   rows in a run) uses it again.
// - For rows one at a time, the recent elementary functions.
template <class V>
struct SolarCall {
    struct Entry {
        double E0, delta_deg, sin_delta, cos_delta, tan_delta;
    };
    Entry day[kTableDays + 1];
    bool filled[kTableDays + 1] = {};
    bool have_latitude = false;
    V latitude{};
    math::TrigOf<V> tp{};
    RecentSolarFunctions recent;
};

// One row, by the export's code where an output is NaN: its choice of NaN
// where two meet is the reference.
template <class V>
inline void solar_row(SolarCall<V> &call, const InColumn *in, std::size_t r,
                      const OutColumn *out) noexcept {
    const double n = in[0][r], hour = in[1][r], latitude = in[2][r];
    solar::SolarResultOf<double> y = solar::solar_radiation_of(n, hour, latitude, call.recent);
    if (std::isnan(y.G0) || std::isnan(y.E0) || std::isnan(y.delta) || std::isnan(y.H0) ||
        std::isnan(y.N)) {
        const solar::SolarResult e = solar::solar_radiation(n, hour, latitude);
        y = {e.G0, e.E0, e.delta, e.H0, e.N};
    }
    out[0][r] = y.G0, out[1][r] = y.E0, out[2][r] = y.delta, out[3][r] = y.H0, out[4][r] = y.N;
}

template <class V>
EXT_TUQ_LANES_INLINE solar::SolarDayOf<V> solar_day(SolarCall<V> &call, const V &n) noexcept {
    // n + 1.5 2^52 holds n in its low bits when n is a whole number below
    // 2^51, and gives n back exactly then only.
    const V shifted = n + 0x1.8p52;
    const auto whole = simd::lane_and(simd::lane_and(shifted - 0x1.8p52 == n, n >= 1.0),
                                      n <= static_cast<double>(kTableDays));
    if (!simd::all(whole)) return solar::solar_day_of(n);
    const simd::Bits<V> d = simd::to_bits(shifted) & 511u;
    static_assert(kTableDays <= 511, "the day is read from the low nine bits");
    for (int i = 0; i < lanes<V>; ++i) {
        const std::uint64_t j = d[i];
        if (!call.filled[j]) {
            const solar::SolarDayOf<double> e = solar::solar_day_of(static_cast<double>(j));
            call.day[j] = {e.E0, e.delta_deg, e.sin_delta, e.cos_delta, e.tan_delta};
            call.filled[j] = true;
        }
    }
    const auto &day = call.day;
    return {simd::gather<V>(d, [&day](std::uint64_t j) EXT_TUQ_LANES_LAMBDA { return day[j].E0; }),
            simd::gather<V>(d, [&day](std::uint64_t j) EXT_TUQ_LANES_LAMBDA { return day[j].delta_deg; }),
            simd::gather<V>(d, [&day](std::uint64_t j) EXT_TUQ_LANES_LAMBDA { return day[j].sin_delta; }),
            simd::gather<V>(d, [&day](std::uint64_t j) EXT_TUQ_LANES_LAMBDA { return day[j].cos_delta; }),
            simd::gather<V>(d, [&day](std::uint64_t j) EXT_TUQ_LANES_LAMBDA { return day[j].tan_delta; })};
}

template <class V>
EXT_TUQ_LANES_INLINE void solar_block(SolarCall<V> &call, const InColumn *in, std::size_t r,
                                      const OutColumn *out) noexcept {
    const V n = load<V>(in[0], r);
    const V hour = load<V>(in[1], r);
    const V latitude = load<V>(in[2], r);
    const solar::SolarDayOf<V> day = solar_day(call, n);
    if (!call.have_latitude ||
        !simd::all(simd::to_bits(latitude) == simd::to_bits(call.latitude))) {
        call.tp = solar::solar_latitude_of(latitude);
        call.latitude = latitude;
        call.have_latitude = true;
    }
    const solar::SolarResultOf<V> y = solar::solar_radiation_of(day, call.tp, hour);
    store(y.G0, out[0], r);
    store(y.E0, out[1], r);
    store(y.delta, out[2], r);
    store(y.H0, out[3], r);
    store(y.N, out[4], r);
}

template <class V>
EXT_TUQ_LANES_INLINE void solar_rows(const InColumn *in, std::size_t rows,
                                     const OutColumn *out) noexcept {
    SolarCall<V> call;
    const auto row = [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { solar_row(call, in, r, out); };
    if constexpr (kInLanes<V>) {
        over_rows<V>(
            rows, [&](std::size_t r) EXT_TUQ_LANES_LAMBDA { solar_block<V>(call, in, r, out); }, row);
    } else {
        for (std::size_t r = 0; r < rows; ++r) row(r);
    }
}

}  // namespace ext_tuq::batch::kernels

#endif
