/* session_internal: the session module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SESSION_INTERNAL_H
#define QB_SESSION_INTERNAL_H

#include "game/session.h"

/* the end of the win state */
void _qb_game_back_to_title(QB_INSTANCE *instance);
/* frees the character's and the pool's collision boxes */
void _qb_game_free_collision_boxes(QB_GAME *game);

#endif
