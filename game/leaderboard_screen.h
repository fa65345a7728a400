/* leaderboard_screen: the leaderboard and personal high-score screens (stand-in:
   each shows its title and BACK only). */
#ifndef QB_LEADERBOARD_SCREEN_H
#define QB_LEADERBOARD_SCREEN_H

struct QB_INSTANCE;

/* builds the leaderboard of a mode slot and type into the dynamic slot */
void qb_create_leaderboard_menu(int mode, int type, QB_INSTANCE *instance);
/* builds the player's own best scores of a mode slot and type into the dynamic slot */
void qb_create_high_scores_menu(int mode, int type, QB_INSTANCE *instance);

#endif
