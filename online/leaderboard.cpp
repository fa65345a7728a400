/* leaderboard: stand-in until the online client is complete. */
#include "online/leaderboard.h"

void r7net_destroy_leaderboard(R7NET_LEADERBOARD *)
{
}
