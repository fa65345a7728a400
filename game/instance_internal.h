/* instance_internal: the instance module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_INSTANCE_INTERNAL_H
#define QB_INSTANCE_INTERNAL_H

#include "game/instance.h"

/* clears the screen to the plain background of screens still being built */
void _qb_render_plain_background(void);

/* the display size seen by the last logic tick; zero before the first */
void _qb_reset_display_size_memory(void);

/* the logic tick's leaderboard step: starts a requested download, or takes the one
   that has ended and shows it where a screen waits for it */
void _qb_leaderboard_logic(QB_INSTANCE *instance);

#endif
