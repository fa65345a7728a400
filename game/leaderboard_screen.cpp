// STAND-IN: the leaderboard screens
/* leaderboard_screen: stand-in until the leaderboard screens are complete. */
#include "game/leaderboard_screen.h"
#include "game/instance.h"

void qb_create_leaderboard_menu(int, int, QB_INSTANCE *)
{
}
