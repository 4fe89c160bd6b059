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

# log's first pass (log_fast.hpp): z in [0x1.6p-1, 0x1.6p0) cut into 512
# intervals by the top 9 bits of x's significand after the offset. invc is a
# multiple of 2^-10 for z >= 1 and of 2^-9 for z < 1 (so z invc is a multiple
# of 2^-62, and with |z invc - 1| < 2^-9 the reduced argument is exact in a
# double and in a 64-bit integer); ic = invc 2^11 or invc 2^10 (even), the
# integer with z invc = M ic 2^-63 for z's 53-bit integer significand M. The two
# intervals around 1 have invc = 1. logc_hi = -log(invc) rounded to a
# multiple of 2^-42 (so k LN2_HI + logc_hi is exact for |k| < 2^11), logc_lo
# the rest.
LFB = 9
NF = 1 << LFB
unit = ((0x3FF0000000000000 - OFF) >> (52 - LFB)) % NF
w("const LogFastEntry LOG_FAST_TABLE[%d] = {" % NF)
rmax_all = mpf(0)
for i in range(NF):
    first = mpf(asd(OFF + (i << (52 - LFB))))
    last = mpf(asd(OFF + ((i + 1) << (52 - LFB)) - 1))
    q = mpf(2) ** (-(LFB + 1) if first >= 1 else -LFB)
    if i in (unit - 1, unit):
        invc = mpf(1)
    else:
        near = floor(2 / (first + last) / q)
        cands = [(near + dlt) * q for dlt in (-1, 0, 1, 2)]
        invc = min(cands, key=lambda v: max(abs(first * v - 1), abs(last * v - 1)))
    rmax = max(abs(first * invc - 1), abs(last * invc - 1))
    assert rmax < mpf(2) ** -LFB
    rmax_all = max(rmax_all, rmax)
    ic = 2 * int(invc / q)
    assert ic * q == 2 * invc and ic <= 2 ** (LFB + 2)
    lc = -log(invc)
    lch = floor(ldexp(lc, 42) + mpf(0.5)) / mpf(2) ** 42
    # For k = 0 outside the two intervals around 1: |logc_hi| >= |r|, the
    # order fast_two_sum needs.
    assert i in (unit - 1, unit) or abs(lch) >= rmax
    w("    {%s, %s, %s, %d}," % (hx(float(invc)), hx(float(lch)), hx(float(lc - lch)), ic))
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


# acos: for u in [-1/2, 1/2] and the nearest u_j = j/128 (j = -64 .. 64,
# entry j + 64), d = u - u_j with |d| <= 2^-8, and for 1/2 < |u| <= 3/4
# and the nearest u_j = j/256 (j = 128 .. 192, entry j + 1; j = -128 ..
# -192, entry 66 - j), |d| <= 2^-9, and for 3/4 < |u| <= 7/8 and the
# nearest u_j = j/512 (j = 384 .. 448, entry j - 125; j = -384 .. -448,
# entry -60 - j), |d| <= 2^-10, and for 7/8 < |u| <= 15/16 and the
# nearest u_j = j/1024 (j = 896 .. 960, entry j - 507; j = -896 .. -960,
# entry -442 - j), |d| <= 2^-11,
#   acos(u) = T_j - B_j d - d Q_j(d),   asin(u) = (pi/2 - T_j) + B_j d + d Q_j(d)
# with T_j = acos(u_j) as a pair, B_j = asin'(u_j) rounded to so few bits
# that B_j d is exact for every u of the interval (d is a multiple of the
# ulp of the interval's smallest |u|), and Q_j of degree 6 fitted by
# Chebyshev interpolation to (asin(u_j + d) - asin(u_j))/d - B_j on the
# interval; for j = 0 Q is asin's Taylor series d^2/6 + 3 d^4/40 +
# 5 d^6/112 (B = 1, T = pi/2), so that asin(u) - u keeps its relative
# accuracy as u goes to 0. The asin form and the square root's term are
# used on [0, 1/2] only. The script checks the exactness and bounds the
# error of each form (acos.cpp gives the derivation) below the margins of
# acos.cpp's first pass, 2^-64 for the acos form and 2^-62 for the asin form.
ACOS_DEG = 7
ACOS_MARGIN = {"acos": mpf(2) ** -64, "asin": mpf(2) ** -62}
with mp.workprec(256):
    from mpmath import acos as m_acos
    U = mpf(2) ** -53
    worst = {"acos": mpf(0), "asin": mpf(0)}

    def acos_entry(uj, hw, lo_d, hi_d, root):
        # root: the interval serves the square root's t as well (asin form,
        # the tl k term).
        if uj == 0:
            B = 1.0
            cs = [0.0, 0.0, d(mpf(1) / 6), 0.0, d(mpf(3) / 40), 0.0, d(mpf(5) / 112)]
        else:
            small = min(abs(uj + lo_d), abs(uj + hi_d))
            # small lies in [2^eb, 2^(eb+1)): d is a multiple of 2^(eb-52)
            # with |d| <= hw = 2^k 2^(eb-52).
            eb = int(frexp(small)[1]) - 1
            k = int(frexp(hw)[1]) - 1 + 52 - eb
            B = round_bits(1 / sqrt(1 - uj * uj), 53 - k)
            m, e = frexp(mpf(B))
            assert ldexp(m, 53 - k) == floor(ldexp(m, 53 - k))  # B has 53 - k bits
            Bm = mpf(B)
            dq = 1 / sqrt(1 - uj * uj) - Bm

            def Q(t):
                if abs(t) < mpf(2) ** -100:
                    return dq
                return (asin(uj + t) - asin(uj)) / t - Bm
            cf = chebyfit(Q, [-hw, hw], ACOS_DEG)
            cs = [d(c) for c in cf[::-1]]
        th, tl = dd(m_acos(uj))
        if uj == 0:
            th, tl = dd(pi / 2)
        # The polynomial's error against asin, on a fine grid of the used
        # part of the interval, and the derivative term k = B + c1 + 2 c2 d.
        n = 600
        ea = mpf(0)
        ek = mpf(0)
        for i in range(n + 1):
            t = lo_d + (hi_d - lo_d) * i / n
            poly = mpf(0)
            for c in cs[::-1]:
                poly = mpf(c) + t * poly
            true = asin(uj + t) - asin(uj) - mpf(B) * t
            ea = max(ea, abs(true - t * poly))
            der = 1 / sqrt(1 - (uj + t) ** 2)
            ek = max(ek, abs(der - (mpf(B) + (mpf(cs[0]) + 2 * mpf(cs[1]) * t))) / der)
        ea *= mpf(9) / 8  # between the grid's points
        # The rounding errors of d Q(d) as acos_fast.hpp evaluates it (in
        # D = d/hw/2 with the coefficients scaled by powers of two, which
        # changes no rounding), Estrin's scheme:
        #   Q = (c1 + d c2) + d2 (c3 + d c4) + d4 ((c5 + d c6) + d2 c7),
        # d2 = d d, d4 = d2 d2; each node bounded in size (M) and error (E):
        # a product M = Ma Mb (1 + u), E = Ea Mb + Ma Eb + Ea Eb + u Ma Mb,
        # a sum M = (Ma + Mb)(1 + u), E = Ea + Eb + u (Ma + Mb).
        def mul(a, b):
            return (a[0] * b[0] * (1 + U), a[1] * b[0] + a[0] * b[1] + a[1] * b[1] + U * a[0] * b[0])

        def add(a, b):
            return ((a[0] + b[0]) * (1 + U), a[1] + b[1] + U * (a[0] + b[0]))
        dn = (hw, mpf(0))
        cn = [(abs(mpf(c)), mpf(0)) for c in cs]
        d2 = mul(dn, dn)
        d4 = mul(d2, d2)
        pair = lambda i: add(cn[i], mul(dn, cn[i + 1]))
        qn = add(add(pair(0), mul(d2, pair(2))), mul(d4, add(pair(4), mul(d2, cn[6]))))
        ML, EL = mul(dn, qn)
        # lo = (e + T_lo) + -(L + tl k) (acos form) or (e + S_lo) + (L + tl k)
        # (asin form): |e| <= 2^-53 |hi| <= 2^-51, |T_lo| <= 2^-52; the tl k
        # term is below 2^-53 |t| 2 (its rounding and the error ek of k
        # as asin'); the pairs T, pi/2 and the sum's last roundings.
        tk = U * (ek + 4 * U) * mpf(2) * (abs(uj) + hw) if root else mpf(0)
        rnd = U * (ML + mpf(2) ** -51 + mpf(2) ** -52 + U * 4) + U * (mpf(2) ** -51 + mpf(2) ** -52)
        tot = ea + EL + rnd + tk + mpf(2) ** -104
        ua, ub = uj + lo_d, uj + hi_d
        rel_acos = tot / m_acos(max(ua, ub))
        worst["acos"] = max(worst["acos"], rel_acos)
        if root and uj >= 0:
            if uj == 0:
                # relative to asin(u) >= u: every term scales with u^3 or
                # better except the roundings of the sum, which scale with
                # u's ulp.
                rel_asin = (ea + EL) / hw + U * U * 8 + U * (ek + 4 * U) * 2
            else:
                rel_asin = tot / asin(ua)
            worst["asin"] = max(worst["asin"], rel_asin)
        # B and c_i stored times 2^-s and 2^-s i, for D = d/hw/2 = 2^s d.
        sh = -int(frexp(hw)[1])
        sc = [float(ldexp(mpf(c), -sh * (i + 1))) for i, c in enumerate(cs)]
        return "    {%s, %s, %s, {%s}}," % (hx(th), hx(tl), hx(float(ldexp(mpf(B), -sh))), ", ".join(hx(c) for c in sc))

    rows = []
    h1 = mpf(2) ** -8
    for j in range(-64, 65):
        rows.append(acos_entry(mpf(j) / 128, h1, -h1 if j > -64 else mpf(0), h1 if j < 64 else mpf(0), True))
    h2 = mpf(2) ** -9
    for j in list(range(128, 193)) + list(range(-128, -193, -1)):
        lo_d = -h2 if j not in (128, -192) else mpf(0)
        hi_d = h2 if j not in (192, -128) else mpf(0)
        rows.append(acos_entry(mpf(j) / 256, h2, lo_d, hi_d, False))
    h3 = mpf(2) ** -10
    for j in list(range(384, 449)) + list(range(-384, -449, -1)):
        lo_d = -h3 if j not in (384, -448) else mpf(0)
        hi_d = h3 if j not in (448, -384) else mpf(0)
        rows.append(acos_entry(mpf(j) / 512, h3, lo_d, hi_d, False))
    h4 = mpf(2) ** -11
    for j in list(range(896, 961)) + list(range(-896, -961, -1)):
        lo_d = -h4 if j not in (896, -960) else mpf(0)
        hi_d = h4 if j not in (960, -896) else mpf(0)
        rows.append(acos_entry(mpf(j) / 1024, h4, lo_d, hi_d, False))
    for key in worst:
        h_ = float(log(worst[key], 2))
        assert worst[key] < ACOS_MARGIN[key], (key, h_)
    w("// acos(u) on u_j +- 2^-8, u_j = j/128, j = -64 .. 64 (entry j + 64), and on")
    w("// u_j +- 2^-9, u_j = j/256, j = 128 .. 192 (entry j + 1), -128 .. -192 (entry 66 - j),")
    w("// on u_j +- 2^-10, u_j = j/512, j = 384 .. 448 (entry j - 125), -384 .. -448")
    w("// (entry -60 - j), and on u_j +- 2^-11, u_j = j/1024, j = 896 .. 960 (entry")
    w("// j - 507), -896 .. -960 (entry -442 - j):")
    w("// relative error bound of the first pass 2^%.2f (acos form), 2^%.2f (asin form)" %
      (float(log(worst["acos"], 2)), float(log(worst["asin"], 2))))
    w("const AcosEntry ACOS_TABLE[%d] = {" % len(rows))
    for r in rows:
        w(r)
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
# log's first pass: log1p(r) = r + r^2 Q(r) on |r| <= 2^-9, Q of degree 4
# fitted by Chebyshev interpolation (its first coefficient is -1/2); the
# error of Q with its coefficients rounded, against (log1p(r) - r)/r^2, is
# checked below 2^-51.5 on a grid of the interval.
def G(rv):
    if rv == 0:
        return mpf(-1) / 2
    return (mp.log1p(rv) - rv) / (rv * rv)


mp.prec = 300
RQ = mpf(2) ** -9
qc = [d(v) for v in chebyfit(G, [-RQ, RQ], 5)][::-1]


def Qd(rv):
    s = mpf(0)
    for v in qc[::-1]:
        s = s * rv + mpf(v)
    return s


qerr = max(abs(Qd(RQ * t / 2000) - G(RQ * t / 2000)) for t in range(-2000, 2001))
assert qerr < mpf(2) ** -51.5 and qc[0] == -0.5
h("// log1p(r) = r + r^2 Q(r) on |r| <= 2^-9: error of Q below 2^%s" % mp.nstr(mp.log(qerr, 2), 4))
for k, c in enumerate(qc):
    const("LOG_Q%d" % (k + 2), c)
mp.prec = 2000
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
