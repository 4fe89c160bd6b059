// The column kernels (batch/columns.hpp), written once over the number type V
// and instantiated by columns.cpp (V = double), columns_avx2.cpp and
// columns_avx512.cpp. Rows run lanes<V> at a time from row 0; the last rows,
// fewer than a block, one at a time as V = double. The physics is the
// exports' own, so every lane gives the export's bits.
#ifndef EXT_TUQ_BATCH_COLUMN_KERNELS_HPP
#define EXT_TUQ_BATCH_COLUMN_KERNELS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "batch/columns.hpp"
#include "batch/kernels.hpp"

namespace ext_tuq::batch::columns {

using simd::lanes;

// Lanes r .. r + lanes<V> - 1 of a column.
template <class V>
inline V load(const InColumn &c, std::size_t r) noexcept {
    // The row number is made signed before the multiplication, so a negative step walks backwards
    // from c.p: row 4 of a column with step -2 starts at c.p - 8.
    const double *p = c.p + static_cast<std::ptrdiff_t>(r) * c.step;
    if constexpr (std::is_same_v<V, double>) {
        return *p;
    } else {
        V v;
        // Adjacent elements are copied whole. Going through memcpy means p needs only the
        // alignment of a double, not that of V, so a block may start at any row.
        if (c.step == 1) {
            std::memcpy(&v, p, sizeof v);
        } else if (c.step == 0) {
            // A broadcast input has just one double behind it, so it must be read alone; copying
            // sizeof v bytes from here would run past it.
            const double x = *p;
            for (int i = 0; i < lanes<V>; ++i) v[i] = x;
        } else {
            // Any other step is gathered lane by lane. With four lanes, step 3 and r = 4, the
            // elements come from offsets 12, 15, 18 and 21 of c.p.
            for (int i = 0; i < lanes<V>; ++i) v[i] = p[static_cast<std::ptrdiff_t>(i) * c.step];
        }
        return v;
    }
}

// The reverse of load: lane i goes to row r + i. There is no case for step 0, since an output
// column needs its own double for each row; with step 0 the lanes would overwrite one another and
// the last would stay.
template <class V>
inline void store(V v, const OutColumn &c, std::size_t r) noexcept {
    double *p = c.p + static_cast<std::ptrdiff_t>(r) * c.step;
    if constexpr (std::is_same_v<V, double>) {
        *p = v;
    } else if (c.step == 1) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (int i = 0; i < lanes<V>; ++i) p[static_cast<std::ptrdiff_t>(i) * c.step] = v[i];
    }
}

// Single-row access whatever V is. The spans use at for selectors that have to be looked up row by
// row, and put for the NaN of single rows inside a block already stored.
inline double at(const InColumn &c, std::size_t r) noexcept {
    return c.p[static_cast<std::ptrdiff_t>(r) * c.step];
}
inline void put(double x, const OutColumn &c, std::size_t r) noexcept {
    c.p[static_cast<std::ptrdiff_t>(r) * c.step] = x;
}

// Puts one value in every lane, so that a factor shared by all rows can enter the same formulas as
// factors that differ by lane.
template <class V>
inline V splat(double x) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        return x;
    } else {
        V v;
        for (int i = 0; i < lanes<V>; ++i) v[i] = x;
        return v;
    }
}

// For V = double there is a single lane and i is ignored, so code written over V can read a lane
// without a case of its own.
template <class V>
inline double lane(const V &v, int i) noexcept {
    if constexpr (std::is_same_v<V, double>) {
        (void)i;
        return v;
    } else {
        return v[i];
    }
}

// Rows [r, end) in blocks of lanes<V> (end - r a multiple of it).
template <class V, class Block>
inline void blocks(std::size_t r, std::size_t end, Block block) noexcept {
    constexpr std::size_t W = static_cast<std::size_t>(lanes<V>);
    // The block gets the index of its first row and handles W rows itself. With W = 4, r = 0 and
    // end = 8 it is called with 0 and 4; with end = 10 rows 8 and 9 would be skipped silently,
    // which is why the callers round end down first.
    for (; r + W <= end; r += W) block(r);
}

// ---- MPUK_ and MPUK --------------------------------------------------------
//
// Selectors converted and checked as in the export, factors from the call's
// private table (kernels::PairTable, TwinTable). Both selector columns
// broadcast (one pipe for every row): converted once. A row whose selectors
// name no entry (or whose twin pipes do not fit) gets NaN in every output;
// a span tells whether every row named an entry.

using kernels::PIPE_SERIES;
using kernels::PIPE_SIZE;
using kernels::PIPE_T1;
using kernels::PIPE_T2;
using kernels::PIPE_TG;

// The table entry of a pair row, or -1.
inline int pair_entry(double size_d, double series_d) noexcept {
    const std::int32_t size = frame::to_count(size_d);
    const std::int32_t series = frame::to_count(series_d);
    // The selectors are checked before the index is formed, so an index is used only for a valid
    // pair. The failure value is -1 because 0 is an entry like the others; callers test for e < 0.
    return ground::pair_selectors_valid(size, series)
               ? static_cast<int>(ground::pair_cache_index(size, series))
               : -1;
}
// The table entry of a twin row whose pipes fit, or -1.
inline int twin_entry(const kernels::TwinTable &t, double size_d, double series_d) noexcept {
    const std::int32_t size = frame::to_count(size_d);
    const std::int32_t series = frame::to_count(series_d);
    if (!ground::twin_selectors_in_table(size, series)) return -1;
    const std::size_t e = ground::twin_cache_index(size, series);
    // Bit e of fits tells whether entry e has pipes that fit. With fits = 5 (binary 101), entries
    // 0 and 2 are returned as they are and entry 1 becomes -1, which callers treat just like
    // selectors outside the table.
    return ((t.fits >> e) & 1u) ? static_cast<int>(e) : -1;
}

// A level's selectors in lanes: for a block whose selector pairs all name a
// table entry (and, for the twin pipe, all fit), the factors in lanes and
// true; false sends the block through the per-row lookup. The default has
// none.
struct RowSelectors {
    // The last two arguments receive the factors. They may be left unset when the answer is false,
    // as pair_span reads them only after true.
    template <class V>
    static bool pair(const kernels::PairTable &, const V &, const V &, V &, V &) noexcept {
        return false;
    }
    // The last argument points to five V: two reciprocals for the loss formula, then the three
    // values that twin_span stores unchanged in outputs 2 to 4.
    template <class V>
    static bool twin(const kernels::TwinTable &, const V &, const V &, V *) noexcept {
        return false;
    }
};

// Fills both outputs for rows [r, end), whose count must be a multiple of lanes<V>. Within a block
// the inputs are loaded before the first store, but later blocks read after earlier ones have
// written, so outputs must not share doubles with inputs; kernel_loop tests this with
// outputs_apart before it takes the column path.
template <class V, class Sel = RowSelectors>
inline bool pair_span(const kernels::PairTable &t, const InColumn *in, std::size_t r,
                      std::size_t end, const OutColumn *out) noexcept {
    constexpr int W = lanes<V>;
    if (in[PIPE_SIZE].step == 0 && in[PIPE_SERIES].step == 0) {
        // The selectors are read here even if the span is empty, so their pointers must be valid
        // in any case.
        const int e = pair_entry(*in[PIPE_SIZE].p, *in[PIPE_SERIES].p);
        if (e < 0) {
            // Taken before the loop, which moves r up to end. An empty span has no row that failed
            // and answers true, leaving the result to the other span of the run: with 3 rows and
            // four lanes the lane span is empty and the double span decides.
            const bool none = r == end;
            for (; r < end; ++r) put(kernels::kNaN, out[0], r), put(kernels::kNaN, out[1], r);
            return none;
        }
        const V Fs = splat<V>(t.f[e][0]), Fm = splat<V>(t.f[e][1]);
        blocks<V>(r, end, [&](std::size_t i) {
            V q1, q2;
            ground::pair_loss_of(Fs, Fm, load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                                 load<V>(in[PIPE_TG], i), q1, q2);
            store(q1, out[0], i);
            store(q2, out[1], i);
        });
        return true;
    }
    bool named = true;
    blocks<V>(r, end, [&](std::size_t i) {
        // With one lane there is nothing to gain from a lookup in lanes, so V = double goes
        // straight to the per-row lookup.
        if constexpr (W > 1) {
            V fs, fm;
            if (Sel::pair(t, load<V>(in[PIPE_SIZE], i), load<V>(in[PIPE_SERIES], i), fs, fm)) {
                V q1, q2;
                ground::pair_loss_of(fs, fm, load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                                     load<V>(in[PIPE_TG], i), q1, q2);
                store(q1, out[0], i);
                store(q2, out[1], i);
                return;
            }
        }
        double Fs[W], Fm[W];
        int e[W];
        bool all = true;
        for (int k = 0; k < W; ++k) {
            const std::size_t row = i + static_cast<std::size_t>(k);
            e[k] = pair_entry(at(in[PIPE_SIZE], row), at(in[PIPE_SERIES], row));
            all = all && e[k] >= 0;
            // A row without an entry has e = -1, which must not index the table. The 0.0 only
            // fills the lane so the block can be computed whole; the result of that lane is
            // replaced by NaN below.
            Fs[k] = e[k] >= 0 ? t.f[e[k]][0] : 0.0;
            Fm[k] = e[k] >= 0 ? t.f[e[k]][1] : 0.0;
        }
        V q1, q2;
        ground::pair_loss_of(simd::load_lanes<V>(Fs), simd::load_lanes<V>(Fm),
                             load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                             load<V>(in[PIPE_TG], i), q1, q2);
        store(q1, out[0], i);
        store(q2, out[1], i);
        // The NaN must come after the block's stores, which would otherwise overwrite it. With i =
        // 8 and e = {3, -1, 0, 7}, only row 9 is replaced and rows 8, 10 and 11 keep their
        // results. Once false, named stays false for the rest of the span.
        if (!all) {
            named = false;
            for (int k = 0; k < W; ++k) {
                if (e[k] >= 0) continue;
                const std::size_t row = i + static_cast<std::size_t>(k);
                put(kernels::kNaN, out[0], row), put(kernels::kNaN, out[1], row);
            }
        }
    });
    return named;
}

// Same scheme and same demands on the range and columns as pair_span, with five outputs: two
// losses that depend on the temperatures and three values taken directly from the table. The
// answer is also false for a row that is in the table but whose pipes do not fit.
template <class V, class Sel = RowSelectors>
inline bool twin_span(const kernels::TwinTable &t, const InColumn *in, std::size_t r,
                      std::size_t end, const OutColumn *out) noexcept {
    constexpr int W = lanes<V>;
    if (in[PIPE_SIZE].step == 0 && in[PIPE_SERIES].step == 0) {
        const int e = twin_entry(t, *in[PIPE_SIZE].p, *in[PIPE_SERIES].p);
        if (e < 0) {
            const bool none = r == end;
            for (; r < end; ++r)
                for (int k = 0; k < 5; ++k) put(kernels::kNaN, out[k], r);
            return none;
        }
        const V inv_Rs = splat<V>(t.inv_R[e][0]), inv_Ra = splat<V>(t.inv_R[e][1]);
        // These three do not depend on the temperatures, so with one pipe for all rows they are
        // constant down their output columns and are only stored in the blocks.
        const V Sg = splat<V>(t.S[e][0]), Sp = splat<V>(t.S[e][1]), Sc = splat<V>(t.S[e][2]);
        blocks<V>(r, end, [&](std::size_t i) {
            V q1, q2;
            ground::twin_loss_of(inv_Rs, inv_Ra, load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                                 load<V>(in[PIPE_TG], i), q1, q2);
            store(q1, out[0], i);
            store(q2, out[1], i);
            store(Sg, out[2], i);
            store(Sp, out[3], i);
            store(Sc, out[4], i);
        });
        return true;
    }
    bool named = true;
    blocks<V>(r, end, [&](std::size_t i) {
        if constexpr (W > 1) {
            V f[5];  // 1/Rs, 1/Ra, Sg, Sp, Sc
            if (Sel::twin(t, load<V>(in[PIPE_SIZE], i), load<V>(in[PIPE_SERIES], i), f)) {
                V q1, q2;
                ground::twin_loss_of(f[0], f[1], load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                                     load<V>(in[PIPE_TG], i), q1, q2);
                store(q1, out[0], i);
                store(q2, out[1], i);
                for (int j = 0; j < 3; ++j) store(f[2 + j], out[2 + j], i);
                return;
            }
        }
        double inv_Rs[W], inv_Ra[W], S[3][W];
        int e[W];
        bool all = true;
        for (int k = 0; k < W; ++k) {
            const std::size_t row = i + static_cast<std::size_t>(k);
            e[k] = twin_entry(t, at(in[PIPE_SIZE], row), at(in[PIPE_SERIES], row));
            all = all && e[k] >= 0;
            // Entry 0 stands in for a row without one, which keeps the table reads in range;
            // whatever that lane yields is replaced by NaN in all five outputs below.
            const int x = e[k] >= 0 ? e[k] : 0;
            inv_Rs[k] = t.inv_R[x][0], inv_Ra[k] = t.inv_R[x][1];
            // Stored by value first and lane second, so that S[j] is a run of W doubles that
            // load_lanes can take as one V.
            for (int j = 0; j < 3; ++j) S[j][k] = t.S[x][j];
        }
        V q1, q2;
        ground::twin_loss_of(simd::load_lanes<V>(inv_Rs), simd::load_lanes<V>(inv_Ra),
                             load<V>(in[PIPE_T1], i), load<V>(in[PIPE_T2], i),
                             load<V>(in[PIPE_TG], i), q1, q2);
        store(q1, out[0], i);
        store(q2, out[1], i);
        for (int j = 0; j < 3; ++j) store(simd::load_lanes<V>(S[j]), out[2 + j], i);
        if (!all) {
            named = false;
            for (int k = 0; k < W; ++k) {
                if (e[k] >= 0) continue;
                const std::size_t row = i + static_cast<std::size_t>(k);
                for (int j = 0; j < 5; ++j) put(kernels::kNaN, out[j], row);
            }
        }
    });
    return named;
}

// ---- TUQ_TRANSM_IRRAD_CALC and TRANSMRAD_4WALLDISTRIB -----------------------

template <class V>
inline void transmitted_span(const InColumn *in, std::size_t r, std::size_t end,
                             const OutColumn *out) noexcept {
    // No selectors here, so no row can fail a lookup and there is nothing to return. The four
    // irradiances and the four areas are each taken from consecutive input columns, counted from
    // the first of their group.
    blocks<V>(r, end, [&](std::size_t i) {
        V irradiance[4], area[4], facade[4], total;
        for (int k = 0; k < 4; ++k) {
            irradiance[k] = load<V>(in[kernels::TR_IRRADIANCE + k], i);
            area[k] = load<V>(in[kernels::TR_AREA + k], i);
        }
        // facade and total are results, filled by this call from the loaded lanes and then stored
        // as outputs 0 to 3 and 4.
        solar::transmitted_of(irradiance, area, load<V>(in[kernels::TR_TRANSMITTANCE], i), facade,
                              total);
        for (int k = 0; k < 4; ++k) store(facade[k], out[k], i);
        store(total, out[4], i);
    });
}

// Built like transmitted_span: two groups of four input columns and two single ones go in, four
// walls and the floor come out. Here too no row needs a table entry.
template <class V>
inline void distribution_span(const InColumn *in, std::size_t r, std::size_t end,
                              const OutColumn *out) noexcept {
    blocks<V>(r, end, [&](std::size_t i) {
        V radiation[4], wall_area[4], wall[4], floor;
        for (int k = 0; k < 4; ++k) {
            radiation[k] = load<V>(in[kernels::DI_RADIATION + k], i);
            wall_area[k] = load<V>(in[kernels::DI_WALL_AREA + k], i);
        }
        solar::distribute_of(radiation, wall_area, load<V>(in[kernels::DI_FLOOR_AREA], i),
                             load<V>(in[kernels::DI_FLOOR_FRACTION], i), wall, &floor);
        for (int k = 0; k < 4; ++k) store(wall[k], out[k], i);
        store(floor, out[4], i);
    });
}

// The four kernels at one level: blocks of V, then the last rows as double.
template <class V, class Sel = RowSelectors>
inline bool pair_run(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    // The table lives on this call's stack and must be filled before either span reads it. Both
    // spans share it, so a batch passed in one call fills it once, while splitting the batch
    // repeats that work.
    kernels::PairTable t;
    kernels::fill_table(t);
    // The largest multiple of the lane count that fits: 11 rows with four lanes give r = 8, so
    // rows 0 to 7 run in lanes and rows 8 to 10 as doubles. With V = double r equals rows and the
    // second span is empty.
    const std::size_t r = rows - rows % static_cast<std::size_t>(lanes<V>);
    const bool named = pair_span<V, Sel>(t, in, 0, r, out);
    // The call stands left of && on purpose of order: it must run even when named is already
    // false, or the last rows would keep unwritten outputs.
    return pair_span<double>(t, in, r, rows, out) && named;
}
template <class V, class Sel = RowSelectors>
inline bool twin_run(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    kernels::TwinTable t;
    kernels::fill_table(t);
    const std::size_t r = rows - rows % static_cast<std::size_t>(lanes<V>);
    const bool named = twin_span<V, Sel>(t, in, 0, r, out);
    // As in pair_run, the tail is computed first and combined afterwards, so a failed row in the
    // lanes does not stop the last rows from being written.
    return twin_span<double>(t, in, r, rows, out) && named;
}
template <class V>
inline void transmitted_run(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    // With fewer rows than lanes r is 0: the first span does nothing and all rows run as doubles.
    // No table is needed, so the two spans share only the columns.
    const std::size_t r = rows - rows % static_cast<std::size_t>(lanes<V>);
    transmitted_span<V>(in, 0, r, out);
    transmitted_span<double>(in, r, rows, out);
}
template <class V>
inline void distribution_run(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept {
    const std::size_t r = rows - rows % static_cast<std::size_t>(lanes<V>);
    distribution_span<V>(in, 0, r, out);
    // Starts exactly where the lane span ended, so each row is written once; the tail passes
    // through the same formula with V = double.
    distribution_span<double>(in, r, rows, out);
}

// The levels' entry points (columns_avx2.cpp, columns_avx512.cpp).
#define EXT_TUQ_COLUMNS_LEVEL(level)                                                           \
    bool pair_##level(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept;    \
    bool twin_##level(const InColumn *in, std::size_t rows, const OutColumn *out) noexcept;    \
    void transmitted_##level(const InColumn *in, std::size_t rows, const OutColumn *out)       \
        noexcept;                                                                              \
    void distribution_##level(const InColumn *in, std::size_t rows, const OutColumn *out)      \
        noexcept;
// Each use declares four functions with the level pasted onto the name, such as pair_avx2 and
// twin_avx2. The pair and twin ones return whether all rows named an entry, the other two return
// nothing.
EXT_TUQ_COLUMNS_LEVEL(avx2)
EXT_TUQ_COLUMNS_LEVEL(avx512)
#undef EXT_TUQ_COLUMNS_LEVEL

}  // namespace ext_tuq::batch::columns

#endif
