// STAND-IN: the credits and privacy screens
/* credits: stand-in until the credits and privacy screens are complete. */
#include "game/credits.h"
#include "game/instance.h"
#include "game/instance_internal.h"

void qb_title_credits_logic(QB_INSTANCE *)
{
}

void qb_title_credits_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_privacy_logic(QB_INSTANCE *)
{
}

void qb_privacy_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_credits_initialize(QB_CREDITS *credits, int, QB_INSTANCE *)
{
    credits->position = 0.0f;
}
