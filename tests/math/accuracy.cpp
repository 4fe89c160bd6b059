// Accuracy of the portable elementary functions against MPFR.
//
//   ext_tuq_math_accuracy [--samples N] [--seed S] [--only NAME] [--system]
//                         [--cases FILE]
//   ext_tuq_math_accuracy --eval FILE
//   ext_tuq_math_accuracy --hard FILE [--within BITS]
//
// Per function: N seeded arguments (default 10^6) spread over the ranges the
// exports reach, over the whole exponent range and over the regions where
// a fault would show (subnormal results, negative bases with huge odd
// exponents, exact squares and midpoints, subnormal fmod operands,
// Payne-Hanek arguments of every exponent), the constructed hard cases,
// the cases of FILE (lines "FUNCTION X" or "pow X Y", hexadecimal doubles,
// '#' comments), then the Annex F special values bit for bit together with
// the floating-point exception flags Annex F gives them. For each argument
// the exact value is computed by MPFR at 200 bits; the error is measured in
// units in the last place of the exact value (subnormal ulp 2^-1074) and
// the result counts as correctly rounded when it equals the exact value
// rounded to nearest even. Prints one row per function; exits 1 when any
// result is not correctly rounded (fmod: not exact), or a special value or
// its flags differ. Where the processor runs both builds of the functions
// (exact products by Dekker's split and by FMA, math/variants.hpp), every
// argument's result is also computed by each and must be the same bits in
// both (NaNs included); the row's last column counts those that are not.
// --system measures the C library's functions instead, for comparison (and
// never fails).
//
// --eval FILE: for each line of FILE, the portable function's result as a
// hexadecimal double, one per line (so that any outside table of arguments
// can be checked). --hard FILE: the lines of FILE whose exact value lies
// within 2^-BITS ulp of a midpoint between two doubles (default 40), the
// search for hard cases.
#include <mpfr.h>

#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "math/portable.hpp"
#include "math/variants.hpp"

namespace pm = ext_tuq::math::portable;
namespace em = ext_tuq::math;

namespace {

// SplitMix64: the whole state is one 64-bit word, so any seed works, zero included, and an equal
// seed replays the same arguments. main makes a fresh generator for each function, so the draws
// for one function don't depend on which others ran before it.
struct Rng {
    std::uint64_t s;
    // The state advances by an odd constant and so passes through all 2^64 values before it
    // repeats; the shifts and odd multiplications only scramble the returned copy, not the state.
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, which a double holds exactly, so the result is a multiple of 2^-53
    // from 0 up to 1 - 2^-53 and never 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Uniform over the bit patterns of the finite positive doubles.
    double any_positive() {
        // With the sign bit cleared, patterns from 0x7ff0000000000000 up are infinity or NaN.
        // These and zero are drawn again, which happens about once in 2048 draws.
        for (;;) {
            const std::uint64_t b = next() & 0x7fffffffffffffffull;
            if (b < 0x7ff0000000000000ull && b != 0) return from(b);
        }
    }
    // The sign comes from a second draw, so it is independent of the magnitude. The result is
    // never zero, which the fmod draws rely on for their divisor.
    double any_finite() {
        const double v = any_positive();
        return (next() & 1) ? -v : v;
    }
    // Copying the bytes reinterprets the pattern without breaking the aliasing rules, as a pointer
    // cast would.
    static double from(std::uint64_t b) {
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
};

// Comparing bits instead of values tells -0.0 from 0.0, which == treats as equal.
std::uint64_t to_bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Running totals for one function. The worst pair is the first that reached the maximum error and
// stays (0, 0) while every error is zero. The misrounded list takes only cases whose exact value
// rounds to a finite double; a wrong NaN or infinity shows up as an infinite max_ulp instead.
struct Stats {
    std::uint64_t n = 0, correct = 0;
    double max_ulp = 0;
    double worst_x = 0, worst_y = 0;
    std::vector<std::pair<double, double>> misrounded;  // the first few
};

using Exact = std::function<void(mpfr_t, double, double)>;

// Error of got against the exact value of f(x, y), in ulp of the exact value.
struct Checker {
    // Allocated once and reused for each argument. The 200-bit precision of exact is what sets the
    // working precision of the e_ functions, since MPFR rounds to the precision of the
    // destination.
    mpfr_t exact, diff, ulp;
    Checker() {
        // MPFR's variadic init and clear calls find the end of their list by a null pointer, which
        // has to be passed as an mpfr_ptr.
        mpfr_inits2(200, exact, diff, ulp, static_cast<mpfr_ptr>(nullptr));
    }
    ~Checker() { mpfr_clears(exact, diff, ulp, static_cast<mpfr_ptr>(nullptr)); }

    // Judges one result in two ways: by bits against the correctly rounded value, for the share of
    // correct results, and by distance from the 200-bit value, for the largest error. The caller
    // computes got, so the same code measures either library.
    void add(Stats &st, const Exact &f, double x, double y, double got) {
        f(exact, x, y);
        // Rounds straight from 200 bits to the double format, subnormals and overflow included: an
        // exact value of 2^1024 becomes infinity here and is then handled by the first branch.
        const double rounded = mpfr_get_d(exact, MPFR_RNDN);
        ++st.n;
        double err;
        if (std::isnan(rounded) || std::isinf(rounded)) {
            // There is no distance in ulp to an infinity or a NaN, so the answer is all or
            // nothing: an infinity must match in sign, while a NaN may carry any payload.
            const bool same = to_bits(rounded) == to_bits(got) ||
                              (std::isnan(rounded) && std::isnan(got));
            err = same ? 0.0 : kInf;
            if (same) ++st.correct;
        } else {
            // A zero of the wrong sign fails this test and counts as misrounded, although its
            // distance below comes out as 0 ulp.
            if (to_bits(got) == to_bits(rounded)) {
                ++st.correct;
            } else if (st.misrounded.size() < 4) {
                st.misrounded.emplace_back(x, y);
            }
            // A finite value was due, so a NaN or infinity gets an infinite error and fails the 1
            // ulp limit whatever the other results are.
            if (std::isnan(got) || std::isinf(got)) {
                err = kInf;
            } else {
                // ulp of the exact value: 2^(e - 53) for |v| in [2^(e-1), 2^e).
                long e = 0;
                if (mpfr_zero_p(exact)) {
                    e = -1073;
                } else {
                    e = mpfr_get_exp(exact);
                    // Below the normal range the spacing of doubles stops shrinking. An exact
                    // value of 2^-1060 has exponent -1059; raised to -1021 it gives the ulp
                    // 2^(-1021 - 53) = 2^-1074. For 1.5 the exponent is 1 and the ulp 2^-52.
                    if (e < -1021) e = -1021;
                }
                mpfr_set_ui_2exp(ulp, 1, e - 53, MPFR_RNDN);
                // The difference is taken in MPFR because in double arithmetic the part of the
                // exact value beyond 53 bits would be lost. A correctly rounded result thus shows
                // up to 0.5 ulp, not 0.
                mpfr_sub_d(diff, exact, got, MPFR_RNDN);
                mpfr_abs(diff, diff, MPFR_RNDN);
                mpfr_div(diff, diff, ulp, MPFR_RNDN);
                err = mpfr_get_d(diff, MPFR_RNDN);
            }
        }
        // A NaN error compares false with everything, so it needs its own test to be recorded, and
        // it is stored as infinity to keep later comparisons meaningful.
        if (err > st.max_ulp || std::isnan(err)) {
            st.max_ulp = std::isnan(err) ? kInf : err;
            st.worst_x = x;
            st.worst_y = y;
        }
    }
};

// The argument fits into the 200 bits of r without rounding, so r can serve as input and output,
// and the logarithm is the only rounded step. The unused second parameter gives the one-argument
// functions the common Exact signature.
void e_log(mpfr_t r, double x, double) {
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_log(r, r, MPFR_RNDN);
}
void e_sin(mpfr_t r, double x, double) {
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_sin(r, r, MPFR_RNDN);
}
void e_cos(mpfr_t r, double x, double) {
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_cos(r, r, MPFR_RNDN);
}
void e_tan(mpfr_t r, double x, double) {
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_tan(r, r, MPFR_RNDN);
}
void e_acos(mpfr_t r, double x, double) {
    mpfr_set_d(r, x, MPFR_RNDN);
    mpfr_acos(r, r, MPFR_RNDN);
}
// Two inputs need variables of their own; 53 bits hold any double exactly, so the only rounding is
// that of the power into r.
void e_pow(mpfr_t r, double x, double y) {
    mpfr_t a, b;
    mpfr_init2(a, 53);
    mpfr_init2(b, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_pow(r, a, b, MPFR_RNDN);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
}
// The remainder of two doubles is itself a double, so the exact value loses nothing when rounded.
// That is why main can demand an error of 0 for fmod.
void e_fmod(mpfr_t r, double x, double y) {
    mpfr_t a, b;
    mpfr_init2(a, 53);
    mpfr_init2(b, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    mpfr_set_d(b, y, MPFR_RNDN);
    mpfr_fmod(r, a, b, MPFR_RNDN);
    mpfr_clears(a, b, static_cast<mpfr_ptr>(nullptr));
}

// One row of the test. Each callable takes a pair so that one loop in main serves functions of one
// and of two arguments; the one-argument functions ignore y and their draws leave it untouched.
struct Function {
    const char *name;
    std::function<double(double, double)> f;
    Exact exact;
    // Draws one argument pair; regime chosen by the caller's counter.
    std::function<void(Rng &, std::uint64_t, double &, double &)> draw;
    // Fixed pairs run after the random ones, whatever the sample count.
    std::vector<std::pair<double, double>> hard;
};

// The double nearest k pi/2 (k up to 2^24, from MPFR), moved by up to four
// ulp: where the reduction cancels most.
double near_multiple_of_half_pi(Rng &g) {
    static mpfr_t v;
    static bool ready = false;
    if (!ready) {
        mpfr_init2(v, 300);
        ready = true;
    }
    const unsigned long k = 1 + g.next() % 16777216;
    mpfr_const_pi(v, MPFR_RNDN);
    mpfr_mul_ui(v, v, k, MPFR_RNDN);
    mpfr_div_2ui(v, v, 1, MPFR_RNDN);
    double x = mpfr_get_d(v, MPFR_RNDN);
    const int steps = static_cast<int>(g.next() % 9) - 4;
    for (int s = 0; s < steps; ++s) x = std::nextafter(x, kInf);
    for (int s = 0; s > steps; --s) x = std::nextafter(x, -kInf);
    return (g.next() & 1) ? -x : x;
}

double trig_arg(Rng &g, std::uint64_t i) {
    switch (i % 6) {
        case 5: {  // Payne-Hanek, every exponent from 2^13 up
            const double x = std::ldexp(g.range(1, 2), 13 + static_cast<int>(g.next() % 1011));
            return (g.next() & 1) ? -x : x;
        }
        case 0: return g.range(-20, 20);                    // the exports' angles
        case 1: return g.range(-1.5707963267948966, 1.5707963267948966);  // latitudes
        case 2: return g.any_finite();                       // every exponent
        case 3: return near_multiple_of_half_pi(g);
        default: return std::ldexp(g.range(-1, 1), static_cast<int>(g.next() % 60) - 30);
    }
}

// Read by the f_ wrappers at each call, so main has to set it before the first sample. The special
// values don't go through the wrappers.
bool g_system = false;

double f_log(double x) { return g_system ? std::log(x) : pm::log(x); }
double f_pow(double x, double y) { return g_system ? std::pow(x, y) : pm::pow(x, y); }
double f_sin(double x) { return g_system ? std::sin(x) : pm::sin(x); }
double f_cos(double x) { return g_system ? std::cos(x) : pm::cos(x); }
double f_tan(double x) { return g_system ? std::tan(x) : pm::tan(x); }
double f_acos(double x) { return g_system ? std::acos(x) : pm::acos(x); }
double f_fmod(double x, double y) { return g_system ? std::fmod(x, y) : pm::fmod(x, y); }

std::vector<Function> functions() {
    std::vector<Function> fs;
    fs.push_back({"log", [](double x, double) { return f_log(x); }, e_log,
                  [](Rng &g, std::uint64_t i, double &x, double &) {
                      switch (i % 5) {
                          case 4: x = Rng::from(1 + (g.next() >> 12)); break;  // subnormal
                          case 0: x = g.any_positive(); break;
                          case 1: x = g.range(0.5, 2.0); break;  // ratios of diameters
                          case 2: x = 1.0 + std::ldexp(g.range(-1, 1), -static_cast<int>(g.next() % 52)); break;
                          default: x = std::exp(g.range(-20, 20)); break;
                      }
                  },
                  {{0x1.fffffffffffffp-1, 0}, {0x1.0000000000001p0, 0}, {0x1p-1074, 0},
                   {0x1.fffffffffffffp1023, 0}, {2.0, 0}, {0x1.6p-1, 0}, {0x1.6p0, 0}}});
    fs.push_back({"pow", [](double x, double y) { return f_pow(x, y); }, e_pow,
                  [](Rng &g, std::uint64_t i, double &x, double &y) {
                      switch (i % 9) {
                          case 8: {  // bases next to 1, large exponents: |y log x| up to 700
                              x = 1.0 + std::ldexp(g.range(-1, 1), -static_cast<int>(g.next() % 45));
                              const double l = std::log(x);
                              y = l == 0 ? 3.0 : g.range(-700, 700) / l;
                              break;
                          }
                          case 5: {  // subnormal results and those next to 2^-1022
                              do x = g.any_positive(); while (x == 1.0);
                              y = g.range(-745.2, -706.0) / std::log(x);
                              break;
                          }
                          case 6: {  // negative bases next to -1, integer exponents of 2^52 and more
                              const double k = static_cast<double>(1 + g.next() % 8);
                              x = (g.next() & 1) ? -(1.0 + k * 0x1p-52) : -(1.0 - k * 0x1p-53);
                              y = static_cast<double>((std::uint64_t{1} << 52) | (g.next() >> 12));
                              if (g.next() & 1) y *= 2.0;  // even from 2^53 on
                              if (g.next() & 1) y = -y;
                              break;
                          }
                          case 7: {  // exact powers and midpoints: m^2, m^3, (m^2)^1.5
                              const int kind = static_cast<int>(g.next() % 3);
                              const int nbits = kind == 0 ? 27 : 18;
                              const double m = static_cast<double>((g.next() >> (64 - nbits)) | 1);
                              x = std::ldexp(kind == 2 ? m * m : m, static_cast<int>(g.next() % 81) - 40 - nbits);
                              y = kind == 0 ? 2.0 : kind == 1 ? 3.0 : 1.5;
                              if (kind != 2 && (g.next() & 1)) x = -x;
                              break;
                          }
                          case 0:  // radiator: ratio of temperature differences, exponent
                              x = g.range(0.0, 4.0);
                              y = g.range(0.9, 2.0);
                              break;
                          case 1:  // the pipe factors' small integer powers
                              x = g.range(0.001, 10.0);
                              y = static_cast<double>(2 + g.next() % 3);
                              break;
                          case 2: {  // every exponent range of x and of the result
                              x = g.any_positive();
                              const double l = std::log(x);
                              y = l == 0 ? 1.0 : g.range(-760, 760) / l;
                              break;
                          }
                          case 3:  // negative bases, integer exponents
                              x = -g.range(0.1, 10.0);
                              y = std::floor(g.range(-40, 40));
                              break;
                          default:  // moderate both ways
                              x = g.range(0, 100);
                              y = g.range(-20, 20);
                              break;
                      }
                  },
                  {{262145.0, 3.0}, {3.0, 20.0}, {0.5, 1074.0}, {0.5, 1075.0}, {2.0, 1023.0},
                   {2.0, 1024.0}, {2.0, -1074.0}, {2.0, -1075.0}, {4.0, 1.5}, {1.0000000000000002, 4503599627370496.0},
                   {0.9999999999999999, -4503599627370496.0}, {10.0, 308.0}, {10.0, -323.0},
                   // a subnormal result rounded in exp's subnormal branch; 3^34 and
                   // 243 2^-1075, midpoints; a huge odd power of a negative base
                   {0x1.f9a29ca0aed72p+0, -0x1.04325c4e3e338p+10}, {3.0, 34.0},
                   {0x1.8p-214, 5.0}, {0x1p-215, 5.0}, {-0x1.0000000000001p0, 0x1.0000000000001p52}}});
    fs.push_back({"sin", [](double x, double) { return f_sin(x); }, e_sin,
                  [](Rng &g, std::uint64_t i, double &x, double &) { x = trig_arg(g, i); },
                  {{0x1.6ac5b262ca1ffp+849, 0}, {-0x1.6ac5b262ca1ffp+849, 0}, {3.141592653589793, 0},
                   {6.283185307179586, 0}, {1e22, 0}, {0x1.fffffffffffffp1023, 0}, {0x1p-26, 0}}});
    fs.push_back({"cos", [](double x, double) { return f_cos(x); }, e_cos,
                  [](Rng &g, std::uint64_t i, double &x, double &) { x = trig_arg(g, i); },
                  {{1.5707963267948966, 0}, {4.71238898038469, 0}, {1e22, 0},
                   {0x1.fffffffffffffp1023, 0}, {0x1p-27, 0}, {0x1.6ac5b262ca1ffp+849, 0}}});
    fs.push_back({"tan", [](double x, double) { return f_tan(x); }, e_tan,
                  [](Rng &g, std::uint64_t i, double &x, double &) { x = trig_arg(g, i); },
                  {{1.5707963267948966, 0}, {-1.5707963267948966, 0}, {0.7853981633974483, 0},
                   {1e22, 0}, {0x1.6ac5b262ca1ffp+849, 0}, {0x1p-27, 0},
                   // exact values within 3e-7 ulp of a midpoint
                   {-0x1.38f9eced9c648p+2, 0}, {0x1.f0bba05b33a68p+2, 0}, {0x1.8d5fae76a12fcp+0, 0}}});
    fs.push_back({"acos", [](double x, double) { return f_acos(x); }, e_acos,
                  [](Rng &g, std::uint64_t i, double &x, double &) {
                      switch (i % 4) {
                          case 0: x = g.range(-1, 1); break;
                          case 1: x = 1.0 - std::ldexp(g.unit(), -static_cast<int>(g.next() % 53)); break;
                          case 2: x = -1.0 + std::ldexp(g.unit(), -static_cast<int>(g.next() % 53)); break;
                          default: x = std::ldexp(g.range(-1, 1), -static_cast<int>(g.next() % 1074)); break;
                      }
                  },
                  {{0.5, 0}, {-0.5, 0}, {0x1.0000000000001p-1, 0}, {0x1.fffffffffffffp-2, 0},
                   {0x1.fffffffffffffp-1, 0}, {-0x1.fffffffffffffp-1, 0}, {0x1p-1074, 0},
                   {0x1.6347168b31aa4p-1, 0}, {0.75, 0}, {-0.75, 0}, {0x1.8000000000001p-1, 0},
                   {-0x1.8000000000001p-1, 0}, {0.875, 0}, {-0.875, 0}, {0x1.c000000000001p-1, 0},
                   {-0x1.c000000000001p-1, 0}, {0x1.bffffffffffffp-1, 0}, {0.9375, 0}, {-0.9375, 0},
                   {0x1.e000000000001p-1, 0}, {-0x1.e000000000001p-1, 0}, {0x1.dffffffffffffp-1, 0},
                   {-0x1.dffffffffffffp-1, 0}}});
    fs.push_back({"fmod", [](double x, double y) { return f_fmod(x, y); }, e_fmod,
                  [](Rng &g, std::uint64_t i, double &x, double &y) {
                      switch (i % 5) {
                          case 3:  // both subnormal
                              x = Rng::from(1 + (g.next() >> 12));
                              y = Rng::from(1 + (g.next() >> 12));
                              if (g.next() & 1) x = -x;
                              break;
                          case 4:  // a subnormal divisor
                              x = g.any_finite();
                              y = Rng::from(1 + (g.next() >> 12));
                              break;
                          case 0: x = g.range(-1e5, 1e5); y = 24; break;  // hours of the year
                          case 1: x = g.any_finite(); y = g.any_finite(); break;
                          default: x = g.any_finite(); y = std::ldexp(g.range(0.5, 1), static_cast<int>(g.next() % 100)); break;
                      }
                  },
                  {{0x1.fffffffffffffp1023, 0x1p-1074}, {-0x1p-1022, 0x1p-1074}, {5e-324, 1e-323}, {-24.0, 24}}});
    return fs;
}

// Annex F values that must come out bit for bit (NaN: any NaN), with the
// exception flags among invalid, divide-by-zero, overflow and underflow that
// Annex F gives them (ANY where it leaves them open, as for the underflow
// flag of a result next to the subnormal range).
constexpr int kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
constexpr int ANY = -1;
constexpr int INV = FE_INVALID, DIV = FE_DIVBYZERO, OVF = FE_OVERFLOW, UNF = FE_UNDERFLOW;

struct Special {
    const char *name;
    double x, y, want;
    int flags;
};

bool same(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return to_bits(a) == to_bits(b);
}

double call(const std::string &n, double x, double y) {
    if (n == "log") return pm::log(x);
    if (n == "pow") return pm::pow(x, y);
    if (n == "sin") return pm::sin(x);
    if (n == "cos") return pm::cos(x);
    if (n == "tan") return pm::tan(x);
    if (n == "acos") return pm::acos(x);
    return pm::fmod(x, y);
}

// Arguments where an exact product's error term underflows or Dekker's split
// overflows (math/dd.hpp says why the functions' results cannot differ
// there): pow with tiny y (and exp's reduced argument), pow with |y| up to
// the largest doubles, acos of tiny x, at and around the exponents where the
// error terms start to underflow. Checked like the sample, and the two
// builds compared on each.
std::vector<std::pair<double, double>> product_edges(const std::string &n) {
    std::vector<std::pair<double, double>> v;
    const int tiny[] = {-1074, -1073, -1060, -1030, -1000, -971, -970, -969, -900,
                        -700, -600, -538, -537, -486, -485, -484, -400, -324, -323, -300};
    if (n == "pow") {
        const double bases[] = {0.5, 3.0, 7.25, 0x1.0000000000001p0, 0x1.fffffffffffffp-1,
                                0x1p-1074, 0x1.fffffffffffffp1023, 1e-300, 1e300};
        for (double x : bases) {
            for (int e : tiny) {
                for (double m : {1.0, 1.6180339887498949, -1.0, -1.3333333333333333}) {
                    v.emplace_back(x, std::ldexp(m, e));
                }
            }
            for (int e : {52, 60, 62, 63, 64, 100, 500, 994, 995, 996, 1000, 1023}) {
                for (double m : {1.0, 1.75, -1.0, -1.25}) v.emplace_back(x, std::ldexp(m, e));
            }
        }
    } else if (n == "acos") {
        for (int e : tiny) {
            for (double m : {1.0, 1.6180339887498949, -1.0, -1.3333333333333333}) {
                v.emplace_back(std::ldexp(m, e), 0.0);
            }
        }
    }
    return v;
}

// Both builds of the exact product, where this processor runs both.
struct Builds {
    const em::Functions *split = em::functions_with(em::Product::Split);
    const em::Functions *fused = em::functions_with(em::Product::Fused);
    bool both() const { return split != nullptr && fused != nullptr; }
};

double call_build(const em::Functions &b, const std::string &n, double x, double y) {
    if (n == "log") return b.log(x);
    if (n == "pow") return b.pow(x, y);
    if (n == "sin") return b.sin(x);
    if (n == "cos") return b.cos(x);
    if (n == "tan") return b.tan(x);
    if (n == "acos") return b.acos(x);
    return b.fmod(x, y);
}

// Whether the two builds give f(x, y) the same bits (true where only one runs).
bool builds_agree(const Builds &b, const std::string &n, double x, double y) {
    if (!b.both()) return true;
    const double s = call_build(*b.split, n, x, y), f = call_build(*b.fused, n, x, y);
    return std::memcmp(&s, &f, sizeof s) == 0;
}

int check_specials(const std::string &only) {
    const double pi = 3.141592653589793;
    const Special table[] = {
        {"log", 0.0, 0, -kInf, DIV}, {"log", -0.0, 0, -kInf, DIV}, {"log", -1.0, 0, kNaN, INV},
        {"log", -kInf, 0, kNaN, INV}, {"log", kInf, 0, kInf, 0}, {"log", kNaN, 0, kNaN, 0},
        {"log", 1.0, 0, 0.0, 0}, {"log", 0x1p-1074, 0, -0x1.74385446d71c3p+9, 0},
        {"pow", kNaN, 0.0, 1.0, 0}, {"pow", kNaN, -0.0, 1.0, 0}, {"pow", 1.0, kNaN, 1.0, 0},
        {"pow", -1.0, kInf, 1.0, 0}, {"pow", -1.0, -kInf, 1.0, 0}, {"pow", 0.5, kInf, 0.0, 0},
        {"pow", 2.0, kInf, kInf, 0}, {"pow", 0.5, -kInf, kInf, 0}, {"pow", -2.0, -kInf, 0.0, 0},
        {"pow", 2.0, -kInf, 0.0, 0}, {"pow", -0.5, kInf, 0.0, 0}, {"pow", -2.0, kInf, kInf, 0},
        {"pow", 0.0, -3.0, kInf, DIV}, {"pow", -0.0, -3.0, -kInf, DIV}, {"pow", -0.0, -2.0, kInf, DIV},
        {"pow", -0.0, -0.5, kInf, DIV}, {"pow", -0.0, -kInf, kInf, ANY}, {"pow", 0.0, 3.0, 0.0, 0},
        {"pow", -0.0, 3.0, -0.0, 0}, {"pow", -0.0, 2.0, 0.0, 0}, {"pow", -0.0, 0.5, 0.0, 0},
        {"pow", 0.0, kInf, 0.0, 0},
        {"pow", -kInf, 3.0, -kInf, 0}, {"pow", -kInf, 2.0, kInf, 0}, {"pow", -kInf, -3.0, -0.0, 0},
        {"pow", -kInf, -2.0, 0.0, 0}, {"pow", kInf, 0.5, kInf, 0}, {"pow", kInf, -0.5, 0.0, 0},
        {"pow", -2.0, 0.5, kNaN, INV}, {"pow", -2.0, 3.0, -8.0, 0}, {"pow", -2.0, 2.0, 4.0, 0},
        {"pow", 2.0, kNaN, kNaN, 0}, {"pow", kNaN, 2.0, kNaN, 0}, {"pow", 10.0, 400.0, kInf, OVF},
        {"pow", -10.0, 401.0, -kInf, OVF}, {"pow", 10.0, -400.0, 0.0, UNF}, {"pow", -10.0, -401.0, -0.0, UNF},
        {"pow", 2.0, -1074.0, 0x1p-1074, 0}, {"pow", 2.0, -1075.0, 0.0, ANY}, {"pow", 2.0, 1024.0, kInf, OVF},
        {"pow", 3.0, 34.0, 0x1.d9fe779881944p+53, 0}, {"pow", 0x1.8p-214, 5.0, 0x0.000000000007ap-1022, ANY},
        {"sin", 0.0, 0, 0.0, 0}, {"sin", -0.0, 0, -0.0, 0}, {"sin", kInf, 0, kNaN, INV}, {"sin", -kInf, 0, kNaN, INV},
        {"sin", kNaN, 0, kNaN, 0}, {"sin", 0x1p-1074, 0, 0x1p-1074, ANY}, {"sin", -0x1p-1074, 0, -0x1p-1074, ANY},
        {"cos", 0.0, 0, 1.0, 0}, {"cos", -0.0, 0, 1.0, 0}, {"cos", kInf, 0, kNaN, INV}, {"cos", kNaN, 0, kNaN, 0},
        {"tan", 0.0, 0, 0.0, 0}, {"tan", -0.0, 0, -0.0, 0}, {"tan", kInf, 0, kNaN, INV}, {"tan", kNaN, 0, kNaN, 0},
        {"acos", 1.0, 0, 0.0, 0}, {"acos", -1.0, 0, pi, 0}, {"acos", 0.0, 0, pi / 2, 0}, {"acos", -0.0, 0, pi / 2, 0},
        {"acos", 1.0000000000000002, 0, kNaN, INV}, {"acos", -1.0000000000000002, 0, kNaN, INV},
        {"acos", kInf, 0, kNaN, INV}, {"acos", kNaN, 0, kNaN, 0},
        {"fmod", 5.0, 0.0, kNaN, INV}, {"fmod", kInf, 2.0, kNaN, INV}, {"fmod", kNaN, 2.0, kNaN, 0},
        {"fmod", 2.0, kNaN, kNaN, 0}, {"fmod", 0.0, 2.0, 0.0, 0}, {"fmod", -0.0, 2.0, -0.0, 0},
        {"fmod", 5.0, kInf, 5.0, 0}, {"fmod", -5.0, kInf, -5.0, 0}, {"fmod", -48.0, 24.0, -0.0, 0},
        {"fmod", -5.0, 24.0, -5.0, 0}, {"fmod", 49.5, 24.0, 1.5, 0},
        {"fmod", 0x1.fffffffffffffp1023, 0x1p-1074, 0.0, 0}, {"fmod", 0x1p-1022, 0x0.0000000000003p-1022, 0x0.0000000000001p-1022, 0},
        {"fmod", -0x0.fffffffffffffp-1022, 0x0.0000000000010p-1022, -0x0.000000000000fp-1022, 0},
    };
    int bad = 0, checked = 0;
    // The functions as called, and each build of the exact product this
    // processor runs (values and flags alike).
    const Builds builds;
    const em::Functions *each[] = {nullptr, builds.split, builds.fused};
    for (const em::Functions *build : each) {
        if (build == nullptr && &build != &each[0]) continue;
        const char *which = build == nullptr ? "" : build == builds.split ? " (split build)" : " (fused build)";
        for (const Special &s : table) {
            if (!only.empty() && only != s.name) continue;
            ++checked;
            std::feclearexcept(FE_ALL_EXCEPT);
            const double got = build == nullptr ? call(s.name, s.x, s.y) : call_build(*build, s.name, s.x, s.y);
            const int raised = std::fetestexcept(kFlags);
            if (!same(got, s.want)) {
                std::printf("special value%s: %s(%a, %a) = %a, want %a\n", which, s.name, s.x, s.y, got,
                            s.want);
                ++bad;
            } else if (s.flags != ANY && raised != s.flags) {
                std::printf("special value%s: %s(%a, %a) raises flags %#x, want %#x\n", which, s.name, s.x,
                            s.y, raised, s.flags);
                ++bad;
            }
        }
    }
    std::printf("special values: %d checked, %d wrong\n", checked, bad);
    return bad;
}

struct Case {
    std::string name;
    double x, y;
};

// Lines "FUNCTION X [Y]" with hexadecimal (or decimal) doubles; '#' starts
// a comment.
bool read_cases(const char *path, std::vector<Case> &out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::string name, xs, ys;
        if (!(ls >> name >> xs)) continue;
        ls >> ys;
        out.push_back({name, std::strtod(xs.c_str(), nullptr), ys.empty() ? 0.0 : std::strtod(ys.c_str(), nullptr)});
    }
    return true;
}

// How far the exact value of f(x, y) lies from the nearest midpoint between
// two doubles, in ulp of the exact value (0.5 for values that are doubles).
double midpoint_distance(const Exact &f, double x, double y) {
    mpfr_t v, r, u;
    mpfr_inits2(240, v, r, u, static_cast<mpfr_ptr>(nullptr));
    f(v, x, y);
    double d = 0.5;
    if (mpfr_number_p(v) && !mpfr_zero_p(v)) {
        long e = mpfr_get_exp(v);
        if (e < -1021) e = -1021;
        mpfr_set_d(r, mpfr_get_d(v, MPFR_RNDN), MPFR_RNDN);
        mpfr_sub(r, v, r, MPFR_RNDN);  // |v - round(v)| <= ulp/2
        mpfr_abs(r, r, MPFR_RNDN);
        mpfr_set_ui_2exp(u, 1, e - 53, MPFR_RNDN);
        mpfr_div(r, r, u, MPFR_RNDN);
        mpfr_d_sub(r, 0.5, r, MPFR_RNDN);
        d = mpfr_get_d(r, MPFR_RNDN);
    }
    mpfr_clears(v, r, u, static_cast<mpfr_ptr>(nullptr));
    return d;
}

const Function *find(const std::vector<Function> &fs, const std::string &name) {
    for (const Function &f : fs) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

int eval_file(const char *path) {
    std::vector<Case> cases;
    if (!read_cases(path, cases)) return 2;
    const std::vector<Function> fs = functions();
    for (const Case &c : cases) {
        if (find(fs, c.name) == nullptr) {
            std::fprintf(stderr, "unknown function %s\n", c.name.c_str());
            return 2;
        }
        std::printf("%a\n", call(c.name, c.x, c.y));
    }
    return 0;
}

int hard_file(const char *path, double within_bits) {
    std::vector<Case> cases;
    if (!read_cases(path, cases)) return 2;
    const std::vector<Function> fs = functions();
    const double bound = std::ldexp(1.0, -static_cast<int>(within_bits));
    for (const Case &c : cases) {
        const Function *f = find(fs, c.name);
        if (f == nullptr) {
            std::fprintf(stderr, "unknown function %s\n", c.name.c_str());
            return 2;
        }
        const double d = midpoint_distance(f->exact, c.x, c.y);
        if (d <= bound) {
            if (c.name == "pow" || c.name == "fmod") {
                std::printf("%s %a %a  # %.3g ulp from a midpoint\n", c.name.c_str(), c.x, c.y, d);
            } else {
                std::printf("%s %a  # %.3g ulp from a midpoint\n", c.name.c_str(), c.x, d);
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::uint64_t samples = 1000000, seed = 20261224;
    std::string only;
    const char *cases_path = nullptr;
    double within = 40;
    const char *eval_path = nullptr;
    const char *hard_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--samples" && i + 1 < argc) samples = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--cases" && i + 1 < argc) cases_path = argv[++i];
        else if (a == "--eval" && i + 1 < argc) eval_path = argv[++i];
        else if (a == "--hard" && i + 1 < argc) hard_path = argv[++i];
        else if (a == "--within" && i + 1 < argc) within = std::strtod(argv[++i], nullptr);
        else if (a == "--system") g_system = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--samples N] [--seed S] [--only NAME] [--system] [--cases FILE]\n"
                         "       %s --eval FILE\n"
                         "       %s --hard FILE [--within BITS]\n",
                         argv[0], argv[0], argv[0]);
            return 2;
        }
    }
    if (eval_path != nullptr) return eval_file(eval_path);
    if (hard_path != nullptr) return hard_file(hard_path, within);
    std::vector<Case> cases;
    if (cases_path != nullptr && !read_cases(cases_path, cases)) return 2;
    int failures = 0;
    Checker c;
    const Builds builds;
    if (!g_system) {
        std::printf("exact products: %s\n", builds.both() ? "split and fused builds compared"
                                                         : "one build only on this processor");
    }
    std::printf("%-5s %12s %10s %14s %12s  %-42s %s\n", "func", "arguments", "misrounded",
                "correctly", "max ulp", "worst argument", "split != fused");
    for (const Function &f : functions()) {
        if (!only.empty() && only != f.name) continue;
        Stats st;
        std::uint64_t disagree = 0;
        std::vector<std::pair<double, double>> disagreeing;  // the first few
        const auto add = [&](double x, double y) {
            c.add(st, f.exact, x, y, f.f(x, y));
            if (g_system || builds_agree(builds, f.name, x, y)) return;
            if (++disagree <= 5) disagreeing.emplace_back(x, y);
        };
        Rng g{seed ^ std::hash<std::string>{}(f.name)};
        for (std::uint64_t i = 0; i < samples; ++i) {
            double x = 0, y = 0;
            f.draw(g, i, x, y);
            add(x, y);
        }
        for (const auto &[x, y] : f.hard) add(x, y);
        for (const auto &[x, y] : product_edges(f.name)) add(x, y);
        for (const Case &k : cases) {
            if (k.name == f.name) add(k.x, k.y);
        }
        const double frac = static_cast<double>(st.correct) / static_cast<double>(st.n);
        char worst[64];
        std::snprintf(worst, sizeof worst, "(%a, %a)", st.worst_x, st.worst_y);
        std::printf("%-5s %12" PRIu64 " %10" PRIu64 " %13.6f%% %12.9f  %-42s %" PRIu64 "\n", f.name,
                    st.n, st.n - st.correct, 100 * frac, st.max_ulp, worst, disagree);
        for (const auto &[x, y] : st.misrounded) std::printf("      misrounded at (%a, %a)\n", x, y);
        for (const auto &[x, y] : disagreeing) {
            std::printf("      split and fused builds differ at (%a, %a)\n", x, y);
        }
        if (st.correct != st.n || disagree != 0) ++failures;
    }
    if (g_system) return 0;
    failures += check_specials(only);
    return failures == 0 ? 0 : 1;
}
