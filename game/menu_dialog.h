/* menu_dialog: the short question menus and the name entry (stand-in: the name
   entry menu with its OK and CANCEL rows only). */
#ifndef QB_MENU_DIALOG_H
#define QB_MENU_DIALOG_H

#include "r7f/gui.h"

struct QB_INSTANCE;

/* builds the name entry into the dynamic slot: the typed name, OK and CANCEL */
void qb_create_name_entry_menu(QB_INSTANCE *instance);
/* ends the entry, takes the typed name over and shows the profile menu again */
int qb_menu_proc_play_new_ok(void *data, int element, R7F_GUI *gui);
/* ends the entry keeping the old name and shows the profile menu again */
int qb_menu_proc_play_new_cancel(void *data, int element, R7F_GUI *gui);

#endif
