// STAND-IN: the short question menus and the name entry
/* menu_dialog: stand-in until the dialog menus are complete. */
#include "game/menu_dialog.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/menu_profile.h"
#include "game/text.h"
#include "modules/profile.h"

/* Ends the entry; an empty or blank name keeps the profile's old one. */
int qb_menu_proc_play_new_ok(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    if(!instance || !instance->text_entry)
        return 1;
    qb_end_text_entry(instance->text_entry);
    if(instance->profile)
        qb_take_text_entry_name(instance->text_entry, instance->profile->name, QB_PROFILE_NAME_SIZE);
    qb_create_profile_menu(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_play_new_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    if(instance->text_entry)
        qb_end_text_entry(instance->text_entry);
    qb_create_profile_menu(instance);
    return 1;
}

void qb_create_name_entry_menu(QB_INSTANCE *instance)
{
    const char *text = instance->text_entry ? instance->text_entry->text : "";
    const QB_MENU_ROW_SPEC rows[] = {
        {"ENTER NAME", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL_BORROW, nullptr, nullptr},
        {text, QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_nop, nullptr},
        {"OK", QB_MENU_CENTRE_X, 96, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_play_new_ok, nullptr},
        {"CANCEL", QB_MENU_CENTRE_X, 144, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_play_new_cancel,
         nullptr},
    };
    qb_menu_build_dynamic(rows, 4, instance);
}
