// The dispatch levels: the one list of them, lowest first, and what each
// brings. Internal to the library.
//
// A level is a vector width and the target attribute its code is compiled
// with; each kernel source is written once over the level's vector type and
// instantiated for every level of the list inside functions carrying that
// attribute (and flatten, so the generic code is inlined and compiled for
// the level there). Each entry of the list names a thin header of this
// directory defining, for level L:
//   EXT_TUQ_TARGET_L   the attributes of L's entry points,
//   struct L           doubles (lanes of a batch block: 1 for a plain double),
//                      words (32-bit lanes of the trial counts' vectors),
//                      name, and available() (whether this processor runs it);
//                      optionally mask_registers (comparisons give masks)
//                      and wide_doubles (lanes for code that compares no
//                      doubles: the pipe pair's blocks, batch/batch.cpp,
//                      and the domain checks' bits, meta/metadata.cpp).
// Adding a level is one entry here plus its header.
#ifndef EXT_TUQ_SIMD_LEVELS_HPP
#define EXT_TUQ_SIMD_LEVELS_HPP

#include "simd/portable.hpp"

// EXT_TUQ_PORTABLE_LEVEL_ONLY (the CMake option of that name) builds the
// portable level alone: the library whose every kernel runs plain code, to
// check the vector levels' results against.
#if defined(EXT_TUQ_PORTABLE_LEVEL_ONLY)
#define EXT_TUQ_LEVELS(X) X(Portable)
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "simd/x86.hpp"
#define EXT_TUQ_X86_LANES 1
#define EXT_TUQ_LEVELS(X) X(Portable) X(Avx2) X(Avx512)
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#include "simd/neon.hpp"
#define EXT_TUQ_NEON_LANES 1
#define EXT_TUQ_LEVELS(X) X(Portable) X(Neon)
#else
#define EXT_TUQ_LEVELS(X) X(Portable)
#endif

namespace ext_tuq::simd {

// The lanes of level L for code that compares no doubles (the pipe pair's
// blocks, the domain checks' bits): its wide_doubles where it names them,
// else its doubles.
template <class L>
inline constexpr int kWideDoubles = [] {
    if constexpr (requires { L::wide_doubles; }) {
        return L::wide_doubles;
    } else {
        return L::doubles;
    }
}();

}  // namespace ext_tuq::simd

#endif
