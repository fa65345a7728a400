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
/* numbers the next item made 1 again */
void r7f_reset_menus(void);
/* appends an item with its click and update procedures; its id, or -1 for a separator (no title) or a full table */
int r7f_add_menu_item(ALLEGRO_MENU *parent, const char *title, int flags, ALLEGRO_MENU *submenu,
                      R7F_MENU_PROC proc, R7F_MENU_UPDATE_PROC update_proc);
/* sets the flags of the item at a position in the menu */
void r7f_set_menu_item_flags(ALLEGRO_MENU *menu, int position, int flags);
/* calls the clicked item's procedure; its result, or 0 when menus are off or the item has none */
int r7f_process_menu_click(int item_id, void *data);
/* calls every item's update procedure when a refresh was asked for */
void r7f_update_menus(void *data);
/* asks for every item's state to be updated on the next tick */
void r7f_refresh_menus(void);
/* puts the menu on the display's window and refits the default view; false when it cannot be attached */
bool r7f_attach_menu(ALLEGRO_MENU *menu);
/* turns menu clicks on or off; the setting now in force */
bool r7f_enable_menus(bool enable);
/* true when menu clicks reach their procedures */
bool r7f_menus_enabled(void);
/* gives the display back the size it had when its menu was attached, when a resize is owed; always true */
bool r7f_handle_menu_resize(void);

#endif
