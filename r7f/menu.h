/* menu: native window menus with click and update procedures per item id. */
#ifndef R7F_MENU_H
#define R7F_MENU_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

void r7f_update_menus(void *data);
int r7f_process_menu_click(int item_id, void *data);
bool r7f_handle_menu_resize(void);

#endif
