/* menu_internal: the menu module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_MENU_INTERNAL_H
#define R7F_MENU_INTERNAL_H

#include "r7f/menu.h"

/* The native menu calls, replaceable so tests can watch them without a display. */
typedef struct
{
    int (*append_item)(ALLEGRO_MENU *parent, const char *title, uint16_t id, int flags, ALLEGRO_MENU *submenu);
    int (*get_item_flags)(ALLEGRO_MENU *menu, int position);
    void (*set_item_flags)(ALLEGRO_MENU *menu, int position, int flags);
} R7F_MENU_DRIVER;

/* replaces the native menu calls; none restores Allegro's */
void _r7f_set_menu_driver(const R7F_MENU_DRIVER *driver);

#endif
