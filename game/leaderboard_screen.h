/* leaderboard_screen: the online leaderboard screen (the top ten of one board, high
   scores or best words, of one game mode) and the personal high-score screen (the
   profile's own high score and best word of one mode). Both are built whole into the
   dynamic menu slot and rebuilt whenever what they show changes. */
#ifndef QB_LEADERBOARD_SCREEN_H
#define QB_LEADERBOARD_SCREEN_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* builds the leaderboard screen of a mode slot and type into the dynamic slot; false
   when the menu cannot be made */
bool qb_create_leaderboard_menu(int slot, int type, QB_INSTANCE *instance);
/* true while the leaderboard screen is the menu on show */
bool qb_leaderboard_screen_shown(const QB_INSTANCE *instance);
/* the line the leaderboard screen shows under its rows, or none */
const char *qb_leaderboard_screen_line(const QB_INSTANCE *instance);
/* builds the high-score screen of a mode slot into the dynamic slot (the type is unused) */
bool qb_create_high_scores_menu(int slot, int type, QB_INSTANCE *instance);

/* the leaderboard screen's arrows: the mode before or after, the other type */
int qb_menu_proc_leaderboard_previous_mode(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_leaderboard_next_mode(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_leaderboard_toggle_type(void *data, int element, R7F_GUI *gui);
/* leaves the leaderboard screen for the menu it was reached from */
int qb_menu_proc_leaderboards_done(void *data, int element, R7F_GUI *gui);
/* selects the game menu */
int qb_menu_proc_leaderboards_back(void *data, int element, R7F_GUI *gui);
/* the high-score screen's arrows: the mode before or after */
int qb_menu_proc_high_scores_previous_mode(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_high_scores_next_mode(void *data, int element, R7F_GUI *gui);
/* goes back to the profile menu */
int qb_menu_proc_high_scores_done(void *data, int element, R7F_GUI *gui);

#endif
