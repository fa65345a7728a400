/* menu_main: the title's main menu (GAME, OPTIONS, CREDITS, PRIVACY, QUIT) and the
   game menu under it (PLAY, PROFILE, LEADERBOARDS, BACK), with their procedures. */
#ifndef QB_MENU_MAIN_H
#define QB_MENU_MAIN_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* the main menu, centred under the logo; none when the list cannot be made */
R7F_GUI *qb_create_main_menu(QB_INSTANCE *instance);
/* the game menu, centred under the logo; none when the list cannot be made */
R7F_GUI *qb_create_game_menu(QB_INSTANCE *instance);

/* main menu rows */
int qb_menu_proc_main_game(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_main_options(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_main_credits(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_main_privacy(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_main_quit(void *data, int element, R7F_GUI *gui);

/* game menu rows; the single-player procedure is PLAY's twin and has no row */
int qb_menu_proc_game_play(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_players_single_player(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_leaderboards(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_back(void *data, int element, R7F_GUI *gui);

#endif
