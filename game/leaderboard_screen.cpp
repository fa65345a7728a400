// STAND-IN: the leaderboard screens
/* leaderboard_screen: stand-in until the leaderboard screens are complete; BACK
   returns to the menu each screen was opened from. */
#include "game/leaderboard_screen.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/menu_profile.h"

static int qb_leaderboard_back(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    instance->state = QB_STATE_TITLE;
    qb_select_menu(instance->highlight_on ? QB_MENU_MAIN : QB_MENU_GAME, instance);
    return 1;
}

static int qb_high_scores_back(void *data, int, R7F_GUI *)
{
    qb_create_profile_menu(static_cast<QB_INSTANCE *>(data));
    return 1;
}

static void qb_build_stand_in(const char *title, R7F_GUI_ELEMENT_PROC back, QB_INSTANCE *instance)
{
    const QB_MENU_ROW_SPEC rows[] = {
        {title, QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_LABEL_BORROW, nullptr, nullptr},
        {"BACK", QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, back, nullptr},
    };
    qb_menu_build_dynamic(rows, 2, instance);
}

void qb_create_leaderboard_menu(int, int, QB_INSTANCE *instance)
{
    qb_build_stand_in("LEADERBOARDS", qb_leaderboard_back, instance);
}

void qb_create_high_scores_menu(int, int, QB_INSTANCE *instance)
{
    qb_build_stand_in("HIGH SCORES", qb_high_scores_back, instance);
}
