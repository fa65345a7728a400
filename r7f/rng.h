/* rng: the framework's random number generator; the caller owns the 32-bit state. */
#ifndef R7F_RNG_H
#define R7F_RNG_H

#include <cstdint>

typedef uint32_t R7F_RNG_STATE;

#endif
