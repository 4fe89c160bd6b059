// Tables of the portable elementary functions (values in tables.cpp).
#ifndef EXT_TUQ_MATH_TABLES_HPP
#define EXT_TUQ_MATH_TABLES_HPP

#include <cstdint>

#include "math/dd.hpp"

namespace ext_tuq::math::detail {

// log: for z in the i-th of 128 intervals of [0x1.6p-1, 0x1.6p0), invc is
// close to 1/z with 20 significant bits (1 exactly for the two intervals
// around 1) and logc = -log(invc) as a pair.
struct LogEntry {
    double invc;
    double logc_hi;
    double logc_lo;
};
extern const LogEntry LOG_TABLE[128];

// log's first pass (log_fast.hpp): for z in the i-th of 512 intervals of
// [0x1.6p-1, 0x1.6p0), invc close to 1/z, a multiple of 2^-10 (z >= 1) or
// 2^-9 (z < 1), 1 exactly for the two intervals around 1; logc = -log(invc)
// as logc_hi, a multiple of 2^-42, plus logc_lo; ic = invc 2^11 or invc
// 2^10, so that z invc = M ic 2^-63 for z's integer significand M.
struct LogFastEntry {
    double invc;
    double logc_hi;
    double logc_lo;
    std::uint64_t ic;
};
extern const LogFastEntry LOG_FAST_TABLE[512];

// 2^(j/128), j = 0 .. 127, as pairs.
extern const Double2 EXP_TABLE[128];

// sin(j pi/256), j = 0 .. 511, as pairs; cos(j pi/256) is entry j + 128.
extern const Double2 SIN_TABLE[512];

// sin and cos of j pi/256, j = 0 .. 255, as pairs, with each pair's high
// part split as split() would split it (head 26 bits, tail the rest); one
// entry a 64-byte line. Entry j also gives j + 256, both signs flipped.
struct alignas(64) TrigEntry {
    double s_hi, s_lo, s_head, s_tail;
    double c_hi, c_lo, c_head, c_tail;
};
extern const TrigEntry TRIG_TABLE[256];

// acos: for u_j = j/128, j = -64 .. 64, entry j + 64, and u_j = j/256,
// j = 128 .. 192, entry j + 1, j = -128 .. -192, entry 66 - j: acos(u_j)
// as a pair, B close to asin'(u_j) with so few bits that its product by
// any u - u_j of the interval is exact, and c1 .. c7 of d Q(d), B and c_i
// scaled (acos_fast.hpp).
struct AcosEntry {
    double t_hi;
    double t_lo;
    double b;
    double c[7];
};
extern const AcosEntry ACOS_TABLE[519];

// The bits of 1/(2 pi) after 64 zero bits, 64 to a word, most significant
// first: enough for the reduction of every finite double, also with the
// last pass's window of 384 bits.
extern const std::uint64_t INV_2PI_BITS[24];

// ln 2 and pi/2 in the last pass's fixed point (fixed.hpp), truncated.
extern const std::uint64_t LN2_FIXED[5];
extern const std::uint64_t HALF_PI_FIXED[5];

}  // namespace ext_tuq::math::detail

#endif
