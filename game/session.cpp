/* session: stand-in until the game session is complete; a game end leaves play for
   the tally outside the story modes and sends the character away in them. */
#include "game/session.h"
#include "game/instance.h"
#include "game/scoring.h"

#define QB_PUZZLE_TALLY_DELAY 60

void qb_game_logic(QB_INSTANCE *)
{
}

void qb_game_end(QB_INSTANCE *instance)
{
    QB_PLAYER *player = &instance->game.players[0];
    if(qb_game_mode_is_story(instance->game.mode))
    {
        instance->game.tiles[player->row * QB_BOARD_COLUMNS + player->column].letter = QB_TILE_EMPTY;
        player->motion = QB_PLAYER_MOTION_FLY_AWAY;
        return;
    }
    instance->state = QB_STATE_GAME_TALLY;
    instance->tally_delay = instance->game.mode == QB_MODE_PUZZLE ? QB_PUZZLE_TALLY_DELAY : 0;
    player->hover_column = -1;
    player->hover_row = -1;
}
