/* menu_play: the play menus between the game menu's PLAY row and the start of a
   game: the game type, a story's menu and its levels, the other stories, the mode
   menu of casual, puzzle and guru games, the paged level list and the music
   mode's playlists. All of them live in the dynamic menu slot and are rebuilt on
   every step; the game starts with a fade to black into the title-to-game state. */
#ifndef QB_MENU_PLAY_H
#define QB_MENU_PLAY_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* levels a page of the level list shows */
#define QB_PLAY_LEVELS_PER_PAGE 9

/* the user-data key of the remembered level of casual, puzzle and guru games */
#define QB_PLAY_LEVEL_SECTION "Preferences"
#define QB_PLAY_LEVEL_KEY     "Level"

/* builds GAME TYPE into the dynamic slot; false when no menu could be made */
bool qb_create_play_mode_menu(QB_INSTANCE *instance);

/* rows of GAME TYPE */
int qb_menu_proc_play_mode_story(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_extra_stories(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_casual(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_puzzle(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_guru(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_music(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_back(void *data, int element, R7F_GUI *gui);

/* a row of SELECT STORY: plays the story of that row */
int qb_menu_proc_play_mode_extra_stories_select(void *data, int element, R7F_GUI *gui);
/* back to GAME TYPE */
int qb_menu_proc_play_select_cancel(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_mode_other_back(void *data, int element, R7F_GUI *gui);

/* rows of the level list */
int qb_menu_proc_play_select_level(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_random(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_level_previous_page(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_level_next_page(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_level_cancel(void *data, int element, R7F_GUI *gui);

/* rows of SELECT PLAYLIST */
int qb_menu_proc_play_select_playlist_story(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_playlist_all(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_playlist_select(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_select_playlist_shuffle(void *data, int element, R7F_GUI *gui);

/* back to the game menu */
int qb_menu_proc_game_players_back(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_play_cancel(void *data, int element, R7F_GUI *gui);

#endif
