#include "row_loops.hpp"

#include <limits>
#include <utility>

#include "batch/columns.hpp"
#include "batch/rows.hpp"

namespace ext_tuq::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The columns of a batch as pointers and steps, and whether the inputs (the
// outputs) are rows: a C-ordered (rows, n) array.
template <std::size_t NIn, std::size_t NOut>
struct Layout {
    const double *ip[NIn > 0 ? NIn : 1] = {};
    std::ptrdiff_t is[NIn > 0 ? NIn : 1] = {};
    double *op[NOut] = {};
    std::ptrdiff_t os[NOut] = {};
    bool in_rows = true, out_rows = true;
    explicit Layout(const Batch &b) {
        for (std::size_t k = 0; k < NIn; ++k) {
            ip[k] = b.in[k].p, is[k] = b.in[k].step;
            in_rows = in_rows && ip[k] == ip[0] + k && is[k] == std::ptrdiff_t(NIn);
        }
        for (std::size_t k = 0; k < NOut; ++k) {
            op[k] = b.out[k].p, os[k] = b.out[k].step;
            out_rows = out_rows && op[k] == op[0] + k && os[k] == std::ptrdiff_t(NOut);
        }
    }
};

// Input rows that lie in memory as the export wants them (a C-ordered
// (rows, n_in) array) are passed in place. Other inputs are gathered a block
// of rows at a time into a row-major buffer, so the export's loads find
// stores long retired (a row gathered just before the call would stall
// every vector load of two inputs on store forwarding); outputs likewise
// through a block buffer.
template <std::size_t NIn, std::size_t NOut>
bool fixed_loop(ExternalFunction *f, const Batch &b) {
    constexpr std::size_t kBlock = 64;
    const Layout<NIn, NOut> l(b);
    const auto &[ip, is, op, os, in_rows, out_rows] = l;
    std::int32_t echo_scratch = 0;
    const std::int32_t word_one = 1;
    double in_buf[kBlock * (NIn > 0 ? NIn : 1)];
    double out_buf[kBlock * NOut];
    for (std::size_t i0 = 0; i0 < b.rows; i0 += kBlock) {
        const std::size_t n = b.rows - i0 < kBlock ? b.rows - i0 : kBlock;
        const std::ptrdiff_t r0 = static_cast<std::ptrdiff_t>(i0);
        const double *in = in_buf;
        if constexpr (NIn > 0) {
            if (in_rows)
                in = ip[0] + r0 * std::ptrdiff_t(NIn);
            else
                for (std::size_t j = 0; j < n; ++j)
                    for (std::size_t k = 0; k < NIn; ++k)
                        in_buf[j * NIn + k] = ip[k][(r0 + static_cast<std::ptrdiff_t>(j)) * is[k]];
        }
        double *out = out_rows ? op[0] + r0 * std::ptrdiff_t(NOut) : out_buf;
        if (b.prefill_nan)
            for (std::size_t j = 0; j < n * NOut; ++j) out[j] = kNaN;
        for (std::size_t j = 0; j < n; ++j) {
            const std::ptrdiff_t r = r0 + static_cast<std::ptrdiff_t>(j);
            f(nullptr, nullptr, in + j * NIn,
              b.active ? b.active + r * b.active_step : &word_one, out + j * NOut,
              b.echo ? b.echo + r : &echo_scratch);
        }
        if (!out_rows)
            for (std::size_t k = 0; k < NOut; ++k) {
                double *col = op[k] + r0 * os[k];
                for (std::size_t j = 0; j < n; ++j)
                    col[static_cast<std::ptrdiff_t>(j) * os[k]] = out_buf[j * NOut + k];
            }
    }
    return false;
}

// Any other lengths: the same loop with run-time lengths.
bool any_loop(ExternalFunction *f, const Batch &b) {
    constexpr std::size_t kMax = 64;
    double in[kMax] = {}, out[kMax];
    std::int32_t echo_scratch = 0;
    const std::int32_t word_one = 1;
    for (std::size_t i = 0; i < b.rows; ++i) {
        const std::ptrdiff_t r = static_cast<std::ptrdiff_t>(i);
        for (std::size_t k = 0; k < b.n_in && k < kMax; ++k) in[k] = b.in[k].p[r * b.in[k].step];
        for (std::size_t k = 0; k < b.n_out && k < kMax; ++k) out[k] = kNaN;
        const std::int32_t *active = b.active ? b.active + r * b.active_step : &word_one;
        std::int32_t *echo = b.echo ? b.echo + i : &echo_scratch;
        f(nullptr, nullptr, in, active, out, echo);
        for (std::size_t k = 0; k < b.n_out && k < kMax; ++k) b.out[k].p[r * b.out[k].step] = out[k];
    }
    return false;
}

RowLoop loop_for_lengths(std::size_t n_in, std::size_t n_out) {
#define EXT_TUQ_LENGTHS(I, O) \
    if (n_in == I && n_out == O) return fixed_loop<I, O>;
    EXT_TUQ_LENGTHS(0, 1)
    EXT_TUQ_LENGTHS(3, 5)
    EXT_TUQ_LENGTHS(4, 3)
    EXT_TUQ_LENGTHS(5, 2)
    EXT_TUQ_LENGTHS(5, 3)
    EXT_TUQ_LENGTHS(5, 5)
    EXT_TUQ_LENGTHS(9, 5)
    EXT_TUQ_LENGTHS(10, 5)
    EXT_TUQ_LENGTHS(11, 4)
#undef EXT_TUQ_LENGTHS
    return any_loop;
}

}  // namespace

// The stateless exports, which have a batch kernel in the core library
// (batch/rows.hpp): the kernel on blocks of rows instead of one call per
// row, with the same results. A block whose rows are not all active (the active word nonzero)
// goes through the export row by row, as fixed_loop does; the echo of an
// active row is its word. The four lane exports also have a column kernel
// (batch/columns.hpp), used where the inputs or outputs are not rows.
// The doubles a column of `rows` elements spans, as [lo, hi).
template <class Column>
std::pair<const double *, const double *> column_span(const Column &c, std::size_t rows) {
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(rows - 1) * c.step;
    return last < 0 ? std::pair<const double *, const double *>{c.p + last, c.p + 1}
                    : std::pair<const double *, const double *>{c.p, c.p + last + 1};
}

// True when no output column shares a double with an input column or with
// another output column.
bool outputs_apart(const Batch &b) {
    for (std::size_t k = 0; k < b.n_out; ++k) {
        const auto o = column_span(b.out[k], b.rows);
        for (std::size_t j = 0; j < b.n_in; ++j) {
            const auto i = column_span(b.in[j], b.rows);
            if (o.first < i.second && i.first < o.second) return false;
        }
        for (std::size_t j = 0; j < k; ++j) {
            const auto p = column_span(b.out[j], b.rows);
            if (o.first < p.second && p.first < o.second) return false;
        }
    }
    return true;
}

template <std::size_t NIn, std::size_t NOut, ext_tuq::batch::RowsFunction *Kernel,
          ext_tuq::batch::ColumnsFunction *Columns = nullptr>
bool kernel_loop(ExternalFunction *f, const Batch &b) {
    constexpr std::size_t kBlock = 256;
    const Layout<NIn, NOut> l(b);
    const auto &[ip, is, op, os, in_rows, out_rows] = l;
    // Rows in and rows out, apart, every row active: one call of the kernel
    // (which fetches its factors once per call).
    if (in_rows && out_rows && (!b.active || (b.active_step == 0 && *b.active != 0))) {
        const double *in = ip[0];
        double *out = op[0];
        if (!(in < out + b.rows * NOut && out < in + b.rows * NIn)) {
            const bool named = Kernel(in, b.rows, out, ext_tuq::simd::Path::Best);
            if (b.echo)
                for (std::size_t j = 0; j < b.rows; ++j) b.echo[j] = b.active ? *b.active : 1;
            return named;
        }
    }
    // Columns (the named functions: one array per input and per output,
    // a broadcast scalar of step 0), every row active: one call of the
    // column kernel, which loads the columns into lanes as they lie.
    if constexpr (Columns != nullptr) {
        if (!(in_rows && out_rows) && b.rows > 0 &&
            (!b.active || (b.active_step == 0 && *b.active != 0)) && outputs_apart(b)) {
            ext_tuq::batch::InColumn in[NIn];
            ext_tuq::batch::OutColumn out[NOut];
            for (std::size_t k = 0; k < NIn; ++k) in[k] = {ip[k], is[k]};
            for (std::size_t k = 0; k < NOut; ++k) out[k] = {op[k], os[k]};
            const bool named = Columns(in, b.rows, out, ext_tuq::simd::Path::Best);
            if (b.echo)
                for (std::size_t j = 0; j < b.rows; ++j) b.echo[j] = b.active ? *b.active : 1;
            return named;
        }
    }
    std::int32_t echo_scratch = 0;
    const std::int32_t word_one = 1;
    double in_buf[kBlock * NIn];
    double out_buf[kBlock * NOut];
    bool named = true;
    for (std::size_t i0 = 0; i0 < b.rows; i0 += kBlock) {
        const std::size_t n = b.rows - i0 < kBlock ? b.rows - i0 : kBlock;
        const std::ptrdiff_t r0 = static_cast<std::ptrdiff_t>(i0);
        const double *in = in_buf;
        if (in_rows) {
            in = ip[0] + r0 * std::ptrdiff_t(NIn);
        } else {
            for (std::size_t k = 0; k < NIn; ++k) {
                const double *col = ip[k] + r0 * is[k];
                for (std::size_t j = 0; j < n; ++j)
                    in_buf[j * NIn + k] = col[static_cast<std::ptrdiff_t>(j) * is[k]];
            }
        }
        // Outputs in place where they are rows and do not overlap the
        // block's inputs (the kernel reads a block of rows before it writes).
        double *const dst = out_rows ? op[0] + r0 * std::ptrdiff_t(NOut) : out_buf;
        const bool overlap = out_rows && in < dst + n * NOut && dst < in + n * NIn;
        double *out = out_rows && !overlap ? dst : out_buf;
        bool all_active = true;
        if (b.active) {
            for (std::size_t j = 0; j < n && all_active; ++j)
                all_active = b.active[(r0 + std::ptrdiff_t(j)) * b.active_step] != 0;
        }
        if (all_active) {
            named = Kernel(in, n, out, ext_tuq::simd::Path::Best) && named;
            if (b.echo) {
                for (std::size_t j = 0; j < n; ++j)
                    b.echo[r0 + std::ptrdiff_t(j)] =
                        b.active ? b.active[(r0 + std::ptrdiff_t(j)) * b.active_step] : 1;
            }
        } else {
            named = false;
            if (b.prefill_nan)
                for (std::size_t j = 0; j < n * NOut; ++j) out[j] = kNaN;
            for (std::size_t j = 0; j < n; ++j) {
                const std::ptrdiff_t r = r0 + static_cast<std::ptrdiff_t>(j);
                f(nullptr, nullptr, in + j * NIn, b.active ? b.active + r * b.active_step : &word_one,
                  out + j * NOut, b.echo ? b.echo + r : &echo_scratch);
            }
        }
        if (out == out_buf) {
            for (std::size_t k = 0; k < NOut; ++k) {
                double *col = op[k] + r0 * os[k];
                for (std::size_t j = 0; j < n; ++j)
                    col[static_cast<std::ptrdiff_t>(j) * os[k]] = out_buf[j * NOut + k];
            }
        }
    }
    return named;
}

RowLoop row_loop(int ordinal, std::size_t n_in, std::size_t n_out) {
    // One entry per export (the ordinals of the export table); the others
    // use the generic row loop.
    switch (ordinal) {
    case 1:  // TUQ_RADIATOR_CALC
        if (n_in == 5 && n_out == 3) return kernel_loop<5, 3, ext_tuq::batch::radiator_rows>;
        break;
    case 3:  // BOREHOLE
        if (n_in == 11 && n_out == 4) return kernel_loop<11, 4, ext_tuq::batch::borehole_rows>;
        break;
    case 8:  // SOLAR_RADIATION
        if (n_in == 3 && n_out == 5) return kernel_loop<3, 5, ext_tuq::batch::solar_rows>;
        break;
    case 2:  // TUQ_TRANSM_IRRAD_CALC
        if (n_in == 9 && n_out == 5) return kernel_loop<9, 5, ext_tuq::batch::transmitted_rows,
                                                   ext_tuq::batch::transmitted_columns>;
        break;
    case 5:  // MPUK
        if (n_in == 5 && n_out == 5) return kernel_loop<5, 5, ext_tuq::batch::mpuk_twin_rows,
                                                   ext_tuq::batch::mpuk_twin_columns>;
        break;
    case 6:  // MPUK_
        if (n_in == 5 && n_out == 2) return kernel_loop<5, 2, ext_tuq::batch::mpuk_pair_rows,
                                                   ext_tuq::batch::mpuk_pair_columns>;
        break;
    case 9:  // TRANSMRAD_4WALLDISTRIB
        if (n_in == 10 && n_out == 5) return kernel_loop<10, 5, ext_tuq::batch::distribution_rows,
                                                     ext_tuq::batch::distribution_columns>;
        break;
    default:
        break;
    }
    return loop_for_lengths(n_in, n_out);
}

}  // namespace ext_tuq::python
