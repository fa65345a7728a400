/* menu_common: row building and slot handling shared by the title menus. */
#include "game/menu_common.h"
#include "game/instance.h"
#include "game/menu.h"

// Turns arrays of row specs into GUI lists and looks after the menu slots that hold them.
// qb_menu_build creates and centres a list, and qb_menu_build_dynamic puts one in the dynamic slot
// after emptying it. The selection helpers work on whichever menu is current and accept an empty
// slot.
bool qb_menu_add_row(R7F_GUI *menu, const QB_MENU_ROW_SPEC &row, QB_INSTANCE *instance)
{
    // The slot's address is stored, not the font; the letter-tile driver compares that address to
    // choose the cell size.
    void **font = reinterpret_cast<void **>(&instance->font[row.font]);
    if(!r7f_add_gui_text_element(menu, row.procedure, row.caption, font, row.x, row.y, al_map_rgba_f(0, 0, 0, 1),
                                 row.flags))
        return false;
    return !row.description || r7f_describe_last_gui_element(menu, row.description);
}

R7F_GUI *qb_menu_build(const QB_MENU_ROW_SPEC *rows, int count, float top, float bottom, QB_INSTANCE *instance)
{
    R7F_GUI *menu = r7f_create_gui(0, 0);
    if(!menu)
        return nullptr;
    for(int i = 0; i < count; i++)
        qb_menu_add_row(menu, rows[i], instance);
    r7f_center_gui(menu, top, bottom);
    return menu;
}

void qb_menu_clear_slot(int id, QB_INSTANCE *instance)
{
    if(id < 0 || id >= QB_MAX_MENUS)
        return;
    r7f_destroy_gui(instance->menu[id]);
    instance->menu[id] = nullptr;
}

R7F_GUI *qb_menu_build_dynamic(const QB_MENU_ROW_SPEC *rows, int count, QB_INSTANCE *instance)
{
    // The old list is gone from here on, so a failed build leaves the slot empty.
    qb_menu_clear_slot(QB_MENU_DYNAMIC, instance);
    instance->menu[QB_MENU_DYNAMIC] = qb_menu_build(rows, count, 0.0f, 480.0f, instance);
    return instance->menu[QB_MENU_DYNAMIC];
}

static R7F_GUI *qb_menu_current(const QB_INSTANCE *instance)
{
    int id = instance->current_menu;
    return id >= 0 && id < QB_MAX_MENUS ? instance->menu[id] : nullptr;
}

int qb_menu_current_selection(const QB_INSTANCE *instance)
{
    const R7F_GUI *menu = qb_menu_current(instance);
    return menu ? menu->selected : -1;
}

void qb_menu_set_current_selection(int selection, QB_INSTANCE *instance)
{
    // An index past the end becomes -1: selecting 5 in a four-row menu selects nothing.
    if(R7F_GUI *menu = qb_menu_current(instance))
        menu->selected = selection < menu->element_count ? selection : -1;
}
