/* leaderboard_screen: the leaderboard and personal high-score screens. */
#ifndef QB_LEADERBOARD_SCREEN_H
#define QB_LEADERBOARD_SCREEN_H

struct QB_INSTANCE;

void qb_create_leaderboard_menu(int mode, int type, QB_INSTANCE *instance);

#endif
