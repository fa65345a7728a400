/* level_list_internal: the level_list module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_LEVEL_LIST_INTERNAL_H
#define QB_LEVEL_LIST_INTERNAL_H

#include "game/level_list.h"

/* the list being sorted by _unlocked_story_mode_name_compare */
extern QB_LEVEL_LIST *_qb_work_level_list;

bool _qb_level_unlocked(const QB_LEVEL_LIST *list, int level, const QB_PROFILE *profile);

#endif
