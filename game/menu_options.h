/* menu_options: the options menu, also shown as the first-run setup: the video mode
   (window or full screen), the music and sound volumes in steps of 5 from 0 to 200
   per cent, and whether scores are uploaded. Each value row has a "<" and a ">"
   button; every change rebuilds the menu with the same button still selected. */
#ifndef QB_MENU_OPTIONS_H
#define QB_MENU_OPTIONS_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* builds the options menu into its slot; a null caption keeps the last one given;
   always 1 (the slot stays empty when the list cannot be made) */
int qb_create_options_menu(const char *title, const char *back, QB_INSTANCE *instance);

/* value buttons */
int _qb_menu_proc_options_video_mode_toggle(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_music_left(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_music_right(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_sound_left(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_sound_right(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_internet_left(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_internet_right(void *data, int element, R7F_GUI *gui);
/* the controls option has no row; these step it through 0, 1 and 2 */
int qb_menu_proc_options_controls_left(void *data, int element, R7F_GUI *gui);
int qb_menu_proc_options_controls_right(void *data, int element, R7F_GUI *gui);
/* leaves the options: the first run is over, the preferences are stored, main menu */
int qb_menu_proc_options_back(void *data, int element, R7F_GUI *gui);

#endif
