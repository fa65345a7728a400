/* hazards: which hazard comes to a story level, when, and where it starts. The
   level's chances fill a chart of ten kinds; a timer sends one drawn from it every
   few seconds into the first free sprite slot: a laser from one edge along the
   player's row or column, a bomb near the player, or a shower of three spikes
   inside the player's move range. The sprites module runs them from there. */
#ifndef QB_HAZARDS_H
#define QB_HAZARDS_H

#include "game/sprites.h"

#define QB_HAZARD_CHART_SIZE 10

struct QB_INSTANCE;

/* the current level's weighting: each entry a sprite kind (laser, bomb or spike) */
extern int32_t qb_hazard_chart[QB_HAZARD_CHART_SIZE];

/* rebuilds the hazard chart for the player's current level; the entries filled */
int qb_update_hazard_chart(QB_INSTANCE *instance);
/* one tick of the hazard timer */
void qb_game_hazard_logic(QB_INSTANCE *instance);
/* places a hazard of the sprite's kind near the player; 1 when one was placed */
int qb_game_initialize_hazard(QB_SPRITE *sprite, QB_INSTANCE *instance);
/* ticks until the next hazard for a level delay in seconds: the delay give or take
   up to 2.5 seconds */
int32_t qb_hazard_delay_ticks(int32_t delay_seconds);

#endif
