/* leaderboard: user keys and names, score upload and leaderboard download. */
#ifndef R7NET_LEADERBOARD_H
#define R7NET_LEADERBOARD_H

typedef struct R7NET_LEADERBOARD R7NET_LEADERBOARD;

void r7net_destroy_leaderboard(R7NET_LEADERBOARD *leaderboard);

#endif
