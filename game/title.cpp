/* title: stand-in until the title screen is complete; it draws a plain background. */
#include "game/title.h"
#include "game/instance.h"

void qb_title_logic(QB_INSTANCE *)
{
}

void qb_title_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_title_exit_logic(QB_INSTANCE *)
{
}

void qb_title_exit_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_title_to_game_logic(QB_INSTANCE *)
{
}

void qb_title_to_game_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}
