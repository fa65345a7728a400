/* menu_dialog: the short question menus of the game (the title's quit question,
   the window-close question, the pause menus, the dialogs after a game, the
   tutorial skip, the unlock question) and the name entry. Their rows move the game
   between states and start the fades, songs and cut-scenes that go with that. */
#ifndef QB_MENU_DIALOG_H
#define QB_MENU_DIALOG_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* builders of the fixed dialogs; none when the list cannot be made */
R7F_GUI *qb_create_quit_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_game_exit_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_game_paused_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_scene_paused_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_game_over_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_retry_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_tutorial_menu(QB_INSTANCE *instance);
R7F_GUI *qb_create_profile_unlock_menu(QB_INSTANCE *instance);
/* builds the name entry into the dynamic slot over the instance's text entry;
   false when it cannot be made */
bool qb_create_name_entry_menu(QB_INSTANCE *instance);

/* pauses play: the pause menu, in the lower half while a cut-scene shows */
void qb_show_pause_menu(QB_INSTANCE *instance);

/* "REALLY QUIT?" */
int qb_menu_proc_main_quit_yes(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_main_quit_no(void *data, int element, R7F_GUI *gui);
/* the window-close question */
int qb_menu_proc_game_paused_2_exit(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_paused_2_continue(void *data, int element, R7F_GUI *gui);
/* the pause menus */
int qb_menu_proc_game_paused_quit(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_paused_view_tutorial(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_paused_continue(void *data, int element, R7F_GUI *gui);
/* after a lost story game */
int qb_menu_proc_game_over_retry(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_over_give_up(void *data, int element, R7F_GUI *gui);
/* after a casual, puzzle or guru game */
int qb_menu_proc_game_retry(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_game_quit(void *data, int element, R7F_GUI *gui);
/* "SKIP TUTORIAL?" */
int qb_menu_proc_tutorial_skip_yes(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_tutorial_skip_no(void *data, int element, R7F_GUI *gui);
/* "UNLOCK CONTENT?": both answers save the profile */
int qb_menu_proc_profile_unlock_yes(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_profile_unlock_no(void *data, int element, R7F_GUI *gui);
/* the name entry: the typed row does nothing; OK takes the name over (an empty or
   blank name keeps the old one), CANCEL keeps the old name */
int qb_menu_proc_play_new_name(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_new_ok(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_new_cancel(void *data, int element, R7F_GUI *gui);

#endif
