/*
 * ext_tuq: building-services physics for simulation hosts.
 *
 * Every export has the one signature ExternalFunction. A host loads the
 * library, resolves an export by its name and calls it with:
 *
 *   arg1, arg2   never read and never dereferenced (may be null)
 *   inputs       the input vector (doubles, read only)
 *   active       the active word (read only, by the six active exports)
 *   outputs      the output vector (doubles, written only)
 *   active_echo  receives the active word (written only, by the six active
 *                exports)
 *
 * Every export reads all its inputs before it writes its first output, so one
 * array may serve as both vectors. functions.md lists the positions each
 * export reads and writes, with symbols, units and ranges; it is installed
 * with the other pages, the changelog and the licence in share/doc/ext_tuq
 * under the install prefix (the Debian package: /usr/share/doc/ext-tuq; the
 * source tree: docs/).
 *
 * ext_tuq_version.h, installed beside this header, gives the version:
 * EXT_TUQ_VERSION_MAJOR, _MINOR, _PATCH and EXT_TUQ_VERSION_STRING.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef EXT_TUQ_H
#define EXT_TUQ_H

#include <stdint.h>

#include "ext_tuq_version.h"

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(EXT_TUQ_BUILDING)
#    define EXT_TUQ_API __declspec(dllexport)
#  else
#    define EXT_TUQ_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define EXT_TUQ_API __attribute__((visibility("default")))
#else
#  define EXT_TUQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The one function type of every export, and of every pointer a loader holds. */
typedef void ExternalFunction(void *arg1, void *arg2, const double *inputs,
                              const int32_t *active, double *outputs,
                              int32_t *active_echo);

/* Ordinal and export, as in the Windows export directory. */
EXT_TUQ_API ExternalFunction TUQ_RADIATOR_CALC;      /*  1 radiator output        */
EXT_TUQ_API ExternalFunction TUQ_TRANSM_IRRAD_CALC;  /*  2 window transmission    */
EXT_TUQ_API ExternalFunction BOREHOLE;               /*  3 borehole U-pipe        */
EXT_TUQ_API ExternalFunction EXT_TUQ1;               /*  4 uniform draw           */
EXT_TUQ_API ExternalFunction MPUK;                   /*  5 twin pipe heat loss    */
EXT_TUQ_API ExternalFunction MPUK_;                  /*  6 pipe pair heat loss    */
EXT_TUQ_API ExternalFunction RANDOM_UNIFORM;         /*  7 runtime uniform draw   */
EXT_TUQ_API ExternalFunction SOLAR_RADIATION;        /*  8 extraterrestrial sun   */
EXT_TUQ_API ExternalFunction TRANSMRAD_4WALLDISTRIB; /*  9 radiation over a room  */
EXT_TUQ_API ExternalFunction WATER;                  /* 10 water-draw counts      */
EXT_TUQ_API ExternalFunction WATER2;                 /* 11 water-draw counts, reduced trials */

#ifdef __cplusplus
}
#endif

#endif /* EXT_TUQ_H */
