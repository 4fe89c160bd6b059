// libFuzzer target over the eleven exports, called as a host calls them:
// the library is loaded by path and each export resolved by name.
//
// Input layout (missing bytes read as zero):
//   byte 0      export, ordinal - 1 (taken modulo 11)
//   byte 1      flags: bits 0-1 active word (0, 1, -1, or the raw word of
//               bytes 2-5); bit 2 passes null for `active` and `active_echo`
//               to the exports that must not touch them
//   bytes 2-5   raw active word
//   bytes 6...  the input vector, raw IEEE-754 doubles (every bit pattern)
//
// For every input, whatever it holds, the invariants below must hold; a
// broken one prints what broke and aborts, so libFuzzer keeps the input as a
// reproducer.
//   - outputs only at the export's declared positions: sentinels around the
//     vector stay as they were, and so do the positions that an inactive
//     SOLAR_RADIATION keeps; the input vector is not written;
//   - the echo: equal to the active word for the six active exports,
//     untouched (or never dereferenced, when null) for the other five;
//   - results do not depend on whether outputs and inputs share one array;
//   - SOLAR_RADIATION outputs 0 and 3 never below 0; TUQ_RADIATOR_CALC
//     output 2 never below 0 and never NaN;
//   - WATER, WATER2: each count equal to the count of the same draws made
//     one at a time on a shadow generator, and the generator advanced by
//     exactly those draws (one EXT_TUQ1 draw after the call, checked against
//     the shadow generator);
//   - MPUK_, MPUK, BOREHOLE: exchanging T1 and T2 exchanges q1 and q2 and
//     leaves every other output as it was;
//   - TRANSMRAD_4WALLDISTRIB: with every area above 1e-7 and finite values,
//     walls and floor together receive the radiation that came in;
//   - the stateless exports' batch kernels (core library, batch/batch.hpp)
//     as rows and as columns,
//     every level the processor runs, on the row alone and as one row among
//     a block of copies: the export's bits, a quiet NaN where it gives one.
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "batch/batch.hpp"
#include "ext_tuq.h"
#include "host/library.hpp"
#include "simd/dispatch.hpp"

namespace {

enum Export {
    RADIATOR, TRANSM, BOREHOLE_, TUQ1, TWIN, PAIR, RUNIFORM, SOLAR, DISTRIB, WATER_, WATER2_,
};

struct Shape {
    const char *name;
    int n_in;
    int n_out;
    bool active;
};

// Ordinal order, as the header lists them.
constexpr Shape kShapes[] = {
#define EXT_TUQ_FUZZ_SHAPE(ordinal, name, inputs, outputs, active) \
    {#name, inputs, outputs, active != 0},
    EXT_TUQ_FOR_EACH_EXPORT(EXT_TUQ_FUZZ_SHAPE)
#undef EXT_TUQ_FUZZ_SHAPE
};

ext_tuq::host::Library g_library;
ExternalFunction *g_fn[EXT_TUQ_EXPORT_COUNT];

// The library's generator as it must be: a fresh load starts at 123456789,
// and std::minstd_rand is the same Lehmer generator (48271, 2^31 - 1).
std::minstd_rand g_shadow(123456789u);

// Two sentinel NaNs with payloads no export produces from its own
// arithmetic, and two echo sentinels.
constexpr std::uint64_t kSentinelA = 0x7ff4'dead'beef'0a0aULL;
constexpr std::uint64_t kSentinelB = 0xfff5'0bad'cafe'5050ULL;
constexpr int kGuard = 3;  // sentinel elements before and after the vector

// At most this many trials per kind, so each call stays fast.
constexpr std::int32_t kMaxTrials = 4096;

const char *g_current = "?";
std::int32_t g_active = 0;

[[noreturn]] void fail(const char *what, const std::vector<double> &in, const double *out,
                       int n_out) {
    std::fprintf(stderr, "\n*** invariant broken: %s: %s (active word %" PRId32 ")\n", g_current,
                 what, g_active);
    for (std::size_t k = 0; k < in.size(); ++k)
        std::fprintf(stderr, "  inputs[%zu]  = %.17g (0x%016" PRIx64 ")\n", k, in[k],
                     std::bit_cast<std::uint64_t>(in[k]));
    for (int k = 0; out && k < n_out; ++k)
        std::fprintf(stderr, "  outputs[%d] = %.17g (0x%016" PRIx64 ")\n", k, out[k],
                     std::bit_cast<std::uint64_t>(out[k]));
    std::abort();
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// The host's conversion of a count input, written out independently of the
// library: truncation toward zero, NaN and out-of-range to -2^31.
std::int32_t to_count(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
    return INT32_MIN;
}

std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// A vector surrounded by sentinels.
struct OutBuf {
    std::vector<double> buf;
    std::int32_t echo;
    OutBuf(int n, std::uint64_t sentinel, std::int32_t echo_sentinel)
        : buf(static_cast<std::size_t>(n + 2 * kGuard), from_bits(sentinel)), echo(echo_sentinel) {}
    double *out() { return buf.data() + kGuard; }
};

void check_guards(const OutBuf &b, int n_out, std::uint64_t sentinel,
                  const std::vector<double> &in) {
    for (int k = 0; k < kGuard; ++k) {
        if (bits(b.buf[static_cast<std::size_t>(k)]) != sentinel)
            fail("wrote before outputs[0]", in, b.buf.data() + kGuard, n_out);
        if (bits(b.buf[static_cast<std::size_t>(kGuard + n_out + k)]) != sentinel)
            fail("wrote past the last output", in, b.buf.data() + kGuard, n_out);
    }
}

// Equal bit for bit, or both NaN (a NaN's payload and sign are not part of
// the result). With `signed_zero_free`, +0 and -0 count as equal too.
bool same(double a, double b, bool signed_zero_free = false) {
    if (bits(a) == bits(b)) return true;
    if (std::isnan(a) && std::isnan(b)) return true;
    return signed_zero_free && a == 0 && b == 0;
}

// One call through the loaded library. `active` / `echo` may be null for
// the five exports that must not touch them.
void invoke(int e, const double *in, std::int32_t *active, double *out, std::int32_t *echo) {
    g_fn[e](nullptr, nullptr, in, active, out, echo);
}

// Checks the echo of one call and returns nothing; for the five inactive
// exports a non-null echo must keep its sentinel.
void check_echo(int e, std::int32_t echo, std::int32_t echo_sentinel, std::int32_t active,
                const std::vector<double> &in, const double *out) {
    if (kShapes[e].active) {
        if (echo != active) fail("echo differs from the active word", in, out, kShapes[e].n_out);
    } else if (echo != echo_sentinel) {
        fail("echo written by an export without active word", in, out, kShapes[e].n_out);
    }
}

// The next value of EXT_TUQ1 (active), checked against the shadow generator.
void check_next_draw(const char *after, const std::vector<double> &in, const double *out,
                     int n_out) {
    std::int32_t one = 1, echo = 0;
    double v[1 + 2 * kGuard];
    for (double &x : v) x = from_bits(kSentinelA);
    g_fn[TUQ1](nullptr, nullptr, nullptr, &one, v + kGuard, &echo);
    const double want = static_cast<double>(g_shadow()) / 2147483647.0;
    if (bits(v[kGuard]) != bits(want)) {
        std::fprintf(stderr, "EXT_TUQ1 after %s: %.17g, shadow generator: %.17g\n", after,
                     v[kGuard], want);
        fail("generator did not advance by the stated number of draws", in, out, n_out);
    }
}

// Keeps the trial counts of WATER and WATER2 small: a count above the bound
// is folded by fmod (sign and fraction kept); NaN and out-of-range values are
// left alone (they convert to -2^31 and cost one draw).
void bound_trials(int e, std::vector<double> &in) {
    if (to_count(in[0]) > kMaxTrials) in[0] = std::fmod(in[0], 4096.0);
    if (e != WATER2_) return;
    const std::int32_t N = to_count(in[0]);
    if (N <= 0) return;
    for (int k : {3, 4}) {
        if (wrapping_sub(N, to_count(in[static_cast<std::size_t>(k)])) > kMaxTrials)
            in[static_cast<std::size_t>(k)] = std::fmod(in[static_cast<std::size_t>(k)], 4096.0);
    }
}

// The drawing and runtime-rand exports: one call each, since a second call
// would not give the same result.
void run_drawing(int e, const std::vector<double> &in, std::int32_t active, bool null_words) {
    const Shape &s = kShapes[e];
    const std::int32_t echo_sentinel = static_cast<std::int32_t>(~static_cast<std::uint32_t>(active));
    OutBuf b(s.n_out, kSentinelA, echo_sentinel);
    const std::vector<double> before = in;
    std::int32_t act = active;
    const bool nulls = null_words && !s.active;
    invoke(e, in.empty() ? nullptr : in.data(), nulls ? nullptr : &act, b.out(),
           nulls ? nullptr : &b.echo);
    double *out = b.out();
    check_guards(b, s.n_out, kSentinelA, in);
    for (std::size_t k = 0; k < in.size(); ++k)
        if (bits(in[k]) != bits(before[k])) fail("wrote its input vector", in, out, s.n_out);
    if (!nulls) check_echo(e, b.echo, echo_sentinel, active, in, out);
    for (int k = 0; k < s.n_out; ++k)
        if (std::isnan(out[k])) fail("output not written (or NaN)", in, out, s.n_out);

    if (e == TUQ1) {
        if (active != 0) {
            const double want = static_cast<double>(g_shadow()) / 2147483647.0;
            if (bits(out[0]) != bits(want)) fail("draw differs from the generator", in, out, 1);
        } else {
            const double r = (out[0] - 1.0) * 32768.0;
            if (!(out[0] >= 1.0 && out[0] < 2.0) || r != std::floor(r))
                fail("inactive value not 1 + r/32768", in, out, 1);
        }
        return;
    }
    if (e == RUNIFORM) {
        if (active != 0) {
            const double r = std::nearbyint(out[0] * 32767.0);
            if (!(out[0] >= 0.0 && out[0] <= 1.0) || bits(r / 32767.0) != bits(out[0]))
                fail("active value not r/32767", in, out, 1);
        } else if (bits(out[0]) != bits(1.0)) {
            fail("inactive value not 1.0", in, out, 1);
        }
        return;
    }

    // WATER, WATER2.
    const std::int32_t N = to_count(in[0]);
    const double p1 = e == WATER_ ? in[2] : in[1];
    const double p2 = e == WATER_ ? in[3] : in[2];
    std::int32_t m1 = 0, m2 = 0;
    std::uint64_t draws = 1;
    if (N > 0) {
        if (e == WATER_) {
            m1 = m2 = N;
        } else {
            m1 = std::max<std::int32_t>(0, wrapping_sub(N, to_count(in[3])));
            m2 = std::max<std::int32_t>(0, wrapping_sub(N, to_count(in[4])));
        }
        draws = 3 + static_cast<std::uint64_t>(m1) + static_cast<std::uint64_t>(m2);
    }
    if (bits(out[0]) != bits(static_cast<double>(N))) fail("outputs[0] is not N", in, out, 3);
    // The same draws one at a time on the shadow generator: one discarded,
    // then (N > 0) the comparands a and b, then each kind's trials, every
    // trial followed by a new comparand of its kind.
    auto uniform = [] { return static_cast<double>(g_shadow()) / 2147483647.0; };
    std::uint64_t shadow_draws = 1;
    uniform();
    double want[2] = {0.0, 0.0};
    if (N > 0) {
        double first[2];
        first[0] = uniform();
        first[1] = uniform();
        shadow_draws += 2;
        const std::int32_t trials[2] = {m1, m2};
        const double p[2] = {p1, p2};
        for (int k = 0; k < 2; ++k) {
            std::int32_t c = 0;
            double d = first[k];
            for (std::int32_t i = 0; i < trials[k]; ++i) {
                if (p[k] >= d) ++c;
                d = uniform();
                ++shadow_draws;
            }
            want[k] = static_cast<double>(c);
        }
    }
    if (shadow_draws != draws) fail("fuzzer's own draw count is off", in, out, 3);
    for (int k = 0; k < 2; ++k) {
        if (bits(out[1 + k]) != bits(want[k])) {
            std::fprintf(stderr, "count %d: %.17g, shadow generator: %.17g\n", 1 + k, out[1 + k],
                         want[k]);
            fail("count differs from the draws made one at a time", in, out, 3);
        }
    }
    check_next_draw(s.name, in, out, 3);
}

// Conservation of TRANSMRAD_4WALLDISTRIB. Only where every area is usable and
// every value finite; the tolerance is relative to the magnitudes that enter
// (so a floor fraction far outside 0 .. 1, whose wall and floor shares cancel,
// widens it), plus the absolute error of results in the subnormal range.
void check_conservation(const std::vector<double> &in, const double *out) {
    for (int k = 4; k <= 8; ++k)
        if (!(in[static_cast<std::size_t>(k)] > 1e-7)) return;
    for (double x : in)
        if (!std::isfinite(x)) return;
    for (int k = 0; k < 5; ++k)
        if (!std::isfinite(out[k])) return;
    const double f = in[9];
    const double w = 1.0 - f;
    double received = out[4] * in[8];
    double tiny = (in[8] + 2.0) * 0x1p-1074;
    for (int k = 0; k < 4; ++k) {
        received += out[k] * in[static_cast<std::size_t>(4 + k)];
        tiny += (in[static_cast<std::size_t>(4 + k)] + 2.0) * 0x1p-1074;
    }
    const double came_in = ((in[0] + in[1]) + in[2]) + in[3];
    const double mag =
        (std::fabs(in[0]) + std::fabs(in[1]) + std::fabs(in[2]) + std::fabs(in[3])) *
        (std::fabs(w) + std::fabs(f) + 1.0);
    const double diff = std::fabs(received - came_in);
    if (!std::isfinite(received) || !std::isfinite(came_in) || !std::isfinite(diff)) return;
    if (diff > 32 * DBL_EPSILON * mag + 4 * tiny) {
        std::fprintf(stderr, "received %.17g, came in %.17g, tolerance %.3g\n", received, came_in,
                     32 * DBL_EPSILON * mag + 4 * tiny);
        fail("radiation not conserved", in, out, 5);
    }
}

// The stateless exports: two calls with different sentinels must agree on
// every written position (so each was written), a third call with one array
// for both vectors must agree as well, and the per-export invariants hold.
// The batch kernel of the export on this row, alone and as row 3 of 11
// copies (a block and a tail at every vector width), at every level.
void check_batch(const Shape &s, const std::vector<double> &in, const double *out) {
    const ext_tuq::batch::Kernel *k = ext_tuq::batch::find(s.name);
    if (!k) fail("no batch kernel", in, out, s.n_out);
    using ext_tuq::simd::Path;
    constexpr std::size_t kRows = 11;
    std::vector<double> rows(kRows * in.size());
    for (std::size_t r = 0; r < kRows; ++r) std::copy(in.begin(), in.end(), rows.begin() + r * in.size());
    const auto same = [](double want, double got) {
        const bool quiet = std::isnan(want) && (bits(want) & 0x0008000000000000u) != 0;
        return quiet ? std::isnan(got) && (bits(got) & 0x0008000000000000u) != 0
                     : bits(want) == bits(got);
    };
    const std::size_t n_in = in.size(), n_out = static_cast<std::size_t>(s.n_out);
    std::vector<ext_tuq::batch::InColumn> ic(n_in);
    std::vector<ext_tuq::batch::OutColumn> oc(n_out);
    std::vector<double> cols(n_in * kRows), got(n_out * kRows);
    for (int i = 0; i < ext_tuq::simd::kLevels; ++i) {
        const Path level = Path(i);
        if (!ext_tuq::simd::available(level)) continue;
        // As one row, as 11 rows of a row-major array, of broadcast columns
        // (step 0) and of contiguous columns.
        for (int layout = 0; layout < 4; ++layout) {
            const std::size_t n = layout == 0 ? 1 : kRows;
            for (std::size_t k = 0; k < n_in; ++k) {
                std::fill(cols.begin() + k * kRows, cols.begin() + (k + 1) * kRows, in[k]);
                ic[k] = layout < 2 ? ext_tuq::batch::InColumn{rows.data() + k, std::ptrdiff_t(n_in)}
                                   : ext_tuq::batch::InColumn{cols.data() + k * kRows, layout - 2};
            }
            for (std::size_t k = 0; k < n_out; ++k) oc[k] = {got.data() + k * kRows, 1};
            if (k->run(ic.data(), n, oc.data(), level) != level)
                fail("batch kernel ran another level", in, out, s.n_out);
            for (std::size_t j = 0; j < n_out; ++j) {
                if (!same(out[j], got[j * kRows + (n > 3 ? 3 : 0)]))
                    fail((std::string("batch kernel differs from the export at level ") +
                          ext_tuq::simd::name(level)).c_str(), in, out, s.n_out);
            }
        }
    }
}

void run_stateless(int e, const std::vector<double> &in, std::int32_t active, bool null_words) {
    const Shape &s = kShapes[e];
    const bool nulls = null_words && !s.active;
    const std::int32_t echo_a = static_cast<std::int32_t>(~static_cast<std::uint32_t>(active));
    const std::int32_t echo_b = static_cast<std::int32_t>(0x13572468u ^ static_cast<std::uint32_t>(active));
    OutBuf a(s.n_out, kSentinelA, echo_a), b(s.n_out, kSentinelB, echo_b);
    const std::vector<double> before = in;
    std::int32_t act = active;
    invoke(e, in.data(), nulls ? nullptr : &act, a.out(), nulls ? nullptr : &a.echo);
    invoke(e, in.data(), nulls ? nullptr : &act, b.out(), nulls ? nullptr : &b.echo);
    const double *out = a.out();
    check_guards(a, s.n_out, kSentinelA, in);
    check_guards(b, s.n_out, kSentinelB, in);
    for (std::size_t k = 0; k < in.size(); ++k)
        if (bits(in[k]) != bits(before[k])) fail("wrote its input vector", in, out, s.n_out);
    if (!nulls) {
        check_echo(e, a.echo, echo_a, active, in, out);
        check_echo(e, b.echo, echo_b, active, in, out);
    }

    // Positions written on this call.
    bool written[5] = {true, true, true, true, true};
    if (e == SOLAR && active == 0) written[1] = written[2] = written[3] = written[4] = false;
    for (int k = 0; k < s.n_out; ++k) {
        if (written[k]) {
            if (bits(a.out()[k]) != bits(b.out()[k]))
                fail("declared output not written, or not deterministic", in, out, s.n_out);
        } else if (bits(a.out()[k]) != kSentinelA || bits(b.out()[k]) != kSentinelB) {
            fail("inactive SOLAR_RADIATION wrote outputs[1..4]", in, out, s.n_out);
        }
    }

    // One array as both vectors: all inputs are read before the first write.
    {
        std::vector<double> shared(static_cast<std::size_t>(std::max(s.n_in, s.n_out)),
                                   from_bits(kSentinelA));
        std::copy(in.begin(), in.end(), shared.begin());
        std::int32_t echo = echo_a;
        invoke(e, shared.data(), nulls ? nullptr : &act, shared.data(), nulls ? nullptr : &echo);
        for (int k = 0; k < s.n_out; ++k)
            if (written[k] && bits(shared[static_cast<std::size_t>(k)]) != bits(out[k]))
                fail("result changes when inputs and outputs share one array", in, out, s.n_out);
    }

    if (s.active && active == 0) {
        for (int k = 0; k < s.n_out; ++k)
            if (written[k] && bits(out[k]) != bits(0.0))
                fail("inactive output is not +0.0", in, out, s.n_out);
        return;
    }

    check_batch(s, in, out);

    switch (e) {
    case SOLAR:
        if (out[0] < 0.0) fail("irradiance G0 below 0", in, out, 5);
        if (out[3] < 0.0) fail("daily radiation H0 below 0", in, out, 5);
        break;
    case RADIATOR:
        if (std::isnan(out[2]) || out[2] < 0.0 || std::signbit(out[2]))
            fail("clamped output is NaN, negative or -0", in, out, 3);
        break;
    case DISTRIB:
        check_conservation(in, out);
        break;
    case PAIR:
    case TWIN:
    case BOREHOLE_: {
        // T1 and T2 are inputs[2], inputs[3] of the pipes and inputs[1],
        // inputs[2] of the borehole. Where T1 = T2 the formulas add and
        // subtract a zero coupling term, so the two flows may then differ in
        // the sign of a zero: +0 and -0 count as the same flow.
        const std::size_t t1 = e == BOREHOLE_ ? 1 : 2;
        std::vector<double> swapped = in;
        std::swap(swapped[t1], swapped[t1 + 1]);
        OutBuf c(s.n_out, kSentinelA, 0);
        invoke(e, swapped.data(), nullptr, c.out(), nullptr);
        const double *o = c.out();
        if (!same(o[0], out[1], true) || !same(o[1], out[0], true))
            fail("exchanging T1 and T2 does not exchange q1 and q2", in, out, s.n_out);
        for (int k = 2; k < s.n_out; ++k)
            if (!same(o[k], out[k]))
                fail("exchanging T1 and T2 changes an output other than q1, q2", in, out, s.n_out);
        break;
    }
    default:
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string path;
    if (const char *p = std::getenv("EXT_TUQ_LIBRARY"); p && *p) {
        path = p;
    } else {
#ifdef EXT_TUQ_DEFAULT_LIBRARY
        path = EXT_TUQ_DEFAULT_LIBRARY;
#else
        path = ext_tuq::host::kLibraryFileName;
#endif
    }
    if (!g_library.open(path)) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), g_library.error().c_str());
        std::abort();
    }
    for (int e = 0; e < 11; ++e) {
        g_fn[e] = g_library.function(kShapes[e].name);
        if (!g_fn[e]) {
            std::fprintf(stderr, "cannot resolve %s from %s\n", kShapes[e].name, path.c_str());
            std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < size ? data[i] : 0; };
    if (size == 0) return 0;
    const int e = byte(0) % EXT_TUQ_EXPORT_COUNT;
    const std::uint8_t flags = byte(1);
    std::uint32_t raw = 0;
    for (std::size_t i = 0; i < 4; ++i) raw |= static_cast<std::uint32_t>(byte(2 + i)) << (8 * i);
    std::int32_t active = 0;
    switch (flags & 3) {
    case 0: active = 0; break;
    case 1: active = 1; break;
    case 2: active = -1; break;
    default: active = static_cast<std::int32_t>(raw); break;
    }
    const bool null_words = (flags & 4) != 0;

    const Shape &s = kShapes[e];
    std::vector<double> in(static_cast<std::size_t>(s.n_in));
    for (std::size_t k = 0; k < in.size(); ++k) {
        std::uint64_t b = 0;
        for (std::size_t i = 0; i < 8; ++i)
            b |= static_cast<std::uint64_t>(byte(6 + 8 * k + i)) << (8 * i);
        in[k] = from_bits(b);
    }
    g_current = s.name;
    g_active = active;

    switch (e) {
    case TUQ1:
    case RUNIFORM:
        run_drawing(e, in, active, null_words);
        break;
    case WATER_:
    case WATER2_:
        bound_trials(e, in);
        run_drawing(e, in, active, null_words);
        break;
    default:
        run_stateless(e, in, active, null_words);
        break;
    }
    return 0;
}
