/* menu_play internals: the builders that only the play menus call, the rows whose
   procedures stay inside the module, the game start, and the story figures, open
   to the tests. */
#ifndef QB_MENU_PLAY_INTERNAL_H
#define QB_MENU_PLAY_INTERNAL_H

#include "game/menu_play.h"

/* builders of the dynamic slot; each destroys what the slot held; false without a menu */
bool qb_create_play_story_select_menu(QB_INSTANCE *instance, int story);
bool qb_create_play_select_menu(QB_INSTANCE *instance);
bool qb_create_play_extra_stories_menu(QB_INSTANCE *instance);
bool qb_create_play_select_music_menu(QB_INSTANCE *instance);
/* the mode menu of casual, puzzle, guru and music games; 0 when no menu could be made */
int qb_create_play_mode_other_menu(QB_INSTANCE *instance);

/* rows of a story's menu */
int _qb_menu_proc_play_story_new(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_continue(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_select_level(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_intro(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_ending(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_cancel(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_story_select_level_pick(void *data, int element, R7F_GUI *gui);

/* rows of the mode menu */
int _qb_menu_proc_play_mode_other_select_level(void *data, int element, R7F_GUI *gui);
int _qb_menu_proc_play_mode_other_start_game(void *data, int element, R7F_GUI *gui);

/* player 0 starts at level: fade to black, the menu song finishes, title-to-game */
void _qb_menu_start_game(QB_INSTANCE *instance, int level);

/* the level START GAME plays: the remembered one while it is unlocked, else a
   random unlocked one; -1 when no level is unlocked */
int _qb_menu_play_choose_level(QB_INSTANCE *instance);

/* levels of story k passed, whether it is complete, and its percentage (0 to 100) */
int _qb_play_story_levels_passed(const QB_INSTANCE *instance, int story);
bool _qb_play_story_complete(const QB_INSTANCE *instance, int story);
int _qb_play_story_percentage(const QB_INSTANCE *instance, int story);
/* a story's caption: its name, or "STORY" (main story) or "STORY <k>" without one */
const char *_qb_play_story_caption(const QB_INSTANCE *instance, int story, char *buffer, int size);

#endif
