/* tutorial: the guided first game. */
#ifndef QB_TUTORIAL_H
#define QB_TUTORIAL_H

struct QB_INSTANCE;

void qb_game_tutorial_logic(QB_INSTANCE *instance);
void qb_game_tutorial_render(QB_INSTANCE *instance);

#endif
