/* rng: the framework's random number generator. A 32-bit linear congruential
   generator that hands out the upper 16 bits of each step; the caller owns the
   state, so independent streams can run side by side and be replayed from a seed. */
#ifndef R7F_RNG_H
#define R7F_RNG_H

#include <cstdint>

typedef uint32_t R7F_RNG_STATE;

/* starts the generator over from a seed */
void r7f_srand(R7F_RNG_STATE *state, uint32_t seed);
/* the next value, 0 to 65535 */
int r7f_rand(R7F_RNG_STATE *state);
/* the next value in 0 to n - 1, or 0 when n is not positive */
int r7f_random(R7F_RNG_STATE *state, int n);
/* the next fraction in [0, 1) */
double r7f_drand(R7F_RNG_STATE *state);
/* the next value in [0, maximum) */
double r7f_drandom(R7F_RNG_STATE *state, double maximum);

#endif
