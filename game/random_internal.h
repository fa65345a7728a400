/* random_internal: the random module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_RANDOM_INTERNAL_H
#define QB_RANDOM_INTERNAL_H

#include "game/random.h"

typedef struct QB_RANDOM_HOOK
{
    int (*rand_proc)(void *data);                 /* stands in for rand */
    void (*srand_proc)(void *data, uint32_t seed); /* stands in for srand; may be null */
    uint32_t (*clock_seed_proc)(void *data);      /* stands in for the time in seconds */
    void *data;
} QB_RANDOM_HOOK;

/* Installs a hook (copied); null goes back to the runtime library and the clock. */
void _qb_set_random_hook(const QB_RANDOM_HOOK *hook);

#endif
