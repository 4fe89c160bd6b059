// The processor's instruction sets, asked directly (not through
// __builtin_cpu_supports, whose runtime support would add start-up code to
// the library): CPUID for the instructions, XGETBV for the register state
// the operating system saves on a context switch.
#include "simd/dispatch.hpp"

#include <atomic>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define EXT_TUQ_X86_CPUID 1
#endif

namespace ext_tuq::simd {

namespace {

enum : int { UNKNOWN = 0, HAS_FMA = 1, HAS_AVX2 = 2, HAS_AVX512 = 4, ASKED = 0x100 };

#if defined(EXT_TUQ_X86_CPUID)
// Leaf 1 ECX: bit 12 FMA, bit 27 OSXSAVE, bit 28 AVX. XCR0: bits 1, 2 SSE
// and AVX state;
// bits 5, 6, 7 opmask, upper halves of zmm0-15, zmm16-31. Leaf 7 EBX: bit 5
// AVX2, 16 AVX512F, 17 AVX512DQ, 28 AVX512CD, 30 AVX512BW, 31 AVX512VL.
int ask_processor() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    int found = 0;
    const unsigned max_leaf = __get_cpuid_max(0, nullptr);
    if (max_leaf < 1) return found;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & osxsave) == 0 || (ecx & avx) == 0) return found;
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0u));
    if ((xcr0_lo & 0x6u) != 0x6u) return found;
    // The vector levels use the fused exact product (simd/vec.hpp): they
    // need FMA as well.
    constexpr unsigned fma = 1u << 12;
    if ((ecx & fma) == 0) return found;
    found |= HAS_FMA;
    if (max_leaf < 7) return found;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned avx2 = 1u << 5;
    if ((ebx & avx2) == 0) return found;
    found |= HAS_AVX2;
    constexpr unsigned v4 = (1u << 16) | (1u << 17) | (1u << 28) | (1u << 30) | (1u << 31);
    if ((ebx & v4) == v4 && (xcr0_lo & 0xE6u) == 0xE6u) found |= HAS_AVX512;
    return found;
}

// The processor's answer, asked on first use (CPUID is slow where a
// hypervisor intercepts it). Threads that race here ask the same processor
// and store the same answer.
constinit std::atomic<int> answer{UNKNOWN};

int features() noexcept {
    int a = answer.load(std::memory_order_relaxed);
    if (a == UNKNOWN) {
        a = ask_processor() | ASKED;
        answer.store(a, std::memory_order_relaxed);
    }
    return a;
}
#endif

constexpr const char *kNames[kLevels] = {
#define EXT_TUQ_LEVEL_NAME(L) level::L::name,
    EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_NAME)
#undef EXT_TUQ_LEVEL_NAME
};

}  // namespace

#if defined(EXT_TUQ_X86_CPUID)
bool fma_available() noexcept { return (features() & HAS_FMA) != 0; }
bool avx2_available() noexcept { return (features() & HAS_AVX2) != 0; }
bool avx512_available() noexcept { return (features() & HAS_AVX512) != 0; }
#endif

bool available(Path p) noexcept {
    switch (p) {
#define EXT_TUQ_LEVEL_CASE(L) \
    case Path::L: return level::L::available();
        EXT_TUQ_LEVELS(EXT_TUQ_LEVEL_CASE)
#undef EXT_TUQ_LEVEL_CASE
    default: return false;
    }
}

Path resolve(Path requested) noexcept {
    int i = requested == Path::Best ? kLevels - 1 : static_cast<int>(requested);
    if (i < 0 || i >= kLevels) i = kLevels - 1;
    while (i > 0 && !available(static_cast<Path>(i))) --i;
    return static_cast<Path>(i);
}

const char *name(Path p) noexcept {
    const int i = static_cast<int>(p);
    return p == Path::Best ? "best" : i >= 0 && i < kLevels ? kNames[i] : "?";
}

}  // namespace ext_tuq::simd
