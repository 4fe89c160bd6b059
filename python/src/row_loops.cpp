#include "row_loops.hpp"

#include <cstdint>
#include <limits>
#include <utility>

namespace ext_tuq::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One call of f per row. The inputs are gathered a block of rows at a time
// into a row-major buffer, so the export's loads find stores long retired
// (a row gathered just before the call would stall every vector load of two
// inputs on store forwarding); outputs likewise through a block buffer.
template <std::size_t NIn, std::size_t NOut>
void fixed_loop(ExternalFunction *f, const Batch &b) {
    constexpr std::size_t kBlock = 64;
    std::int32_t echo_scratch = 0;
    const std::int32_t word_one = 1;
    double in[kBlock * (NIn > 0 ? NIn : 1)];
    double out[kBlock * NOut];
    for (std::size_t i0 = 0; i0 < b.rows; i0 += kBlock) {
        const std::size_t n = b.rows - i0 < kBlock ? b.rows - i0 : kBlock;
        for (std::size_t k = 0; k < NIn; ++k) {
            const InColumn c = b.in[k].from(i0);
            for (std::size_t j = 0; j < n; ++j) in[j * NIn + k] = c[j];
        }
        if (b.prefill_nan)
            for (std::size_t j = 0; j < n * NOut; ++j) out[j] = kNaN;
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t r = i0 + j;
            f(nullptr, nullptr, in + j * NIn,
              b.active ? &b.active[static_cast<std::ptrdiff_t>(r) * b.active_step] : &word_one,
              out + j * NOut, b.echo ? b.echo + r : &echo_scratch);
        }
        for (std::size_t k = 0; k < NOut; ++k) {
            const OutColumn c = b.out[k].from(i0);
            for (std::size_t j = 0; j < n; ++j) c[j] = out[j * NOut + k];
        }
    }
}

// Any other lengths: the same loop with run-time lengths.
void any_loop(ExternalFunction *f, const Batch &b) {
    constexpr std::size_t kMax = 64;
    double in[kMax] = {}, out[kMax];
    std::int32_t echo_scratch = 0;
    const std::int32_t word_one = 1;
    for (std::size_t i = 0; i < b.rows; ++i) {
        for (std::size_t k = 0; k < b.n_in && k < kMax; ++k) in[k] = b.in[k][i];
        for (std::size_t k = 0; k < b.n_out && k < kMax; ++k) out[k] = kNaN;
        const std::int32_t *active =
            b.active ? &b.active[static_cast<std::ptrdiff_t>(i) * b.active_step] : &word_one;
        f(nullptr, nullptr, in, active, out, b.echo ? b.echo + i : &echo_scratch);
        for (std::size_t k = 0; k < b.n_out && k < kMax; ++k) b.out[k][i] = out[k];
    }
}

using PerRow = void (*)(ExternalFunction *, const Batch &);

PerRow loop_for_lengths(std::size_t n_in, std::size_t n_out) {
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

// The doubles a column of `rows` elements spans, as [lo, hi).
template <class Column>
std::pair<const double *, const double *> column_span(const Column &c, std::size_t rows) {
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(rows - 1) * c.step;
    return last < 0 ? std::pair<const double *, const double *>{c.p + last, c.p + 1}
                    : std::pair<const double *, const double *>{c.p, c.p + last + 1};
}

// Whether two columns of `rows` elements share no double: their spans are
// disjoint, or they interleave (the same step, starts apart by no multiple
// of it: the columns of one row-major array).
template <class A, class B>
bool apart(const A &a, const B &b, std::size_t rows) {
    const auto x = column_span(a, rows), y = column_span(b, rows);
    if (!(x.first < y.second && y.first < x.second)) return true;
    // Addresses as integers: the columns may be of different arrays.
    const auto gap = static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(b.p) -
                                                 reinterpret_cast<std::uintptr_t>(a.p));
    const auto step = a.step * static_cast<std::ptrdiff_t>(sizeof(double));
    return a.step == b.step && a.step != 0 && gap % step != 0;
}

// True when no output column shares a double with an input column or with
// another output column (a kernel reads a block's inputs as it goes).
bool outputs_apart(const Batch &b) {
    if (b.rows == 0) return true;
    for (std::size_t k = 0; k < b.n_out; ++k) {
        for (std::size_t j = 0; j < b.n_in; ++j)
            if (!apart(b.out[k], b.in[j], b.rows)) return false;
        for (std::size_t j = 0; j < k; ++j)
            if (!apart(b.out[k], b.out[j], b.rows)) return false;
    }
    return true;
}

// Whether every row's active word is nonzero: one word for all rows (step
// 0) read once, a column of them compared whole.
bool all_active(const Batch &b) {
    if (!b.active || b.rows == 0) return true;
    if (b.active_step == 0) return *b.active != 0;
    bool inactive = false;
    if (b.active_step == 1) {
        for (std::size_t j = 0; j < b.rows; ++j) inactive |= b.active[j] == 0;
    } else {
        for (std::size_t j = 0; j < b.rows; ++j)
            inactive |= b.active[static_cast<std::ptrdiff_t>(j) * b.active_step] == 0;
    }
    return !inactive;
}

}  // namespace

Batch Batch::slice(std::size_t start, std::size_t count, InColumn *in_cols,
                   OutColumn *out_cols) const {
    Batch s = *this;
    s.rows = rows - start < count ? rows - start : count;
    s.whole = whole > rows ? whole : rows;
    for (std::size_t k = 0; k < n_in; ++k) in_cols[k] = in[k].from(start);
    for (std::size_t k = 0; k < n_out; ++k) out_cols[k] = out[k].from(start);
    s.in = in_cols, s.out = out_cols;
    if (active) s.active = &active[static_cast<std::ptrdiff_t>(start) * active_step];
    if (echo) s.echo = echo + start;
    return s;
}

// The kernel evaluates every row as an active call: a batch of active rows
// whose outputs lie apart from its inputs runs through it, the echo of each
// row its word; any other row through the export.
void RowLoop::operator()(const Batch &b) const {
    if (!kernel || !outputs_apart(b)) return per_row(f, b);
    if (all_active(b)) {
        kernel->run(b.in, b.rows, b.out, ext_tuq::simd::Path::Best, b.whole);
        if (b.echo)
            for (std::size_t j = 0; j < b.rows; ++j)
                b.echo[j] = b.active ? b.active[static_cast<std::ptrdiff_t>(j) * b.active_step] : 1;
        return;
    }
    // Some rows inactive: blocks of rows, each by the kernel where all are
    // active, else by the export.
    constexpr std::size_t kBlock = 256;
    InColumn in[64];
    OutColumn out[64];
    for (std::size_t i0 = 0; i0 < b.rows; i0 += kBlock) {
        const Batch s = b.slice(i0, kBlock, in, out);
        if (all_active(s)) {
            RowLoop{f, kernel, per_row}(s);
        } else {
            per_row(f, s);
        }
    }
}

RowLoop row_loop(ExternalFunction *f, const char *name, std::size_t n_in, std::size_t n_out) {
    const batch::Kernel *k = batch::find(name);
    if (k && (static_cast<std::size_t>(k->inputs) != n_in ||
              static_cast<std::size_t>(k->outputs) != n_out))
        k = nullptr;
    return {f, k, loop_for_lengths(n_in, n_out)};
}

}  // namespace ext_tuq::python
