/* player_internal: the player module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_PLAYER_INTERNAL_H
#define QB_PLAYER_INTERNAL_H

#include "game/player.h"
#include "game/sprites_internal.h"

/* Test seam: the player's sounds go to this procedure instead of the instance's
   sample slots; null puts the samples back. */
void _qb_set_player_sound_proc(QB_SPRITE_SOUND_PROC proc, void *data);

#endif
