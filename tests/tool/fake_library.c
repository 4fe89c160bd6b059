/*
 * A stand-in for the library, for the tool's tests: the eleven exports with
 * the one function type, each writing marks instead of physics. The n-th
 * call of the process writes outputs[k] = 1000 n + k for each of the
 * export's outputs and, for the exports that echo the active word,
 * 1000 n + the word to active_echo. A row of the tool's output then says
 * which call made it.
 */
#define EXT_TUQ_BUILDING
#include "ext_tuq.h"

static int32_t calls;

static void mark(double *outputs, int n_out, const int32_t *active, int32_t *active_echo) {
    ++calls;
    for (int k = 0; k < n_out; ++k) outputs[k] = 1000.0 * calls + k;
    if (active_echo) *active_echo = 1000 * calls + *active;
}

#define FAKE(name, n_out, echoes)                                                          \
    void name(void *arg1, void *arg2, const double *inputs, const int32_t *active,         \
              double *outputs, int32_t *active_echo) {                                     \
        (void)arg1;                                                                        \
        (void)arg2;                                                                        \
        (void)inputs;                                                                      \
        mark(outputs, n_out, active, (echoes) ? active_echo : 0);                          \
    }

FAKE(TUQ_RADIATOR_CALC, 3, 1)
FAKE(TUQ_TRANSM_IRRAD_CALC, 5, 1)
FAKE(BOREHOLE, 4, 0)
FAKE(EXT_TUQ1, 1, 1)
FAKE(MPUK, 5, 0)
FAKE(MPUK_, 2, 0)
FAKE(RANDOM_UNIFORM, 1, 1)
FAKE(SOLAR_RADIATION, 5, 1)
FAKE(TRANSMRAD_4WALLDISTRIB, 5, 1)
FAKE(WATER, 3, 0)
FAKE(WATER2, 3, 0)
