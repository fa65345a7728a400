/* menu: the menu table and the menu driver that runs and draws menus. */
#ifndef QB_MENU_H
#define QB_MENU_H

#define QB_MENU_MAIN      0
#define QB_MENU_OPTIONS   2
#define QB_MENU_GAME_OVER 5
#define QB_MENU_GAME_EXIT 8
#define QB_MENU_RETRY     10
#define QB_MENU_GAME_OVERLAY 12
#define QB_MENU_DYNAMIC   17

struct QB_INSTANCE;

void qb_title_process_menu(int id, QB_INSTANCE *instance);
/* makes a menu current, remembering the one before */
void qb_select_menu(int id, QB_INSTANCE *instance);

#endif
