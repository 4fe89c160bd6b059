// pow(x, y): x raised to the power y.
//
// Method: |x|^y = exp(y log|x|). The first pass (pow_fast.hpp: log|x| as a
// pair from its own table, y log|x| with an exact head, exp from a table of
// 2^(j/512), a proven error bound) takes a positive normal x and 2^-65 <=
// |y| < 2^65 and returns only a result that rounds surely within its
// bound; this path is inline, the rest (pow_rest) out of line: special
// values, negative bases (by the parity of y), subnormal bases, other y,
// and the first pass's failures, which go to log_dd and exp_dd within a
// margin of their error, else to the last pass (last.hpp), which also
// settles exact midpoints. y = 2 (there) is x * x: the same correctly
// rounded value, also where the square is a midpoint between two doubles.
// Special cases (Annex F):
//   pow(x, +-0) = 1 for any x, even NaN;  pow(+1, y) = 1 for any y, even NaN
//   pow(-1, +-inf) = 1; otherwise NaN in, NaN out
//   pow(x, +inf) = +inf for |x| > 1, +0 for |x| < 1; pow(x, -inf) the reverse
//   pow(+-0, y < 0) = +-inf for odd integer y, else +inf (divide by zero)
//   pow(+-0, y > 0) = +-0 for odd integer y, else +0
//   pow(-inf, y) = pow(-0, -y);  pow(+inf, y) = +inf for y > 0, +0 for y < 0
//   pow(x < 0 finite, y finite not an integer) = NaN (invalid)
//   x < 0 and y an integer: the sign of the result is that of x for odd y.
// Overflow and underflow round to +-inf and +-0.
#include "math/exp_dd.hpp"
#include "math/last.hpp"
#include "math/log_dd.hpp"
#include "math/pow_fast.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

namespace {

using namespace detail;

// 0: not an integer, 1: odd integer, 2: even integer (y finite).
int integer_kind(std::uint64_t iy) noexcept {
    const unsigned e = static_cast<unsigned>((iy >> 52) & 0x7ff);
    if (e < 0x3ff) return (iy << 1) == 0 ? 2 : 0;
    if (e > 0x3ff + 52) return 2;
    const std::uint64_t unit = std::uint64_t{1} << (0x3ff + 52 - e);
    if ((iy & (unit - 1)) != 0) return 0;
    return (iy & unit) != 0 ? 1 : 2;
}

bool is_nan(std::uint64_t i) noexcept { return (i << 1) > (std::uint64_t{0x7ff} << 53); }

double special(double x, double y) noexcept {
    const std::uint64_t ix = bits(x);
    const std::uint64_t iy = bits(y);
    if ((iy << 1) == 0) return 1.0;
    if (x == 1.0) return 1.0;
    if (is_nan(ix) || is_nan(iy)) return x + y;
    const double ax = from_bits(ix & 0x7fffffffffffffffu);
    if ((iy << 1) == (std::uint64_t{0x7ff} << 53)) {
        if (ax == 1.0) return 1.0;
        return ((ax < 1.0) == (y < 0)) ? y * y : 0.0;
    }
    const int kind = integer_kind(iy);
    const bool negative = (ix >> 63) != 0 && kind == 1;
    if (ax == 0) {
        if (y < 0) return with_sign(1.0 / ax, negative);
        return with_sign(0.0, negative);
    }
    // ax is +inf here.
    if (y < 0) return with_sign(0.0, negative);
    return with_sign(ax, negative);
}

// Everything but the first pass on its window: special values, negative
// and subnormal bases, y outside [2^-65, 2^65), y = 2, and the first pass's
// failures (the second and last passes). Out of line, so that the common
// path stays short.
[[gnu::noinline]] double pow_rest(double x, double y) noexcept {
    const std::uint64_t ix = bits(x);
    const std::uint64_t iy = bits(y);
    // Special: y zero, inf or NaN; x zero, inf or NaN (either sign).
    const bool y_special = (iy << 1) - 1 >= (std::uint64_t{0x7ff} << 53) - 1;
    const bool x_special = (ix << 1) - 1 >= (std::uint64_t{0x7ff} << 53) - 1;
    if (y_special || x_special || x == 1.0) return special(x, y);

    bool negative = false;
    double ax = x;
    if ((ix >> 63) != 0) {
        const int kind = integer_kind(iy);
        if (kind == 0) return (x - x) / (x - x);
        negative = kind == 1;
        ax = -x;
        // x = -1: +-1 exactly. (For |y| >= 2^995 the pair y log|x| below
        // would overflow in Dekker's split.)
        if (ax == 1.0) return negative ? -1.0 : 1.0;
    }
    if (y == 2.0) return ax * ax;

    double out;
    if (pow_fast_domain(bits(ax), iy) && pow_fast_of(ax, y, negative, out)) return out;

    const Double2 l = log_dd(ax);
    const double yh = y * l.hi;
    if (!(yh < 746.0 && yh > -746.0)) {
        exp_dd_within(yh > 0 ? 746.0 : -746.0, 0.0, negative, 0.0, out);
        return out;
    }
    Double2 e = two_prod(y, l.hi);
    e = fast_two_sum(e.hi, e.lo + y * l.lo);
    // log_dd's error (2^-67 relative) times y, and exp_dd's (2^-76).
    const double margin = 0x1p-74 + (e.hi < 0 ? -e.hi : e.hi) * 0x1p-65;
    if (exp_dd_within(e.hi, e.lo, negative, margin, out)) return out;
    return pow_last(ax, y, negative);
}

}  // namespace

double pow(double x, double y) noexcept {
    double out;
    if (detail::pow_fast_domain(bits(x), bits(y)) && detail::pow_fast_of(x, y, false, out)) return out;
    return pow_rest(x, y);
}

}  // namespace ext_tuq::math::portable
