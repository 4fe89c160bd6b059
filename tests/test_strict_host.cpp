// A strict host: every vector and word sits flush against an inaccessible
// page, so a read or write one element outside the declared positions faults.
//
// Inputs and the active word lie on read-only pages (a write to them faults
// as well); outputs and the echo word on writable pages. Each is placed once
// ending exactly at a guard page and once starting exactly after one. The
// first two pointers are null, and so is every pointer an export must not
// dereference: `active` and `active_echo` for the five exports without an
// active word, `inputs` for the two that read none. A fault becomes a test
// failure naming the export and the guard that was touched.
//
// Also: one array passed as both vectors gives the results of separate
// vectors, since every export reads all its inputs before it writes.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/fresh_library.hpp"
#include "support/bits.hpp"
#include "support/harness.hpp"

using ext_tuq::test::fn;
using ext_tuq::test::kShapes;
using ext_tuq::test::Shape;

using ext_tuq::test::same_bits;

namespace {

// ---- Plain, valid inputs for every export ----------------------------------

struct Example {
    const char *name;
    std::vector<double> in;
    bool draws;  // advances a generator: two calls are not comparable
};

const Example kExamples[] = {
    {"TUQ_RADIATOR_CALC", {70, 20, 1000, 50, 1.3}, false},
    {"TUQ_TRANSM_IRRAD_CALC", {10, 20, 30, 40, 2, 3, 4, 5, 0.5}, false},
    {"BOREHOLE", {10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500}, false},
    {"EXT_TUQ1", {}, true},
    {"MPUK", {5, 3, 80, 50, 8}, false},
    {"MPUK_", {5, 3, 80, 50, 8}, false},
    {"RANDOM_UNIFORM", {}, true},
    {"SOLAR_RADIATION", {172, 12, 50}, false},
    {"TRANSMRAD_4WALLDISTRIB", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6}, false},
    {"WATER", {10, 0, 0.5, 0.3}, true},
    {"WATER2", {10, 0.5, 0.3, 2, 3}, true},
};

const Example &example(const Shape &s) {
    for (const Example &e : kExamples)
        if (std::strcmp(e.name, s.name) == 0) return e;
    std::abort();
}

// An output value no export writes: a quiet NaN with a private payload.
double sentinel() { return ext_tuq::test::quiet_nan_with(0xdead0000beefULL); }

// ---- Guarded memory -----------------------------------------------------------

// One accessible page next to a PROT_NONE page, holding `bytes` either flush
// against the guard above it or starting right after the guard below it.
class GuardedPage {
  public:
    enum Side { kEndsAtGuard, kStartsAfterGuard };

    GuardedPage(std::size_t bytes, Side side) : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        base_ = static_cast<char *>(p);
        if (side == kEndsAtGuard) {
            open_ = base_;
            guard_ = base_ + page_;
            data_ = guard_ - bytes;
        } else {
            guard_ = base_;
            open_ = base_ + page_;
            data_ = open_;
        }
        if (mprotect(guard_, page_, PROT_NONE) != 0) std::abort();
    }
    GuardedPage(const GuardedPage &) = delete;
    GuardedPage &operator=(const GuardedPage &) = delete;
    ~GuardedPage() { munmap(base_, 2 * page_); }

    template <class T> T *data() const { return reinterpret_cast<T *>(data_); }
    void make_read_only() const {
        if (mprotect(open_, page_, PROT_READ) != 0) std::abort();
    }
    bool guards(const void *addr) const {
        const char *a = static_cast<const char *>(addr);
        return a >= guard_ && a < guard_ + page_;
    }
    bool holds(const void *addr) const {
        const char *a = static_cast<const char *>(addr);
        return a >= open_ && a < open_ + page_;
    }

  private:
    std::size_t page_;
    char *base_ = nullptr;
    char *open_ = nullptr;
    char *guard_ = nullptr;
    char *data_ = nullptr;
};

// ---- Faults into failures -------------------------------------------------------

sigjmp_buf g_jump;
volatile sig_atomic_t g_armed = 0;
void *volatile g_fault_address = nullptr;

extern "C" void on_fault(int sig, siginfo_t *info, void *) {
    if (!g_armed) {
        // Not ours: let the default action report it.
        signal(sig, SIG_DFL);
        return;
    }
    g_armed = 0;
    g_fault_address = info->si_addr;
    siglongjmp(g_jump, 1);
}

// Calls f with the six arguments; returns false, with the faulting address,
// when the call touched inaccessible memory.
bool call_guarded(ExternalFunction *f, const double *in, const std::int32_t *active, double *out,
                  std::int32_t *echo, void **fault) {
    if (sigsetjmp(g_jump, 1) != 0) {
        *fault = g_fault_address;
        return false;
    }
    g_armed = 1;
    f(nullptr, nullptr, in, active, out, echo);
    g_armed = 0;
    return true;
}

class StrictHost : public ::testing::Test {
  protected:
    void SetUp() override {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        ASSERT_EQ(sigaction(SIGSEGV, &sa, &old_segv_), 0);
        ASSERT_EQ(sigaction(SIGBUS, &sa, &old_bus_), 0);
    }
    void TearDown() override {
        sigaction(SIGSEGV, &old_segv_, nullptr);
        sigaction(SIGBUS, &old_bus_, nullptr);
    }

  private:
    struct sigaction old_segv_ {};
    struct sigaction old_bus_ {};
};

// ---- Strict calls -----------------------------------------------------------------

const char *side_name(GuardedPage::Side side) {
    return side == GuardedPage::kEndsAtGuard ? "vectors ending at a guard page"
                                             : "vectors starting after a guard page";
}

TEST_F(StrictHost, EveryExportStaysInsideItsPositions) {
    // The draws run on an image of their own, so the shared generator keeps
    // its place for other tests.
    ext_tuq::test::FreshLibrary draws_image;
    for (const Shape &shape : kShapes) {
        const Example &ex = example(shape);
        ASSERT_EQ(static_cast<int>(ex.in.size()), shape.inputs) << shape.name;
        ExternalFunction *f = ex.draws ? draws_image.fn(shape.name) : fn(shape.name);
        ASSERT_NE(f, nullptr) << shape.name;

        for (GuardedPage::Side side : {GuardedPage::kEndsAtGuard, GuardedPage::kStartsAfterGuard}) {
            const std::vector<std::int32_t> words =
                shape.active ? std::vector<std::int32_t>{1, 0, -3} : std::vector<std::int32_t>{7};
            for (std::int32_t word : words) {
                const std::string where = std::string(shape.name) + ", " + side_name(side) +
                                          (shape.active ? ", active " + std::to_string(word) : "");

                const std::size_t in_bytes = ex.in.size() * sizeof(double);
                const std::size_t out_bytes = static_cast<std::size_t>(shape.outputs) * sizeof(double);
                GuardedPage in_page(std::max<std::size_t>(in_bytes, sizeof(double)), side);
                GuardedPage out_page(out_bytes, side);
                GuardedPage active_page(sizeof(std::int32_t), side);
                GuardedPage echo_page(sizeof(std::int32_t), side);

                double *in = in_page.data<double>();
                std::copy(ex.in.begin(), ex.in.end(), in);
                in_page.make_read_only();
                double *out = out_page.data<double>();
                std::fill(out, out + shape.outputs, sentinel());
                *active_page.data<std::int32_t>() = word;
                active_page.make_read_only();
                *echo_page.data<std::int32_t>() = 0x5a5a5a5a;

                const double *in_arg = shape.inputs > 0 ? in : nullptr;
                const std::int32_t *active_arg = shape.active ? active_page.data<std::int32_t>() : nullptr;
                std::int32_t *echo_arg = shape.active ? echo_page.data<std::int32_t>() : nullptr;

                void *fault = nullptr;
                const bool clean = call_guarded(f, in_arg, active_arg, out, echo_arg, &fault);
                if (!clean) {
                    const char *what = in_page.guards(fault)       ? "outside the input vector"
                                       : in_page.holds(fault)      ? "into the read-only inputs"
                                       : out_page.guards(fault)    ? "outside the output vector"
                                       : active_page.guards(fault) ? "outside the active word"
                                       : active_page.holds(fault)  ? "into the read-only active word"
                                       : echo_page.guards(fault)   ? "outside the echo word"
                                       : reinterpret_cast<std::uintptr_t>(fault) < 65536
                                           ? "through a null pointer"
                                           : "elsewhere";
                    ADD_FAILURE() << where << ": fault " << what << " at " << fault;
                    continue;
                }

                // Everything named was written: on the computing path all
                // outputs; with the active word 0, SOLAR_RADIATION writes only
                // outputs[0].
                const bool solar_idle = word == 0 && std::strcmp(shape.name, "SOLAR_RADIATION") == 0;
                for (int k = 0; k < shape.outputs; ++k) {
                    const bool written = !same_bits(out[k], sentinel());
                    EXPECT_EQ(written, !(solar_idle && k > 0)) << where << ": outputs[" << k << "]";
                }
                if (shape.active) {
                    EXPECT_EQ(*echo_page.data<std::int32_t>(), word) << where;
                }

                // The same call through ordinary vectors gives the same bits.
                if (!ex.draws) {
                    std::vector<double> plain(static_cast<std::size_t>(shape.outputs), sentinel());
                    std::int32_t plain_active = word, plain_echo = 0x5a5a5a5a;
                    f(nullptr, nullptr, ex.in.data(), &plain_active, plain.data(), &plain_echo);
                    for (int k = 0; k < shape.outputs; ++k)
                        EXPECT_TRUE(same_bits(out[k], plain[static_cast<std::size_t>(k)]))
                            << where << ": outputs[" << k << "] " << out[k] << " against "
                            << plain[static_cast<std::size_t>(k)];
                }
            }
        }
    }
}

// ---- One array as both vectors --------------------------------------------------

TEST(AliasedVectors, OneArrayGivesTheResultOfSeparateVectors) {
    for (const Shape &shape : kShapes) {
        const Example &ex = example(shape);
        if (ex.draws || shape.inputs == 0) continue;
        const std::vector<std::int32_t> words =
            shape.active ? std::vector<std::int32_t>{1, 0} : std::vector<std::int32_t>{1};
        for (std::int32_t word : words) {
            ExternalFunction *f = fn(shape.name);
            std::int32_t active = word, echo = 0;

            std::vector<double> separate(static_cast<std::size_t>(shape.outputs), 0.0);
            f(nullptr, nullptr, ex.in.data(), &active, separate.data(), &echo);

            // Positions past the inputs hold the earlier outputs, as a host
            // reusing one buffer would leave them (SOLAR_RADIATION keeps
            // them when idle).
            std::vector<double> both(std::max(ex.in.size(), separate.size()), 0.0);
            std::copy(ex.in.begin(), ex.in.end(), both.begin());
            f(nullptr, nullptr, both.data(), &active, both.data(), &echo);

            for (int k = 0; k < shape.outputs; ++k) {
                const double want = separate[static_cast<std::size_t>(k)];
                const double got = both[static_cast<std::size_t>(k)];
                const bool idle_kept = word == 0 && std::strcmp(shape.name, "SOLAR_RADIATION") == 0 && k > 0;
                if (idle_kept) {
                    // Not written: the position still holds what the host put there.
                    const double held = static_cast<std::size_t>(k) < ex.in.size() ? ex.in[static_cast<std::size_t>(k)] : 0.0;
                    EXPECT_TRUE(same_bits(got, held)) << shape.name << " idle: outputs[" << k << "]";
                } else {
                    EXPECT_TRUE(same_bits(got, want))
                        << shape.name << ", active " << word << ": outputs[" << k << "] " << got
                        << " against " << want;
                }
            }
        }
    }
}

// The water draws move the generator, so the two ways of calling run on two
// private images of the library, each from its seed, with the same sequence
// of calls.
TEST(AliasedVectors, WaterDrawsFromOneArrayFollowTheSameSequence) {
    for (const char *name : {"WATER", "WATER2"}) {
        const Shape *shape = nullptr;
        for (const Shape &s : kShapes)
            if (std::strcmp(s.name, name) == 0) shape = &s;
        ASSERT_NE(shape, nullptr);
        const Example &ex = example(*shape);

        ext_tuq::test::FreshLibrary separate_image, aliased_image;
        ExternalFunction *separate_fn = separate_image.function(name);
        ExternalFunction *aliased_fn = aliased_image.function(name);
        ASSERT_NE(separate_fn, nullptr) << name;
        ASSERT_NE(aliased_fn, nullptr) << name;

        for (int round = 0; round < 4; ++round) {
            std::vector<double> separate(static_cast<std::size_t>(shape->outputs), 0.0);
            separate_fn(nullptr, nullptr, ex.in.data(), nullptr, separate.data(), nullptr);
            std::vector<double> both(std::max(ex.in.size(), separate.size()), 0.0);
            std::copy(ex.in.begin(), ex.in.end(), both.begin());
            aliased_fn(nullptr, nullptr, both.data(), nullptr, both.data(), nullptr);
            for (int k = 0; k < shape->outputs; ++k)
                EXPECT_TRUE(same_bits(both[static_cast<std::size_t>(k)], separate[static_cast<std::size_t>(k)]))
                    << name << " call " << round << ": outputs[" << k << "]";
        }
    }
}

}  // namespace

#endif  // !_WIN32
