// STAND-IN: the tutorial
/* tutorial: stand-in until this screen is complete; it draws a plain background. */
#include "game/tutorial.h"
#include "game/instance.h"
#include "game/instance_internal.h"

void qb_game_tutorial_logic(QB_INSTANCE *)
{
}

void qb_game_tutorial_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}
