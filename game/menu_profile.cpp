// STAND-IN: the profile menus and the legacy profile import menu
/* menu_profile: stand-in until the profile menus are complete; no import menu is built. */
#include "game/menu_profile.h"
#include "game/instance.h"

bool qb_create_import_profile_menu(QB_INSTANCE *)
{
    return false;
}
