/* session_states_internal: the session_states module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SESSION_STATES_INTERNAL_H
#define QB_SESSION_STATES_INTERNAL_H

#include "game/session_states.h"

/* the personal high score and best word of the game's mode */
void _qb_update_high_scores(QB_INSTANCE *instance);

#endif
