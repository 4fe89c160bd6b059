#!/usr/bin/python3
# Writes src/math/pow_tables.cpp and src/math/pow_tables.hpp: the tables and
# constants of pow's first pass (pow_fast.hpp), computed with mpmath at 2000
# bits and rounded once to double (hex literals). They are pow's own, apart
# from log's: the reduction differs (512 intervals, a reciprocal of 10 bits,
# log c rounded to the grid of ln 2's high part) and so does exp's table
# (2^(j/512) with a head of 26 bits). Run offline:
#   /usr/bin/python3 src/math/gen/pow_tables.py src/math
import struct
import sys

from mpmath import mp, mpf, log, floor, ldexp, frexp, nint

mp.prec = 2000


def hx(x):
    if x == 0:
        return "0.0"
    return x.hex()


def asd(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def round_bits(v, nbits):
    m, e = frexp(v)
    return ldexp(nint(ldexp(m, nbits)), e - nbits)


def trunc_bits(v, nbits):
    m, e = frexp(v)
    return ldexp(floor(ldexp(m, nbits)), e - nbits)


out = []
w = out.append
w("// Tables of pow's first pass (pow_fast.hpp), written by")
w("// src/math/gen/pow_tables.py (mpmath at 2000 bits, each value rounded once).")
w("// Do not edit by hand.")
w('#include "math/pow_tables.hpp"')
w("")
w("namespace ext_tuq::math::detail {")
w("")

# ln 2 split: the high part has 42 significant bits (a multiple of 2^-42),
# so that k ln2_hi is exact for |k| < 2^11.
ln2 = log(2)
L2H = trunc_bits(ln2, 42)
assert L2H == floor(ldexp(ln2, 42)) / mpf(2) ** 42
L2L = float(ln2 - L2H)

# log: z in [0x1.6p-1, 0x1.6p0) cut into 512 intervals by the top 9
# significand bits of bits(z) - OFF; 1.0 starts interval 320, and the two
# intervals beside it (319: [1 - 2^-10, 1), 320: [1, 1 + 2^-9)) have
# invc = 1 and logc = 0.
OFF = 0x3FE6000000000000
max_r = mpf(0)
cols = ([], [], [])
for i in range(512):
    lo_z = mpf(asd(OFF + (i << 43)))
    hi_z = mpf(asd(OFF + ((i + 1) << 43)))
    if i in (319, 320):
        invc = mpf(1)
    else:
        # invc: 10 significant bits, the candidate near 2/(lo + hi) that keeps
        # |z invc - 1| smallest over the interval.
        c = round_bits(2 / (lo_z + hi_z), 10)
        m, e = frexp(c)
        cands = [ldexp(floor(ldexp(m, 10)) + dlt, e - 10) for dlt in (-2, -1, 0, 1, 2)]
        invc = min(cands, key=lambda v: max(abs(lo_z * v - 1), abs(hi_z * v - 1)))
    assert round_bits(invc, 10) == invc
    # The grid of z invc is 2^-62: z < 1 (ulp 2^-53) goes with invc >= 1
    # (ulp 2^-9), z >= 1 (ulp 2^-52) with invc <= 1 (ulp 2^-10 below 1).
    assert (hi_z <= 1 and invc >= 1) or (lo_z >= 1 and invc <= 1)
    rmax = max(abs(lo_z * invc - 1), abs(hi_z * invc - 1))
    # z < hi_z: r stays below 2^-9 in magnitude (|r| = 2^-9 only at hi_z).
    assert abs(lo_z * invc - 1) < mpf(2) ** -9 and abs(hi_z * invc - 1) <= mpf(2) ** -9
    max_r = max(max_r, rmax)
    lc = -log(invc)
    # logc_hi on the grid of 2^-42 (so that k ln2_hi + logc_hi is exact).
    lh = floor(ldexp(lc, 42) + mpf(0.5)) / mpf(2) ** 42
    ll = float(lc - lh)
    if invc != 1:
        # Dekker's sum of logc_hi (k = 0 here) and r is exact: |logc_hi| >= |r|.
        assert abs(lh) >= rmax
    for col, v in zip(cols, (float(invc), float(lh), ll)):
        col.append(v)


def array(name, values):
    # One array per field: a table read is then one load at base + 8 index.
    w("const double %s[%d] = {" % (name, len(values)))
    for t in range(0, len(values), 3):
        w("    " + " ".join("%s," % hx(v) for v in values[t:t + 3]))
    w("};")
    w("")


array("POW_LOG_INVC", cols[0])
array("POW_LOG_LOGC_HI", cols[1])
array("POW_LOG_LOGC_LO", cols[2])

# exp: 2^(j/512) = hi + lo with hi of 26 significant bits (so that hi times
# a number of 27 bits is exact), lo the rest rounded, and the value rounded
# once to a double.
cols = ([], [], [])
for j in range(512):
    t = mpf(2) ** (mpf(j) / 512)
    th = round_bits(t, 26)
    for col, v in zip(cols, (float(th), float(t - th), float(t))):
        col.append(v)
array("POW_EXP_HI", cols[0])
array("POW_EXP_LO", cols[1])
array("POW_EXP_FULL", cols[2])
w("}  // namespace ext_tuq::math::detail")
open(sys.argv[1] + "/pow_tables.cpp", "w").write("\n".join(out) + "\n")

ln2n = ln2 / 512
E1 = trunc_bits(ln2n, 34)
hdr = [
    "// Tables and constants of pow's first pass (pow_fast.hpp), written by",
    "// src/math/gen/pow_tables.py. Do not edit by hand.",
    "#ifndef EXT_TUQ_MATH_POW_TABLES_HPP",
    "#define EXT_TUQ_MATH_POW_TABLES_HPP",
    "",
    "namespace ext_tuq::math::detail {",
    "",
    "// log: for z in the i-th of 512 intervals of [0x1.6p-1, 0x1.6p0), invc",
    "// close to 1/z with 10 significant bits (1 for the two intervals around 1),",
    "// -log(invc) = logc_hi + logc_lo with logc_hi a multiple of 2^-42;",
    "// |z invc - 1| < %s over every interval." % mp.nstr(max_r, 6),
    "extern const double POW_LOG_INVC[512];",
    "extern const double POW_LOG_LOGC_HI[512];",
    "extern const double POW_LOG_LOGC_LO[512];",
    "",
    "// 2^(j/512) = hi + lo, hi with 26 significant bits; full: the value rounded.",
    "extern const double POW_EXP_HI[512];",
    "extern const double POW_EXP_LO[512];",
    "extern const double POW_EXP_FULL[512];",
    "",
    "// ln 2 = POW_LN2_HI + POW_LN2_LO, the high part a multiple of 2^-42.",
    "inline constexpr double POW_LN2_HI = %s;" % hx(float(L2H)),
    "inline constexpr double POW_LN2_LO = %s;" % hx(L2L),
    "// ln 2/512 = POW_LN2_512_HI + POW_LN2_512_LO, the high part of 34 bits.",
    "inline constexpr double POW_LN2_512_HI = %s;" % hx(float(E1)),
    "inline constexpr double POW_LN2_512_LO = %s;" % hx(float(ln2n - E1)),
    "inline constexpr double POW_INV_LN2_512 = %s;" % hx(float(512 / ln2)),
    "",
    "}  // namespace ext_tuq::math::detail",
    "",
    "#endif",
]
open(sys.argv[1] + "/pow_tables.hpp", "w").write("\n".join(hdr) + "\n")
