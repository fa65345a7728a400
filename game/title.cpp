/* title: stand-in until the title screen is complete; it draws a plain background. */
#include "game/title.h"
#include "game/instance.h"
#include "game/menu.h"
#include "r7f/gui.h"

bool qb_title_load_data(QB_INSTANCE *, bool)
{
    return true;
}

void qb_title_free_data(QB_INSTANCE *)
{
}

bool qb_title_init(QB_INSTANCE *instance)
{
    qb_set_menu_driver(instance);
    return true;
}

void qb_title_exit(QB_INSTANCE *instance)
{
    for(R7F_GUI *&menu : instance->menu)
    {
        r7f_destroy_gui(menu);
        menu = nullptr;
    }
}

void qb_title_logic(QB_INSTANCE *)
{
}

void qb_title_render(QB_INSTANCE *)
{
    _qb_render_plain_background();
}

void qb_title_word_logic(QB_INSTANCE *)
{
}

void qb_title_word_render(R7F_FONT *, float, QB_INSTANCE *)
{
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
