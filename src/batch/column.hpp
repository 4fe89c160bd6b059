// One input or output over many rows: the value of row r is p[r * step],
// step in doubles. A contiguous column has step 1; the columns of a
// row-major array of n values per row start at p + k with step n; a value
// shared by every row (a broadcast) has step 0. Steps may be negative.
// The one column type of the batch kernels, the bulk domain checks and the
// Python extension.
#ifndef EXT_TUQ_BATCH_COLUMN_HPP
#define EXT_TUQ_BATCH_COLUMN_HPP

#include <cstddef>

namespace ext_tuq::batch {

template <class T>
struct Strided {
    T *p;
    std::ptrdiff_t step;  // in elements

    T &operator[](std::size_t r) const noexcept {
        return p[static_cast<std::ptrdiff_t>(r) * step];
    }
    // The column from row r on.
    Strided from(std::size_t r) const noexcept { return {&(*this)[r], step}; }
};

using InColumn = Strided<const double>;
using OutColumn = Strided<double>;

}  // namespace ext_tuq::batch

#endif
