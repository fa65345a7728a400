// STAND-IN: the play menus
/* menu_play: stand-in until the play menus are complete; no game can be chosen. */
#include "game/menu_play.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_common.h"

static int qb_menu_proc_play_mode_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_GAME, static_cast<QB_INSTANCE *>(data));
    return 1;
}

void qb_create_play_mode_menu(QB_INSTANCE *instance)
{
    const QB_MENU_ROW_SPEC rows[] = {
        {"GAME TYPE", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL_BORROW, nullptr, nullptr},
        {"BACK", QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_play_mode_back,
         "Back to Previous Menu"},
    };
    qb_menu_build_dynamic(rows, 2, instance);
}
