/*
 * The public header as a C99 host sees it: compiled with -std=c99 -pedantic
 * -Werror, linked against the library, and run as a test.
 *
 * The version macros are integers and a matching string; every export
 * converts to a pointer to the one function type without a cast, the type
 * serves to declare and define a host's own function, and a call through the
 * pointer reaches the library.
 */
#include "ext_tuq.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* The version macros as a host tests them: integers in #if, and a string
 * that spells the three. */
#if !defined(EXT_TUQ_VERSION_MAJOR) || EXT_TUQ_VERSION_MAJOR < 1 || EXT_TUQ_VERSION_MINOR < 0 || \
    EXT_TUQ_VERSION_PATCH < 0
#error "ext_tuq.h gives no usable EXT_TUQ_VERSION_MAJOR, _MINOR, _PATCH"
#endif
#define SPELL_(x) #x
#define SPELL(x) SPELL_(x)
static const char version_from_parts[] =
    SPELL(EXT_TUQ_VERSION_MAJOR) "." SPELL(EXT_TUQ_VERSION_MINOR) "." SPELL(EXT_TUQ_VERSION_PATCH);

/* A host-side function of the same type, declared through the typedef. */
static ExternalFunction host_side;

static void host_side(void *arg1, void *arg2, const double *inputs, const int32_t *active,
                      double *outputs, int32_t *active_echo) {
    (void)arg1;
    (void)arg2;
    outputs[0] = inputs[0];
    *active_echo = *active;
}

/* The eleven exports in ordinal order. */
static ExternalFunction *const exports[11] = {
    TUQ_RADIATOR_CALC, TUQ_TRANSM_IRRAD_CALC, BOREHOLE, EXT_TUQ1, MPUK, MPUK_,
    RANDOM_UNIFORM, SOLAR_RADIATION, TRANSMRAD_4WALLDISTRIB, WATER, WATER2,
};

int main(void) {
    ExternalFunction *f = MPUK_;
    ExternalFunction *g = host_side;
    const double in[5] = {5, 3, 80, 50, 8};
    double out[2] = {0, 0};
    int32_t active = 1, echo = 0;
    size_t k;
    double rel;

    if (strcmp(version_from_parts, EXT_TUQ_VERSION_STRING) != 0) {
        fprintf(stderr, "EXT_TUQ_VERSION_STRING \"%s\" is not %s\n", EXT_TUQ_VERSION_STRING,
                version_from_parts);
        return 1;
    }
    /* The build's version is the release's, or the release's with a suffix
     * saying it is not that release ("-dev..."). */
    if (strncmp(EXT_TUQ_VERSION_FULL, EXT_TUQ_VERSION_STRING, strlen(EXT_TUQ_VERSION_STRING)) != 0 ||
        (EXT_TUQ_VERSION_FULL[strlen(EXT_TUQ_VERSION_STRING)] != '\0' &&
         strncmp(EXT_TUQ_VERSION_FULL + strlen(EXT_TUQ_VERSION_STRING), "-dev", 4) != 0)) {
        fprintf(stderr, "EXT_TUQ_VERSION_FULL \"%s\" is not %s or %s-dev...\n", EXT_TUQ_VERSION_FULL,
                EXT_TUQ_VERSION_STRING, EXT_TUQ_VERSION_STRING);
        return 1;
    }

    for (k = 0; k < sizeof exports / sizeof exports[0]; ++k) {
        if (exports[k] == NULL) {
            fprintf(stderr, "export %u resolves to null\n", (unsigned)(k + 1));
            return 1;
        }
    }

    /* The pipe pair at DN50, series 3: q1 = 11.4155239415 W/m. */
    f(NULL, NULL, in, NULL, out, NULL);
    rel = (out[0] - 11.4155239415) / 11.4155239415;
    if (!(rel < 5e-12 && rel > -5e-12)) {
        fprintf(stderr, "MPUK_ through a C pointer gave q1 = %.17g\n", out[0]);
        return 1;
    }

    g(NULL, NULL, in, &active, out, &echo);
    if (out[0] != 5 || echo != 1) {
        fprintf(stderr, "host-side function of the export type misbehaved\n");
        return 1;
    }
    return 0;
}
