#!/usr/bin/python3
# Writes src/math/tables.cpp and src/math/constants.hpp: every table and
# constant of the portable elementary functions, computed with mpmath at
# 2000 bits and rounded once to double (hex literals). Run offline; the
# library never computes a table at run time.
#   /usr/bin/python3 src/math/gen/tables.py src/math
import struct
from mpmath import mp, mpf, log, exp, sin, pi, asin, sqrt, chebyfit, floor, ldexp, frexp

mp.prec = 2000


def d(v):
    return float(v)


def dd(v):
    h = float(v)
    lo = float(v - mpf(h))
    return h, lo


def hx(x):
    if x == 0:
        return "0.0"
    return x.hex()


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def asd(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def round_bits(v, nbits):
    # v rounded to nbits significant bits.
    m, e = frexp(v)
    return float(ldexp(floor(ldexp(m, nbits) + mpf(0.5)), e - nbits))


def trunc_bits(v, nbits):
    m, e = frexp(v)
    return float(ldexp(floor(ldexp(m, nbits)), e - nbits))


out = []
w = out.append
w("// Constants and tables of the portable elementary functions, written by")
w("// src/math/gen/tables.py (mpmath at 2000 bits, each value rounded once).")
w("// Do not edit by hand.")
w('#include "math/tables.hpp"')
w("")
w("namespace ext_tuq::math::detail {")
w("")

# log: z in [0x1.6p-1, 0x1.6p0) cut into 128 intervals by the top bits.
OFF = 0x3FE6000000000000
w("const LogEntry LOG_TABLE[128] = {")
for i in range(128):
    lo_z = mpf(asd(OFF + (i << 45)))
    hi_z = mpf(asd(OFF + ((i + 1) << 45)))
    if i in (79, 80):
        invc = 1.0
    else:
        # invc: 8 significant bits, the one near 1/z that keeps
        # |z invc - 1| smallest over the interval; below 2^-7 it is exact in
        # a double (see log_dd.hpp).
        m, e = frexp(mpf(round_bits(2 / (lo_z + hi_z), 8)))
        cands = [float(ldexp(floor(ldexp(m, 8)) + dlt, e - 8)) for dlt in (-2, -1, 0, 1, 2)]
        invc = min(cands, key=lambda v: max(abs(lo_z * v - 1), abs(hi_z * v - 1)))
        assert max(abs(lo_z * invc - 1), abs(hi_z * invc - 1)) < mpf(2) ** -7
    lc = -log(mpf(invc))
    h, l = dd(lc)
    w("    {%s, %s, %s}," % (hx(invc), hx(h), hx(l)))
w("};")
w("")

# exp: 2^(j/128).
w("const Double2 EXP_TABLE[128] = {")
for j in range(128):
    h, l = dd(mpf(2) ** (mpf(j) / 128))
    w("    {%s, %s}," % (hx(h), hx(l)))
w("};")
w("")

# sin(j pi / 256), j = 0 .. 511; the zeros and ones exact.
w("const Double2 SIN_TABLE[512] = {")
for j in range(512):
    if j % 256 == 0:
        h, l = 0.0, 0.0
    elif j == 128:
        h, l = 1.0, 0.0
    elif j == 384:
        h, l = -1.0, 0.0
    else:
        h, l = dd(sin(mpf(j) * pi / 256))
    w("    {%s, %s}," % (hx(h), hx(l)))
w("};")
w("")

# The first pass of sin, cos, tan: entry j = 0 .. 255 holds sin and cos of
# j pi/256 as pairs, and each pair's high part split as the run-time split
# (Veltkamp, 2^27 + 1) would split it, so that products with the table
# need only the other factor split; one entry is one 64-byte line.
def veltkamp(a):
    c = a * 134217729.0
    hh = c - (c - a)
    return hh, a - hh


def sin_pair(j):
    j %= 512
    if j % 256 == 0:
        return 0.0, 0.0
    if j == 128:
        return 1.0, 0.0
    if j == 384:
        return -1.0, 0.0
    return dd(sin(mpf(j) * pi / 256))


w("const TrigEntry TRIG_TABLE[256] = {")
for j in range(256):
    sh, sl = sin_pair(j)
    ch, cl = sin_pair(j + 128)
    s1, s2 = veltkamp(sh)
    c1, c2 = veltkamp(ch)
    w("    {%s}," % ", ".join(hx(v) for v in (sh, sl, s1, s2, ch, cl, c1, c2)))
w("};")
w("")

# 1/(2 pi) as bits: word 0 is zero (bits of weight 2^0 .. 2^63), word t holds
# the bits of weight 2^-(64 t - 63) .. 2^-(64 t) of 1/(2 pi), MSB first.
nw = 24
v = 1 / (2 * pi)
ival = int(floor(ldexp(v, 64 * (nw - 1))))
words = [0] + [(ival >> (64 * (nw - 2 - t))) & ((1 << 64) - 1) for t in range(nw - 1)]
w("const std::uint64_t INV_2PI_BITS[%d] = {" % nw)
for t in range(0, nw, 3):
    w("    " + " ".join("0x%016xu," % x for x in words[t:t + 3]))
w("};")
w("")

# Constants of the last pass in its fixed point (fixed.hpp): 64 integer bits
# and 256 fraction bits, least significant word first, truncated.
def fixed(name, v):
    iv = int(floor(ldexp(v, 256)))
    ws = [(iv >> (64 * t)) & ((1 << 64) - 1) for t in range(5)]
    w("const std::uint64_t %s[5] = {" % name)
    w("    " + " ".join("0x%016xu," % x for x in ws[:3]))
    w("    " + " ".join("0x%016xu," % x for x in ws[3:]))
    w("};")


fixed("LN2_FIXED", log(2))
fixed("HALF_PI_FIXED", pi / 2)
w("")
w("}  // namespace ext_tuq::math::detail")
import sys
open(sys.argv[1] + "/tables.cpp", "w").write("\n".join(out) + "\n")

# Scalar constants go to a header fragment on stderr-free second file.
hdr = []
h = hdr.append


def const(name, x):
    h("inline constexpr double %s = %s;  // %r" % (name, hx(x), x))


ln2 = log(2)
L2H = trunc_bits(ln2, 42)
const("LN2_HI", L2H)
const("LN2_LO", d(ln2 - mpf(L2H)))
ln2n = ln2 / 128
E1 = trunc_bits(ln2n, 35)
const("LN2_128_HI", E1)
const("LN2_128_LO", d(ln2n - mpf(E1)))
const("INV_LN2_128", d(128 / ln2))
p256 = pi / 256
C1 = trunc_bits(p256, 33)
C2 = trunc_bits(p256 - mpf(C1), 33)
C3 = trunc_bits(p256 - mpf(C1) - mpf(C2), 33)
C4 = d(p256 - mpf(C1) - mpf(C2) - mpf(C3))
const("PI_256_1", C1)
const("PI_256_2", C2)
const("PI_256_3", C3)
const("PI_256_4", C4)
# The first pass's reduction up to 2^23: k < 2^30, so three parts of 23 bits
# keep k times each exact.
W1 = trunc_bits(p256, 23)
W2 = trunc_bits(p256 - mpf(W1), 23)
W3 = trunc_bits(p256 - mpf(W1) - mpf(W2), 23)
W4 = d(p256 - mpf(W1) - mpf(W2) - mpf(W3))
const("PI_256_W1", W1)
const("PI_256_W2", W2)
const("PI_256_W3", W3)
const("PI_256_W4", W4)
# The same below 2^10: k < 2^17, two parts of 36 bits.
N1 = trunc_bits(p256, 36)
N2 = trunc_bits(p256 - mpf(N1), 36)
N3 = d(p256 - mpf(N1) - mpf(N2))
const("PI_256_N1", N1)
const("PI_256_N2", N2)
const("PI_256_N3", N3)
a, b = dd(p256)
const("PI_256_HI", a)
const("PI_256_LO", b)
const("INV_PI_256", d(256 / pi))
a, b = dd(pi / 2)
const("PI_2_HI", a)
const("PI_2_LO", b)
a, b = dd(pi)
const("PI_HI", a)
const("PI_LO", b)

# asin(t) = t + t w R(w), w = t^2 in [0, 1/4]: R fitted by Chebyshev
# interpolation; its first five coefficients are kept as pairs.
def R(wv):
    s = sqrt(wv)
    return (asin(s) - s) / (wv * s)


mp.prec = 300
DEG = 16
coeffs, err = chebyfit(R, [mpf(0), mpf(1) / 4], DEG + 1, error=True)
coeffs = coeffs[::-1]
h("// R(w) fitted on [0, 1/4] with degree %d, max error %s" % (DEG, mp.nstr(err, 3)))
for k, c in enumerate(coeffs):
    if k < 5:
        a, b = dd(c)
        const("ASIN_C%d_HI" % k, a)
        const("ASIN_C%d_LO" % k, b)
    else:
        const("ASIN_C%d" % k, d(c))
head = ["// Constants of the portable elementary functions, written by",
        "// src/math/gen/tables.py. Do not edit by hand.",
        "#ifndef EXT_TUQ_MATH_CONSTANTS_HPP", "#define EXT_TUQ_MATH_CONSTANTS_HPP", "",
        "namespace ext_tuq::math::detail {", ""]
tail = ["", "}  // namespace ext_tuq::math::detail", "", "#endif"]
open(sys.argv[1] + "/constants.hpp", "w").write("\n".join(head + hdr + tail) + "\n")
