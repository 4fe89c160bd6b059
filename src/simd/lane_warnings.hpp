// Included first by the files whose functions are compiled for AVX2 or
// AVX-512 through target attributes; switches off two warnings that do not
// apply to them for the rest of the file.
//
// -Wpsabi: the generic vectors cross no boundary compiled apart (every
// helper is inlined into the target functions), so the ABI of passing them
// by value, which GCC notes differs without the instruction set, never
// applies.
// -Wuninitialized, -Wmaybe-uninitialized: GCC 12's gather and AVX-512
// intrinsics start their results from _mm*_undefined_*() and warn, once
// inlined, that the value is uninitialised (GCC bug 105593).
#ifndef EXT_TUQ_SIMD_LANE_WARNINGS_HPP
#define EXT_TUQ_SIMD_LANE_WARNINGS_HPP

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#endif
