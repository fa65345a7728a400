/* rng: the framework's random number generator. A 32-bit linear congruential
   generator that hands out the upper 16 bits of each step; the caller owns the
   state, so independent streams can run side by side and be replayed from a seed. */
#ifndef R7F_RNG_H
#define R7F_RNG_H

#include <cstdint>

typedef uint32_t R7F_RNG_STATE;

void r7f_srand(R7F_RNG_STATE *state, uint32_t seed);
int r7f_rand(R7F_RNG_STATE *state);
int r7f_random(R7F_RNG_STATE *state, int n);
double r7f_drand(R7F_RNG_STATE *state);
double r7f_drandom(R7F_RNG_STATE *state, double maximum);

#endif
