/* session: the game in play, its set-up, tick and end. */
#ifndef QB_SESSION_H
#define QB_SESSION_H

#include "game/messages.h"
#include "r7f/rng.h"

struct QB_INSTANCE;

typedef struct QB_GAME
{
    R7F_RNG_STATE rng_state;
    QB_MESSAGE_QUEUE messages;
} QB_GAME;

void qb_game_logic(QB_INSTANCE *instance);

#endif
