// ext_tuq::math::portable's functions: a jump through a pointer to the build
// this processor runs (variants.hpp), where there are two.
#include "math/variants.hpp"

#include "math/portable.hpp"

#if defined(EXT_TUQ_MATH_TWO_BUILDS)

#include <atomic>

#include "simd/x86.hpp"

// The two builds' entry points (src/CMakeLists.txt names them).
#define EXT_TUQ_DECLARE_BUILD                       \
    double log(double x) noexcept;                  \
    double pow(double x, double y) noexcept;        \
    double sin(double x) noexcept;                  \
    double cos(double x) noexcept;                  \
    double tan(double x) noexcept;                  \
    double acos(double x) noexcept;                 \
    double fmod(double x, double y) noexcept;       \
    void sincostan(double x, double &s, double &c, double &t) noexcept;
namespace ext_tuq::math::portable_split {
// The default build sits in portable_split because ext_tuq::math::portable is taken by the
// forwarding functions defined at the end of this branch; under one name the two sets of
// definitions would collide.
EXT_TUQ_DECLARE_BUILD
}
namespace ext_tuq_fused::math::portable {
EXT_TUQ_DECLARE_BUILD
}
#undef EXT_TUQ_DECLARE_BUILD

namespace ext_tuq::math {

namespace {

namespace split = portable_split;
namespace fused = ext_tuq_fused::math::portable;

// Filled by position, so the order must follow the members of Functions. Six of the eight share
// one signature, and swapping two of those would still compile.
constexpr Functions kSplit{&split::log,  &split::pow,  &split::sin,  &split::cos,
                           &split::tan,  &split::acos, &split::fmod, &split::sincostan};
constexpr Functions kFused{&fused::log,  &fused::pow,  &fused::sin,  &fused::cos,
                           &fused::tan,  &fused::acos, &fused::fmod, &fused::sincostan};

// Returns one of the two constants by reference, never a copy, because product_in_use tells them
// apart by address.
const Functions &chosen() noexcept {
    return simd::fma_available() ? kFused : kSplit;
}

// One pointer per function, each first at a function that chooses (asks the
// processor once, simd/dispatch.cpp), sets all eight and calls its own.
// Threads that race on the first calls store the same pointers; each call
// after is one load and an indirect jump.
double first_log(double x) noexcept;
double first_pow(double x, double y) noexcept;
double first_sin(double x) noexcept;
double first_cos(double x) noexcept;
double first_tan(double x) noexcept;
double first_acos(double x) noexcept;
double first_fmod(double x, double y) noexcept;
void first_sincostan(double x, double &s, double &c, double &t) noexcept;

using Unary = double (*)(double) noexcept;
using Binary = double (*)(double, double) noexcept;
// constinit makes the starting value part of static initialisation, so a call from another file's
// static constructor already finds a valid pointer here.
constinit std::atomic<Unary> g_log{&first_log};
constinit std::atomic<Binary> g_pow{&first_pow};
constinit std::atomic<Unary> g_sin{&first_sin};
constinit std::atomic<Unary> g_cos{&first_cos};
constinit std::atomic<Unary> g_tan{&first_tan};
constinit std::atomic<Unary> g_acos{&first_acos};
constinit std::atomic<Binary> g_fmod{&first_fmod};
using Joint = void (*)(double, double &, double &, double &) noexcept;
constinit std::atomic<Joint> g_sincostan{&first_sincostan};

// Relaxed order is enough: each pointer leads to code and constants that exist before any thread
// runs, so no other write has to become visible with it. A thread that sees only some of the
// stores calls the remaining first_ functions, which store the same values again.
const Functions &choose() noexcept {
    const Functions &f = chosen();
    constexpr auto order = std::memory_order_relaxed;
    g_log.store(f.log, order);
    g_pow.store(f.pow, order);
    g_sin.store(f.sin, order);
    g_cos.store(f.cos, order);
    g_tan.store(f.tan, order);
    g_acos.store(f.acos, order);
    g_fmod.store(f.fmod, order);
    g_sincostan.store(f.sincostan, order);
    return f;
}

// Calls through the table that choose returns, not through g_log again. Since choose sets all
// eight pointers, a first log also spares a later sin on the same thread its first_sin.
double first_log(double x) noexcept { return choose().log(x); }
double first_pow(double x, double y) noexcept { return choose().pow(x, y); }
double first_sin(double x) noexcept { return choose().sin(x); }
double first_cos(double x) noexcept { return choose().cos(x); }
double first_tan(double x) noexcept { return choose().tan(x); }
double first_acos(double x) noexcept { return choose().acos(x); }
double first_fmod(double x, double y) noexcept { return choose().fmod(x, y); }
void first_sincostan(double x, double &s, double &c, double &t) noexcept {
    choose().sincostan(x, s, c, t);
}

}  // namespace

// The result points to a constant that lives as long as the program, and the g_ pointers are
// neither read nor changed. Callers must test for nullptr when they ask for Fused: without FMA
// those functions would stop on an illegal instruction.
const Functions *functions_with(Product p) noexcept {
    if (p == Product::Split) return &kSplit;
    return simd::fma_available() ? &kFused : nullptr;
}

// Uses chosen rather than choose, so asking stores nothing and works before the first math call;
// both take the same decision, so the answer matches what the pointers hold or will hold.
Product product_in_use() noexcept { return &chosen() == &kFused ? Product::Fused : Product::Split; }

namespace portable {

constexpr auto kLoad = std::memory_order_relaxed;
double log(double x) noexcept { return g_log.load(kLoad)(x); }
double pow(double x, double y) noexcept { return g_pow.load(kLoad)(x, y); }
double sin(double x) noexcept { return g_sin.load(kLoad)(x); }
double cos(double x) noexcept { return g_cos.load(kLoad)(x); }
double tan(double x) noexcept { return g_tan.load(kLoad)(x); }
double acos(double x) noexcept { return g_acos.load(kLoad)(x); }
double fmod(double x, double y) noexcept { return g_fmod.load(kLoad)(x, y); }
// The three results come back through the caller's references, passed on unchanged to the chosen
// build.
void sincostan(double x, double &s, double &c, double &t) noexcept {
    g_sincostan.load(kLoad)(x, s, c, t);
}

}  // namespace portable

}  // namespace ext_tuq::math

#else

#include "simd/vec.hpp"

namespace ext_tuq::math {

namespace {
constexpr Functions kOnly{&portable::log,  &portable::pow,  &portable::sin,
                          &portable::cos,  &portable::tan,  &portable::acos,
                          &portable::fmod, &portable::sincostan};
// Fixed at compile time, as there is nothing to choose at run time with a single build.
constexpr Product kBuilt = simd::kFusedProduct<double> ? Product::Fused : Product::Split;
}  // namespace

// Exactly one of the two products yields a table here; the other gives nullptr.
const Functions *functions_with(Product p) noexcept { return p == kBuilt ? &kOnly : nullptr; }

Product product_in_use() noexcept { return kBuilt; }

}  // namespace ext_tuq::math

#endif
