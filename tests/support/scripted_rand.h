// A random generator that hands out the values a test scripts, installed through
// the game's random hook: every draw takes the next value, and a draw beyond the
// script gives 0 and is counted.
#ifndef QB_TESTS_SCRIPTED_RAND_H
#define QB_TESTS_SCRIPTED_RAND_H

#include "game/random.h"
#include "game/random_internal.h"

#include <deque>

namespace scripted_rand
{

inline std::deque<int> values;
inline int unscripted = 0;

inline int draw(void *)
{
    if(values.empty())
    {
        unscripted++;
        return 0;
    }
    int value = values.front();
    values.pop_front();
    return value;
}

/* empties the script and installs the hook */
inline void install()
{
    values.clear();
    unscripted = 0;
    QB_RANDOM_HOOK hook = {draw, nullptr, nullptr, nullptr};
    _qb_set_random_hook(&hook);
}

inline void remove()
{
    _qb_set_random_hook(nullptr);
}

} // namespace scripted_rand

#endif
