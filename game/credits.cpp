// STAND-IN: the credits and privacy screens
/* credits: stand-in until the credits and privacy screens are complete; both
   screens go straight back to the main menu. */
#include "game/credits.h"
#include "game/instance.h"
#include "game/menu.h"

static void qb_credits_back_to_title(QB_INSTANCE *instance)
{
    instance->state = QB_STATE_TITLE;
    qb_select_menu(QB_MENU_MAIN, instance);
}

void qb_title_credits_logic(QB_INSTANCE *instance)
{
    qb_credits_back_to_title(instance);
}

void qb_title_credits_render(QB_INSTANCE *instance)
{
    qb_title_render(instance);
}

void qb_privacy_logic(QB_INSTANCE *instance)
{
    qb_credits_back_to_title(instance);
}

void qb_privacy_render(QB_INSTANCE *instance)
{
    qb_title_render(instance);
}

void qb_credits_initialize(QB_CREDITS *credits, int, QB_INSTANCE *)
{
    credits->position = 0.0f;
}
