/* menu_main: the main and game menus of the title. */
#include "game/menu_main.h"
#include "game/credits.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/menu_options.h"
#include "game/menu_play.h"
#include "game/menu_profile.h"
#include "game/music_queue.h"
#include "r7f/r7f.h"

// Builds the title's two fixed menus from row tables and handles presses on their rows. Each
// handler turns its untyped data pointer back into the game instance, then selects another menu
// slot, changes the instance's state or does both, and returns 1. Menus made on demand (options,
// play mode, leaderboards) are created before their slot is selected; the last two are both shown
// through the dynamic slot.
static const int QB_QUIT_FADE_TICKS = 60;
// One over the 60 ticks of the fade, so 60 steps of it add up to 1. Change the two values together
// to keep the song's end matched to the fade.
static const float QB_QUIT_SONG_RATE = 1.0f / 60.0f;

static QB_INSTANCE *qb_menu_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

R7F_GUI *qb_create_main_menu(QB_INSTANCE *instance)
{
    // Rows lie 48 apart, from 0 to 192. The count passed to qb_menu_build is a literal, so a row
    // added or removed here needs that number changed as well.
    const QB_MENU_ROW_SPEC rows[] = {
        {"GAME", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_main_game, "Play the Game"},
        {"OPTIONS", QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_main_options,
         "Change Game Options"},
        {"CREDITS", QB_MENU_CENTRE_X, 96, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_main_credits,
         "See Who Made the Game"},
        {"PRIVACY", QB_MENU_CENTRE_X, 144, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_main_privacy,
         "See Privacy Information"},
        {"QUIT", QB_MENU_CENTRE_X, 192, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_main_quit, nullptr},
    };
    return qb_menu_build(rows, 5, 120.0f, 480.0f, instance);
}

R7F_GUI *qb_create_game_menu(QB_INSTANCE *instance)
{
    const QB_MENU_ROW_SPEC rows[] = {
        {"PLAY", QB_MENU_CENTRE_X, 0, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_game_play, "Play the Game"},
        {"PROFILE", QB_MENU_CENTRE_X, 48, QB_MENU_FONT_LARGE, QB_MENU_ROW_BORROW, qb_menu_proc_profiles_view,
         "View Profile"},
        {"LEADERBOARDS", QB_MENU_CENTRE_X, 96, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_game_leaderboards,
         "View Leaderboards"},
        {"BACK", QB_MENU_CENTRE_X, 144, QB_MENU_FONT_LARGE, QB_MENU_ROW, qb_menu_proc_game_back, nullptr},
    };
    return qb_menu_build(rows, 4, 120.0f, 480.0f, instance);
}

int qb_menu_proc_main_game(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // The refresh needs both the list and the profile; when either is null it is skipped and the
    // game menu still opens.
    if(instance->level_list && instance->profile)
        qb_update_unlocked_level_list(instance->level_list, instance->profile);
    qb_select_menu(QB_MENU_GAME, instance);
    return 1;
}

int qb_menu_proc_main_options(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Both captions are passed because the options menu keeps the last ones it was given, which
    // may be those of the first-run setup.
    qb_create_options_menu("OPTIONS", "BACK", instance);
    qb_select_menu(QB_MENU_OPTIONS, instance);
    return 1;
}

int qb_menu_proc_main_credits(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    qb_credits_initialize(&instance->credits, 0, instance);
    instance->state = QB_STATE_TITLE_CREDITS;
    // -1 is no row's index, so no title row stays selected while the credits run.
    qb_menu_set_current_selection(-1, instance);
    return 1;
}

int qb_menu_proc_main_privacy(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    instance->state = QB_STATE_PRIVACY;
    qb_menu_set_current_selection(-1, instance);
    return 1;
}

/* The quit confirmation; while that dialog is not built, its YES is taken at once. */
int qb_menu_proc_main_quit(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    if(instance->menu[QB_MENU_QUIT])
    {
        qb_select_menu(QB_MENU_QUIT, instance);
        return 1;
    }
    instance->state = QB_STATE_TITLE_EXIT;
    // Both colours are black and only alpha moves, from 0 to 1, so the picture darkens from clear
    // to solid black.
    qb_fade_to(instance->effects, al_map_rgba_f(0, 0, 0, 0), al_map_rgba_f(0, 0, 0, 1), QB_QUIT_FADE_TICKS);
    qb_finish_current_song(instance->music_queue, QB_QUIT_SONG_RATE);
    return 1;
}

int qb_menu_proc_game_play(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Set before the play mode menu is built, so that anything reading the count from then on
    // finds 1.
    instance->player_count = 1;
    qb_create_play_mode_menu(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_game_players_single_player(void *data, int element, R7F_GUI *gui)
{
    return qb_menu_proc_game_play(data, element, gui);
}

int qb_menu_proc_game_leaderboards(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = qb_menu_instance(data);
    // Each visit starts from mode slot 0 and type 0, whatever was viewed last. The reset has to
    // come first, as both values are passed to the menu builder below.
    instance->leaderboard_mode_slot = 0;
    instance->leaderboard_type = 0;
    instance->highlight_on = 0;
    // Unloading comes before the download is started; in the other order it could discard what the
    // new request had set up.
    _qb_unload_leaderboard(instance);
    qb_create_leaderboard_menu(instance->leaderboard_mode_slot, instance->leaderboard_type, instance);
    qb_download_scores(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    instance->state = QB_STATE_TITLE_LEADERBOARDS;
    return 1;
}

int qb_menu_proc_game_back(void *data, int, R7F_GUI *)
{
    qb_select_menu(QB_MENU_MAIN, qb_menu_instance(data));
    return 1;
}
