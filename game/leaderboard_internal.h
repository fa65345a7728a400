/* leaderboard_internal: the leaderboard module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_LEADERBOARD_INTERNAL_H
#define QB_LEADERBOARD_INTERNAL_H

#include "game/leaderboard.h"

void *_qb_leaderboard_download_proc(void *data);
void _qb_leaderboard_destroy_proc(void *object);

/* destroys the shown leaderboard unless a run is loading */
void _qb_unload_leaderboard(QB_INSTANCE *instance);

#endif
