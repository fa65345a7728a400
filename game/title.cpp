// STAND-IN: the title screen loads its pictures and logo and builds the dialog menus, but draws a plain background
/* title: stand-in until the title screen is complete; it draws a plain background. */
#include "game/title.h"
#include "game/instance.h"
#include "game/instance_internal.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/startup.h"
#include "r7f/atlas.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/gui.h"

#include <cstdio>

#define QB_BITMAP_TITLE_BG 6
#define QB_BITMAP_TITLE_FG 7

static const char qb_title_name[] = "quorblex";
static const int qb_title_picture_slots[] = {QB_BITMAP_TITLE_BG, QB_BITMAP_TITLE_FG};

static bool qb_title_load_pictures(QB_INSTANCE *instance)
{
    char name[256];
    float scale = instance->resource_scale;
    instance->bitmap[QB_BITMAP_TITLE_BG] =
        r7f_load_bitmap(qb_scaled_name(name, sizeof(name), "data/graphics/core/title_bg.ini", scale), 0, false);
    instance->bitmap[QB_BITMAP_TITLE_FG] =
        r7f_load_bitmap(qb_scaled_name(name, sizeof(name), "data/graphics/core/title_fg.ini", scale), 0, false);
    if(!instance->bitmap[QB_BITMAP_TITLE_BG] || !instance->bitmap[QB_BITMAP_TITLE_FG])
        return false;
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
    {
        char file[64];
        snprintf(file, sizeof(file), "data/graphics/core/logo_%c.ini", qb_title_name[i]);
        instance->title.letter_bitmap[i] =
            r7f_load_bitmap(qb_scaled_name(name, sizeof(name), file, scale), R7F_BITMAP_PAD_ALL, false);
        if(!instance->title.letter_bitmap[i])
            return false;
    }
    int size = static_cast<int>(512 * scale);
    instance->title.logo_atlas = r7f_create_atlas(size, size);
    if(!instance->title.logo_atlas)
        return false;
    for(R7F_BITMAP *letter : instance->title.letter_bitmap)
        r7f_add_bitmap_to_atlas(instance->title.logo_atlas, &letter->bitmap, 0);
    return true;
}

bool qb_title_load_data(QB_INSTANCE *instance, bool stop_timer)
{
    qb_title_free_data(instance);
    if(stop_timer && r7f_timer)
        al_stop_timer(r7f_timer);
    bool loaded = qb_title_load_pictures(instance);
    if(!loaded)
        qb_title_free_data(instance);
    if(stop_timer && r7f_timer)
        al_start_timer(r7f_timer);
    return loaded;
}

void qb_title_free_data(QB_INSTANCE *instance)
{
    for(R7F_BITMAP *&letter : instance->title.letter_bitmap)
    {
        r7f_destroy_bitmap(letter);
        letter = nullptr;
    }
    r7f_destroy_atlas(instance->title.logo_atlas);
    instance->title.logo_atlas = nullptr;
    for(int slot : qb_title_picture_slots)
    {
        r7f_destroy_bitmap(instance->bitmap[slot]);
        instance->bitmap[slot] = nullptr;
    }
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
