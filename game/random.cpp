/* random: rand, srand and the clock seed, each behind the test hook. */
#include "game/random.h"
#include "game/random_internal.h"

#include <cstdlib>
#include <ctime>

// Sends draws, seeds and clock reads to the installed procedures, or to the C library where none
// is set.
static QB_RANDOM_HOOK _qb_random_hook = {nullptr, nullptr, nullptr, nullptr};

int qb_rand(void)
{
    if(_qb_random_hook.rand_proc)
        return _qb_random_hook.rand_proc(_qb_random_hook.data);
    return std::rand();
}

void qb_srand(uint32_t seed)
{
    if(_qb_random_hook.rand_proc)
    {
        // With a draw procedure installed, the library generator is left unseeded even if
        // srand_proc is null.
        if(_qb_random_hook.srand_proc)
            _qb_random_hook.srand_proc(_qb_random_hook.data, seed);
        return;
    }
    std::srand(seed);
}

uint32_t qb_clock_seed(void)
{
    if(_qb_random_hook.clock_seed_proc)
        return _qb_random_hook.clock_seed_proc(_qb_random_hook.data);
    return static_cast<uint32_t>(std::time(nullptr));
}

void _qb_set_random_hook(const QB_RANDOM_HOOK *hook)
{
    // The record is copied, but its data pointer must stay valid while installed.
    if(hook)
        _qb_random_hook = *hook;
    else
        _qb_random_hook = QB_RANDOM_HOOK{nullptr, nullptr, nullptr, nullptr};
}
