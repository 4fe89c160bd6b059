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
 * ext_tuq_exports.h, installed beside this header and included below,
 * declares the exports and gives the lengths of their vectors, so that a
 * host sizes its arrays from the header:
 *
 *   EXT_TUQ_INPUTS_<name>, EXT_TUQ_OUTPUTS_<name>   doubles read and written
 *                                                   (EXT_TUQ_INPUTS_MPUK_ is 5)
 *   EXT_TUQ_MAX_INPUTS, EXT_TUQ_MAX_OUTPUTS         the longest of any export
 *   EXT_TUQ_EXPORT_COUNT                            the number of exports
 *   EXT_TUQ_FOR_EACH_EXPORT(X)                      X(ordinal, name, inputs,
 *                                                   outputs, active) for each
 *
 *   double in[EXT_TUQ_INPUTS_MPUK_] = {5, 3, 80, 50, 8};
 *   double out[EXT_TUQ_OUTPUTS_MPUK_];
 *   MPUK_(NULL, NULL, in, NULL, out, NULL);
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

#ifdef __cplusplus
}
#endif

/* The exports, declared with this type, and the lengths of their vectors. */
#include "ext_tuq_exports.h"

#endif /* EXT_TUQ_H */
