/* menu: stand-in until the menu driver is complete. */
#include "game/menu.h"
#include "game/instance.h"

void qb_title_process_menu(int, QB_INSTANCE *)
{
}
