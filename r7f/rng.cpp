/* rng: a 32-bit linear congruential generator; all arithmetic is modulo 2^32. */
#include "r7f/rng.h"

/* One step; its value is the upper 16 bits of the new state. */
static int _r7f_rng_step(R7F_RNG_STATE *state)
{
    *state = *state * 214013u + 2531011u;
    return static_cast<int>(*state >> 16);
}

void r7f_srand(R7F_RNG_STATE *state, uint32_t seed)
{
    *state = seed;
}

int r7f_rand(R7F_RNG_STATE *state)
{
    return _r7f_rng_step(state);
}

/* A value in 0 to n - 1. A count of 0 or less still takes its step, so streams
   stay aligned, and gives 0. */
int r7f_random(R7F_RNG_STATE *state, int n)
{
    int value = _r7f_rng_step(state);
    if(n <= 0)
        return 0;
    return value % n;
}

/* A 48-bit fraction in [0, 1); the third step gives its most significant bits. */
double r7f_drand(R7F_RNG_STATE *state)
{
    double result;
    do
    {
        double r1 = _r7f_rng_step(state);
        double r2 = _r7f_rng_step(state);
        double r3 = _r7f_rng_step(state);
        result = ((r1 / 65536.0 + r2) / 65536.0 + r3) / 65536.0;
    } while(result >= 1.0);
    return result;
}

double r7f_drandom(R7F_RNG_STATE *state, double maximum)
{
    return r7f_drand(state) * maximum;
}
