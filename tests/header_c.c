/*
 * The public header as a C99 host sees it: compiled with -std=c99 -pedantic
 * -Werror, linked against the library, and run as a test.
 *
 * The version macros are integers and a matching string; the vectors'
 * lengths are integer constants that size a host's arrays, and the list of
 * exports names each declared export once, with ordinals 1, 2, ... and the
 * longest vectors the header states; every export converts to a pointer to
 * the one function type without a cast, the type serves to declare and
 * define a host's own function, and a call through the pointer reaches the
 * library.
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

/* The lengths as the preprocessor sees them. */
#if EXT_TUQ_INPUTS_MPUK_ != 5 || EXT_TUQ_OUTPUTS_MPUK_ != 2 || EXT_TUQ_MAX_INPUTS < 1
#error "ext_tuq.h gives no usable EXT_TUQ_INPUTS_<name>, EXT_TUQ_OUTPUTS_<name>"
#endif

/* A host's table of the exports, from the header's list. */
struct entry {
    int ordinal;
    const char *name;
    ExternalFunction *f;
    int inputs, outputs, active;
};
#define ENTRY(ordinal, name, inputs, outputs, active) \
    {ordinal, #name, name, inputs, outputs, active},
static const struct entry exports[] = {EXT_TUQ_FOR_EACH_EXPORT(ENTRY)};
#undef ENTRY

int main(void) {
    ExternalFunction *f = MPUK_;
    ExternalFunction *g = host_side;
    const double in[EXT_TUQ_INPUTS_MPUK_] = {5, 3, 80, 50, 8};
    double out[EXT_TUQ_OUTPUTS_MPUK_] = {0, 0};
    int32_t active = 1, echo = 0;
    size_t k, j;
    int most_in = 0, most_out = 0;
    double rel;

    if (strcmp(version_from_parts, EXT_TUQ_VERSION_STRING) != 0) {
        fprintf(stderr, "EXT_TUQ_VERSION_STRING \"%s\" is not %s\n", EXT_TUQ_VERSION_STRING,
                version_from_parts);
        return 1;
    }
    /* The build's version is the release's, or the release's with a suffix
     * saying it is not that release ("-dev..."). */
    {
        const char *full = EXT_TUQ_VERSION_FULL;
        const size_t n = strlen(EXT_TUQ_VERSION_STRING);
        if (strncmp(full, EXT_TUQ_VERSION_STRING, n) != 0 ||
            (full[n] != '\0' && strncmp(&full[n], "-dev", 4) != 0)) {
            fprintf(stderr, "EXT_TUQ_VERSION_FULL \"%s\" is not %s or %s-dev...\n", full,
                    EXT_TUQ_VERSION_STRING, EXT_TUQ_VERSION_STRING);
            return 1;
        }
    }

    if (sizeof exports / sizeof exports[0] != EXT_TUQ_EXPORT_COUNT) {
        fprintf(stderr, "the list has %u exports, EXT_TUQ_EXPORT_COUNT is %d\n",
                (unsigned)(sizeof exports / sizeof exports[0]), EXT_TUQ_EXPORT_COUNT);
        return 1;
    }
    for (k = 0; k < EXT_TUQ_EXPORT_COUNT; ++k) {
        const struct entry *e = &exports[k];
        if (e->f == NULL || e->ordinal != (int)(k + 1) || e->inputs < 0 || e->outputs < 1 ||
            (e->active != 0 && e->active != 1)) {
            fprintf(stderr, "export %u (%s) is listed as ordinal %d, %d inputs, %d outputs, "
                    "active %d, or resolves to null\n",
                    (unsigned)(k + 1), e->name, e->ordinal, e->inputs, e->outputs, e->active);
            return 1;
        }
        for (j = 0; j < k; ++j)
            if (exports[j].f == e->f || strcmp(exports[j].name, e->name) == 0) {
                fprintf(stderr, "%s is listed twice\n", e->name);
                return 1;
            }
        if (e->inputs > most_in) most_in = e->inputs;
        if (e->outputs > most_out) most_out = e->outputs;
    }
    if (most_in != EXT_TUQ_MAX_INPUTS || most_out != EXT_TUQ_MAX_OUTPUTS) {
        fprintf(stderr, "the longest vectors are %d and %d, the header says %d and %d\n", most_in,
                most_out, EXT_TUQ_MAX_INPUTS, EXT_TUQ_MAX_OUTPUTS);
        return 1;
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
