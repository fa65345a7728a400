/* menu: stand-in until the menu driver is complete. */
#include "game/menu.h"
#include "game/instance.h"

void qb_title_process_menu(int, QB_INSTANCE *)
{
}

void qb_select_menu(int id, QB_INSTANCE *instance)
{
    instance->previous_menu = instance->current_menu;
    instance->current_menu = id;
}
