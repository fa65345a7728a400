/* tutorial_internal: the tutorial's internal steps, shared with the tests. */
#ifndef QB_TUTORIAL_INTERNAL_H
#define QB_TUTORIAL_INTERNAL_H

#include "game/tutorial.h"

/* The text shown at a step of a mode's tutorial (the basic texts below step 14),
   or none when the step shows none. */
const char *_qb_tutorial_text(int mode, int step);

/* The tile near the player where a power-up of the story tutorial goes: two draws
   of rand, column first; never the player's own tile. */
void _qb_tutorial_powerup_tile(int player_column, int player_row, int *column, int *row);

#endif
