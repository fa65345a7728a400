// STAND-IN: the short question menus and the name entry
/* menu_dialog: stand-in until the dialog menus are complete. */
#include "game/menu_dialog.h"
#include "game/instance.h"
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
    return 1;
}
