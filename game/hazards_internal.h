/* hazards_internal: the hazards module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_HAZARDS_INTERNAL_H
#define QB_HAZARDS_INTERNAL_H

#include "game/hazards.h"
#include "game/sprites_internal.h"

/* Test seam: null puts back the instance's sample playing. */
void _qb_set_hazard_sound_proc(QB_SPRITE_SOUND_PROC proc, void *data);

#endif
