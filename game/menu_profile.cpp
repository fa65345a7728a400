// STAND-IN: the profile menus and the legacy profile import menu
/* menu_profile: stand-in until the profile menus are complete; no import menu is
   built, and the profile menu leaves the dynamic slot empty. */
#include "game/menu_profile.h"
#include "game/instance.h"
#include "game/menu.h"
#include "r7f/gui.h"

void qb_create_profile_menu(QB_INSTANCE *instance)
{
    r7f_destroy_gui(instance->menu[QB_MENU_DYNAMIC]);
    instance->menu[QB_MENU_DYNAMIC] = nullptr;
}

bool qb_create_import_profile_menu(QB_INSTANCE *)
{
    return false;
}
