// No export allocates: every allocation entry point of the C and C++
// runtimes is interposed in this program and counted while the exports run.
//
// The library is loaded with dlopen; its calls of malloc, operator new and
// the rest resolve through the global symbol scope, where this program's
// definitions come first, so they are counted here as well. Sanitizer builds
// replace the allocator with their own and are left out (the test skips),
// as are runtimes other than glibc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "support/harness.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define EXT_TUQ_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define EXT_TUQ_SANITIZER_ALLOCATOR 1
#endif
#if defined(__GLIBC__) && !defined(EXT_TUQ_SANITIZER_ALLOCATOR)
#define EXT_TUQ_COUNT_ALLOCATIONS 1
#endif

#if EXT_TUQ_COUNT_ALLOCATIONS
namespace {
// Counted only on the thread that asked for it, only while it asks.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
thread_local long t_releases = 0;

inline void note_allocation() {
    if (t_counting) ++t_allocations;
}
inline void note_release(void *p) {
    if (t_counting && p) ++t_releases;
}
}  // namespace

// glibc's own entry points, which its public ones are aliases of.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t n) {
    note_allocation();
    return __libc_malloc(n);
}
void *calloc(std::size_t n, std::size_t size) {
    note_allocation();
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t n) {
    note_allocation();
    return __libc_realloc(p, n);
}
void free(void *p) {
    note_release(p);
    __libc_free(p);
}
void *memalign(std::size_t alignment, std::size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
void *aligned_alloc(std::size_t alignment, std::size_t n) {
    note_allocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t n) {
    note_allocation();
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void *p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}  // extern "C"

// The C++ allocation functions, replaced as the language allows.
void *operator new(std::size_t n) {
    note_allocation();
    if (void *p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) {
    note_allocation();
    if (void *p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    note_allocation();
    return __libc_malloc(n ? n : 1);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    note_allocation();
    return __libc_malloc(n ? n : 1);
}
void operator delete(void *p) noexcept {
    note_release(p);
    __libc_free(p);
}
void operator delete[](void *p) noexcept {
    note_release(p);
    __libc_free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    note_release(p);
    __libc_free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    note_release(p);
    __libc_free(p);
}
#endif  // EXT_TUQ_COUNT_ALLOCATIONS

namespace {

#if EXT_TUQ_COUNT_ALLOCATIONS
using ext_tuq::test::fn;
using ext_tuq::test::kShapes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Input vectors per export: a meaningful case, then abuse a careless host
// may pass (every element NaN, infinite, huge, subnormal, negative).
struct Case {
    const char *regime;
    std::vector<double> in;
};

std::vector<Case> cases_for(const char *name) {
    const std::string n = name;
    std::vector<Case> c;
    if (n == "TUQ_RADIATOR_CALC") c.push_back({"power law", {70, 20, 1000, 50, 1.3}});
    if (n == "TUQ_TRANSM_IRRAD_CALC") c.push_back({"four facades", {10, 20, 30, 40, 2, 3, 4, 5, 0.5}});
    if (n == "BOREHOLE")
        c.push_back({"worked case", {10, 4, 2, 0.4, 1.5, 2.5, 0.0262, 0.032, 0.11, 0.06, 1500}});
    if (n == "MPUK" || n == "MPUK_") c.push_back({"DN50 series 3", {5, 3, 80, 50, 8}});
    if (n == "SOLAR_RADIATION") c.push_back({"summer noon", {172, 12, 50}});
    if (n == "TRANSMRAD_4WALLDISTRIB")
        c.push_back({"room", {100, 200, 300, 400, 10, 11, 12, 13, 20, 0.6}});
    if (n == "WATER") c.push_back({"50 trials", {50, 0, 0.3, 0.7}});
    if (n == "WATER2") c.push_back({"50 trials, reduced", {50, 0.3, 0.7, 5, -5}});
    const std::size_t len = [&] {
        for (const auto &s : kShapes)
            if (n == s.name) return static_cast<std::size_t>(s.inputs);
        return std::size_t{0};
    }();
    if (n == "WATER" || n == "WATER2") {
        // Every count input NaN or out of range: one draw per call.
        c.push_back({"NaN everywhere", std::vector<double>(len, kNaN)});
        c.push_back({"counts out of range", std::vector<double>(len, 3e10)});
        return c;
    }
    c.push_back({"NaN everywhere", std::vector<double>(len, kNaN)});
    c.push_back({"+inf everywhere", std::vector<double>(len, kInf)});
    c.push_back({"huge negative", std::vector<double>(len, -1e308)});
    c.push_back({"subnormal", std::vector<double>(len, 5e-324)});
    c.push_back({"zero", std::vector<double>(len, 0.0)});
    return c;
}

void call_all(const std::vector<std::vector<Case>> &all) {
    double out[8];
    for (std::size_t e = 0; e < kShapes.size(); ++e) {
        ExternalFunction *f = fn(kShapes[e].name);
        for (const Case &c : all[e]) {
            for (std::int32_t active : {1, 0, -7}) {
                std::int32_t echo = 0;
                f(nullptr, nullptr, c.in.empty() ? nullptr : c.in.data(), &active, out, &echo);
            }
        }
    }
}
#endif

TEST(NoAllocation, EveryExportOnMeaningfulAndAbusiveInputs) {
#if !EXT_TUQ_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocation counting needs glibc's allocator (not a sanitizer's)";
#else
    std::vector<std::vector<Case>> all;
    for (const auto &s : kShapes) all.push_back(cases_for(s.name));

    // Warm-up: resolve every export and touch every code path once, so the
    // loader's and the runtime's one-time work is done.
    call_all(all);

    // The counter sees allocations made by a shared library on this thread
    // (strdup in libc calls malloc through the symbol table) and direct
    // calls of operator new.
    char *(*volatile dup)(const char *) = strdup;
    void *(*volatile raw_new)(std::size_t) = ::operator new;
    t_allocations = t_releases = 0;
    t_counting = true;
    char *copy = dup("probe");
    void *block = raw_new(16);
    t_counting = false;
    std::free(copy);
    ::operator delete(block);
    ASSERT_EQ(t_allocations, 2) << "allocation counting is not in effect";

    t_allocations = t_releases = 0;
    t_counting = true;
    for (int round = 0; round < 3; ++round) call_all(all);
    t_counting = false;
    EXPECT_EQ(t_allocations, 0) << "an export allocated";
    EXPECT_EQ(t_releases, 0) << "an export released memory";
#endif
}

}  // namespace
