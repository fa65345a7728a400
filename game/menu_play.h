/* menu_play: the play menus that lead from PLAY to a game (stand-in: the game type
   menu holds only its title and BACK, which returns to the game menu). */
#ifndef QB_MENU_PLAY_H
#define QB_MENU_PLAY_H

struct QB_INSTANCE;

/* builds the GAME TYPE menu into the dynamic slot */
void qb_create_play_mode_menu(QB_INSTANCE *instance);

#endif
