/* level_internal: the level module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_LEVEL_INTERNAL_H
#define QB_LEVEL_INTERNAL_H

#include "game/level.h"

char *_qb_get_music_path_by_level_name(const char *name, QB_INSTANCE *instance);

#endif
