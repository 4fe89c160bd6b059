/* Prints the installed header's version, calls MPUK_ of the installed library
 * through ExternalFunction and prints the two heat losses; exits nonzero when
 * q1 is not the reference value. */
#include <stdio.h>

#include "ext_tuq.h"

int main(void) {
    ExternalFunction *pair_loss = MPUK_;
    /* DN50, series 3, 80/50 °C, ground 8 °C; the lengths from the header. */
    const double inputs[EXT_TUQ_INPUTS_MPUK_] = {5, 3, 80, 50, 8};
    double outputs[EXT_TUQ_OUTPUTS_MPUK_] = {0, 0};
    /* MPUK_ does not use the active word: both pointers may be null. */
    pair_loss(NULL, NULL, inputs, NULL, outputs, NULL);
    printf("ext_tuq %s\n", EXT_TUQ_VERSION_STRING);
    printf("q1 = %.12g W/m\nq2 = %.12g W/m\n", outputs[0], outputs[1]);
    return outputs[0] > 11.41552394135 && outputs[0] < 11.41552394155 ? 0 : 1;
}
