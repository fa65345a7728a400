/* player: stand-in until the player module is complete; only the life-loss rule. */
#include "game/player.h"
#include "game/instance.h"

/* A loss never takes the last point: it leaves 1 when it would end in [0, 1) and
   0 only when overspent. A loss demanded at 0 marks the player's life as empty. */
void qb_game_player_subtract_life(float amount, QB_INSTANCE *instance)
{
    QB_PLAYER *player = &instance->game.players[0];
    if(player->life <= 0.0f)
    {
        player->life_empty = true;
        return;
    }
    float life = player->life - amount;
    if(life < 0.0f)
        life = 0.0f;
    else if(life < 1.0f)
        life = 1.0f;
    player->life = life;
}
