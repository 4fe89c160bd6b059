// fmod(x, y): x - n y with n = trunc(x / y), exact.
//
// Method: on the integer significands, x's exponent is brought down to y's
// one bit at a time by shift and conditional subtraction (the remainder is
// exact, so no rounding happens anywhere); the result keeps the sign of x.
// Special cases: fmod(x, +-0), fmod(+-inf, y) and NaN operands give NaN
// (invalid where no NaN came in); fmod(+-0, y) = +-0 for y != 0;
// fmod(x, +-inf) = x for finite x; |x| < |y| gives x.
#include <cstdint>

#include "math/dd.hpp"
#include "math/portable.hpp"

namespace ext_tuq::math::portable {

double fmod(double x, double y) noexcept {
    using detail::bits;
    using detail::from_bits;
    std::uint64_t ux = bits(x);
    std::uint64_t uy = bits(y);
    int ex = static_cast<int>((ux >> 52) & 0x7ff);
    int ey = static_cast<int>((uy >> 52) & 0x7ff);
    const std::uint64_t sx = ux & 0x8000000000000000u;

    if ((uy << 1) == 0 || ex == 0x7ff || (uy << 1) > (std::uint64_t{0x7ff} << 53)) {
        return (x * y) / (x * y);
    }
    if ((ux << 1) <= (uy << 1)) {
        if ((ux << 1) == (uy << 1)) return x * 0.0;
        return x;
    }

    // Integer significands with the implicit bit; subnormals normalised.
    if (ex == 0) {
        std::uint64_t i = ux << 12;
        for (ex = 0; (i >> 63) == 0; --ex) i <<= 1;
        ux <<= -ex + 1;
    } else {
        ux &= 0x000fffffffffffffu;
        ux |= 0x0010000000000000u;
    }
    if (ey == 0) {
        std::uint64_t i = uy << 12;
        for (ey = 0; (i >> 63) == 0; --ey) i <<= 1;
        uy <<= -ey + 1;
    } else {
        uy &= 0x000fffffffffffffu;
        uy |= 0x0010000000000000u;
    }

    // The subtraction is kept by a select, not a branch: its outcome is a
    // coin toss for each bit of the quotient.
    for (; ex > ey; --ex) {
        const std::uint64_t i = ux - uy;
        if (i == 0) return x * 0.0;
        ux = (i >> 63) == 0 ? i : ux;
        ux <<= 1;
    }
    const std::uint64_t i = ux - uy;
    if ((i >> 63) == 0) {
        if (i == 0) return x * 0.0;
        ux = i;
    }
    for (; (ux >> 52) == 0; --ex) ux <<= 1;

    if (ex > 0) {
        ux -= 0x0010000000000000u;
        ux |= static_cast<std::uint64_t>(ex) << 52;
    } else {
        ux >>= -ex + 1;
    }
    return from_bits(ux | sx);
}

}  // namespace ext_tuq::math::portable
