/* menu: native window menus. The framework numbers the items itself, keeps a click
   and an update procedure per item id, dispatches menu-click events and refreshes
   item states on request once per tick. */
#ifndef R7F_MENU_H
#define R7F_MENU_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>
#include <cstdint>

#define R7F_MAX_MENU_ITEMS 512

typedef int (*R7F_MENU_PROC)(int item_id, void *data);
typedef int (*R7F_MENU_UPDATE_PROC)(ALLEGRO_MENU *parent, int item_id, void *data);

extern int32_t r7f_current_menu_id;
extern R7F_MENU_PROC r7f_menu_proc[R7F_MAX_MENU_ITEMS];
extern R7F_MENU_UPDATE_PROC r7f_menu_update_proc[R7F_MAX_MENU_ITEMS];
extern ALLEGRO_MENU *r7f_menu[R7F_MAX_MENU_ITEMS];
extern bool r7f_menus_allowed;
extern bool r7f_refresh_menus_needed;

/* starts the native dialog add-on that window menus need, once; the framework does
   so itself before it attaches a menu or adds an item (an application that makes
   Allegro menus calls it first). Starting it costs a toolkit start-up that a
   program without menus should not wait for. */
bool r7f_start_native_menus(void);
void r7f_reset_menus(void);
int r7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      R7F_MENU_PROC proc, R7F_MENU_UPDATE_PROC update_proc);
void r7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags);
int r7f_process_menu_click(int item_id, void *data);
void r7f_update_menus(void *data);
void r7f_refresh_menus(void);
bool r7f_attach_menu(ALLEGRO_MENU *menu);
bool r7f_enable_menus(bool enable);
bool r7f_menus_enabled(void);
bool r7f_handle_menu_resize(void);

#endif
