/* session_internal: the session module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef QB_SESSION_INTERNAL_H
#define QB_SESSION_INTERNAL_H

#include "game/session.h"

/* the end of the win state */
void _qb_game_back_to_title(QB_INSTANCE *instance);
/* frees the character's and the pool's collision boxes */
void _qb_game_free_collision_boxes(QB_GAME *game);
/* frees what a game holds beyond its records: boxes, levels and cut-scene */
void _qb_game_release(QB_INSTANCE *instance);
/* true when a leaderboard follows the game: uploads are on and a word was scored */
bool _qb_game_uploads_follow(QB_INSTANCE *instance);
/* asks for the leaderboard of the game's mode and makes its menu current */
void _qb_game_show_leaderboard(QB_INSTANCE *instance);

#endif
