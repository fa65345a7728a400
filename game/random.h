/* random: the one place the game reaches the runtime library's rand, srand and the
   clock that seeds its generators. Tests install a hook record to make every draw
   and seed repeatable; without one the runtime library and the wall clock serve. */
#ifndef QB_RANDOM_H
#define QB_RANDOM_H

#include <cstdint>

/* rand (), or the hook's draw */
int qb_rand(void);
/* srand (seed), or the hook's */
void qb_srand(uint32_t seed);
/* the current time in whole seconds, or the hook's seed */
uint32_t qb_clock_seed(void);

#endif
