/* menu_dialog: the short question menus and the name entry (stand-in: only the
   name entry's OK row, which ends the entry and takes the typed name over). */
#ifndef QB_MENU_DIALOG_H
#define QB_MENU_DIALOG_H

#include "r7f/gui.h"

int qb_menu_proc_play_new_ok(void *data, int element, R7F_GUI *gui);

#endif
