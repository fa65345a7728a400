/* menu_profile: the profile menus and the legacy profile import (stand-in until the
   profile menus are complete). */
#ifndef QB_MENU_PROFILE_H
#define QB_MENU_PROFILE_H

struct QB_INSTANCE;

/* builds the profile menu into the dynamic slot (stand-in: only empties the slot) */
void qb_create_profile_menu(QB_INSTANCE *instance);
/* builds the import menu from the given legacy file; false when it gives no profiles */
bool qb_create_import_profile_menu(QB_INSTANCE *instance);

#endif
