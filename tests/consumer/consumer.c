/* Prints the installed header's version, calls MPUK_ of the installed library
 * through ExternalFunction and prints the two heat losses; exits nonzero when
 * q1 is not the reference value. */
#include <stdio.h>

#include "ext_tuq.h"

int main(void) {
    ExternalFunction *pair_loss = MPUK_;
    const double inputs[5] = {5, 3, 80, 50, 8}; /* DN50, series 3, 80/50 °C, ground 8 °C */
    double outputs[2] = {0, 0};
    /* MPUK_ does not use the active word: both pointers may be null. */
    pair_loss(NULL, NULL, inputs, NULL, outputs, NULL);
    printf("ext_tuq %s\n", EXT_TUQ_VERSION_STRING);
    printf("q1 = %.12g W/m\nq2 = %.12g W/m\n", outputs[0], outputs[1]);
    return outputs[0] > 11.41552394135 && outputs[0] < 11.41552394155 ? 0 : 1;
}
