/* title: stand-in until the title screen is complete; it draws a plain background
   and builds only the dialog menus. */
#include "game/title.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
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
    struct
    {
        int id;
        R7F_GUI *(*create)(QB_INSTANCE *);
    } const dialogs[] = {
        {QB_MENU_GAME_OVER, qb_create_game_over_menu},   {QB_MENU_GAME_PAUSED, qb_create_game_paused_menu},
        {QB_MENU_SCENE_PAUSED, qb_create_scene_paused_menu}, {QB_MENU_TUTORIAL, qb_create_tutorial_menu},
        {QB_MENU_GAME_EXIT, qb_create_game_exit_menu},   {QB_MENU_QUIT, qb_create_quit_menu},
        {QB_MENU_RETRY, qb_create_retry_menu},           {QB_MENU_PROFILE_UNLOCK, qb_create_profile_unlock_menu},
    };
    for(const auto &dialog : dialogs)
    {
        instance->menu[dialog.id] = dialog.create(instance);
        if(!instance->menu[dialog.id])
            return false;
    }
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
