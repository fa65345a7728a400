/* session: stand-in until the game session is complete. */
#include "game/session.h"

void qb_game_logic(QB_INSTANCE *)
{
}
