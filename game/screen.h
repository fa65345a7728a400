/* screen: draws the game in play. */
#ifndef QB_SCREEN_H
#define QB_SCREEN_H

struct QB_INSTANCE;

void qb_game_render(QB_INSTANCE *instance);

#endif
