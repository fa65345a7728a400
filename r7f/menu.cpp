/* menu: stand-in until the native window menus are complete; no menu is attached. */
#include "r7f/menu.h"

void r7f_update_menus(void *)
{
}

int r7f_process_menu_click(int, void *)
{
    return 0;
}

bool r7f_handle_menu_resize(void)
{
    return true;
}
