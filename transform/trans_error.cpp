/*
 * Holds the single definition behind the header's extern, starting at kTransOK.
 */
#include "trans_error.h"

int16_t gImageTransError = kTransOK;
