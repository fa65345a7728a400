/* menu_dialog: the question menus and the name entry, and what their rows do. The
   fixed dialogs live from start-up to shutdown; the name entry is rebuilt in the
   dynamic slot, and its OK and CANCEL rows replace it with the profile menu, so
   they touch nothing of their own menu once they have rebuilt the slot. */
#include "game/menu_dialog.h"
#include "game/menu_dialog_internal.h"
#include "game/board.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_profile.h"
#include "game/startup.h"
#include "game/music_queue.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/session_states.h"
#include "game/text.h"
#include "game/tutorial.h"
#include "modules/cinema.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/file.h"
#include "r7f/music.h"

// Builds the question menus and the name entry from tables of rows, and carries out what each row
// does when activated. Row procedures receive the instance as their data and mostly act by setting
// instance->state, often along with a fade, the end of the song or a new cut-scene. Story games
// first try to load one of the story's scenes, which replaces instance->cinema, and take a
// scene-less route when that fails. The name entry and both unlock answers end by rebuilding the
// profile menu.
static constexpr int QB_DIALOG_FONT = 0;
static constexpr int QB_DIALOG_ROW = R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_OWN_DATA;
static constexpr int QB_DIALOG_TITLE = QB_DIALOG_ROW | R7F_GUI_FLAG_STATIC;
static constexpr int QB_DIALOG_FADE_TICKS = 60;
static constexpr float QB_DIALOG_SONG_FINISH = 1.0f / 60.0f;
// Half the value used when quitting.
static constexpr float QB_DIALOG_RETRY_SONG_FINISH = 1.0f / 120.0f;
static constexpr float QB_DIALOG_RESUME_FADE = 1.0f / 240.0f;
static constexpr int QB_DIALOG_EXIT_TICKS = 60;
static constexpr int QB_DIALOG_TUTORIAL_CLOSING_STEP = 99;
// With a scene showing, the pause menu is centred between 240 and 480, in the lower half of the
// screen.
static constexpr float QB_DIALOG_PAUSE_TOP_WITH_SCENE = 240.0f;

// Scene loading and game start-up are called through this table, so either can be swapped without
// changing the row procedures.
QB_DIALOG_CALLS qb_dialog_calls = {qb_load_cinema_script, qb_game_initialize};

/* one row of a dialog table */
typedef struct QB_DIALOG_ROW_DEF
{
    const char *caption;
    int y;
    int flags;
    R7F_GUI_ELEMENT_PROC procedure;
    const char *description;
} QB_DIALOG_ROW_DEF;

static QB_INSTANCE *_qb_dialog_instance(void *data)
{
    // The cast is unchecked: whoever activates a row must pass the QB_INSTANCE, as the shared menu
    // input code does.
    return static_cast<QB_INSTANCE *>(data);
}

/* Builds a dialog from its rows, centred between top and 480; none on any failure. */
template <int N>
static R7F_GUI *_qb_dialog_build(QB_INSTANCE *instance, const QB_DIALOG_ROW_DEF (&rows)[N], float top)
{
    R7F_GUI *menu = r7f_create_gui(0, 0);
    if(!menu)
        return nullptr;
    // Elements keep the address of the font slot, so the instance must outlive its menus. Slot 0
    // gives these dialogs the large 32-pixel letter cells.
    void **font = reinterpret_cast<void **>(&instance->font[QB_DIALOG_FONT]);
    for(const QB_DIALOG_ROW_DEF &row : rows)
    {
        bool ok = r7f_add_gui_text_element(menu, row.procedure, row.caption, font, QB_MENU_CENTRE_X, row.y,
                                           al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), row.flags);
        // The description attaches to the element added last, so it has to follow its own row
        // directly.
        if(ok && row.description)
            ok = r7f_describe_last_gui_element(menu, row.description);
        // A partly filled menu is destroyed, so callers get either every row or null.
        if(!ok)
        {
            r7f_destroy_gui(menu);
            return nullptr;
        }
    }
    // Centring waits until all rows are in, as it has to take the complete list into account.
    r7f_center_gui(menu, top, 480.0f);
    return menu;
}

// NO stays the last row because Escape activates the last one; with YES there, Escape would quit.
// The top of 120 puts the middle of the range at (120 + 480) / 2 = 300 instead of 240.
R7F_GUI *qb_create_quit_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"REALLY QUIT?", 0, QB_DIALOG_TITLE, nullptr, nullptr},
        {"YES", 48, QB_DIALOG_ROW, qb_menu_proc_main_quit_yes, nullptr},
        {"NO", 96, QB_DIALOG_ROW, qb_menu_proc_main_quit_no, nullptr},
    };
    return _qb_dialog_build(instance, rows, 120.0f);
}

// KEEP PLAYING comes last so that Escape returns to the game instead of leaving it.
R7F_GUI *qb_create_game_exit_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"EXIT TO OS", 0, QB_DIALOG_ROW, qb_menu_proc_game_paused_2_exit, "Exit the Game"},
        {"KEEP PLAYING", 48, QB_DIALOG_ROW, qb_menu_proc_game_paused_2_continue, "Back to the Game In Progress"},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

R7F_GUI *qb_create_game_paused_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"QUIT", 240, QB_DIALOG_ROW, qb_menu_proc_game_paused_quit, "Quit the Game"},
        {"VIEW TUTORIAL", 288, QB_DIALOG_ROW, qb_menu_proc_game_paused_view_tutorial, "View the Tutorial"},
        {"CONTINUE", 336, QB_DIALOG_ROW, qb_menu_proc_game_paused_continue, "Back to the Game In Progress"},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

// Shares its quit and continue procedures with the game's pause menu, so a change to either
// procedure affects both menus.
R7F_GUI *qb_create_scene_paused_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"QUIT", 240, QB_DIALOG_ROW, qb_menu_proc_game_paused_quit, "Quit the Game"},
        {"CONTINUE", 288, QB_DIALOG_ROW, qb_menu_proc_game_paused_continue, "Back to the Game In Progress"},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

// The empty title has no letter cells and so draws nothing while it stays empty, but it still
// takes index 0, which makes RETRY element 1 and GIVE UP element 2.
R7F_GUI *qb_create_game_over_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"", 0, QB_DIALOG_TITLE, nullptr, nullptr},
        {"RETRY", 240, QB_DIALOG_ROW, qb_menu_proc_game_over_retry, nullptr},
        {"GIVE UP", 288, QB_DIALOG_ROW, qb_menu_proc_game_over_give_up, nullptr},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

R7F_GUI *qb_create_retry_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"PLAY AGAIN", 240, QB_DIALOG_ROW, qb_menu_proc_game_retry, nullptr},
        {"QUIT", 288, QB_DIALOG_ROW, qb_menu_proc_game_quit, nullptr},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

// YES is the answer that skips, and NO, as the last row, is what Escape chooses.
R7F_GUI *qb_create_tutorial_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"SKIP TUTORIAL?", 0, QB_DIALOG_TITLE, nullptr, nullptr},
        {"YES", 48, QB_DIALOG_ROW, qb_menu_proc_tutorial_skip_yes, "Skip to the Game"},
        {"NO", 96, QB_DIALOG_ROW, qb_menu_proc_tutorial_skip_no, "Continue Tutorial"},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

// Both rows lead to _qb_dialog_answer_unlock; NO actively clears the flag instead of merely
// closing the menu.
R7F_GUI *qb_create_profile_unlock_menu(QB_INSTANCE *instance)
{
    static const QB_DIALOG_ROW_DEF rows[] = {
        {"UNLOCK CONTENT?", 0, QB_DIALOG_TITLE, nullptr, nullptr},
        {"YES", 48, QB_DIALOG_ROW, qb_menu_proc_profile_unlock_yes, nullptr},
        {"NO", 96, QB_DIALOG_ROW, qb_menu_proc_profile_unlock_no, nullptr},
    };
    return _qb_dialog_build(instance, rows, 0.0f);
}

/* The typed row shows the entry's own text, so it follows the typing live. */
bool qb_create_name_entry_menu(QB_INSTANCE *instance)
{
    r7f_destroy_gui(instance->menu[QB_MENU_DYNAMIC]);
    instance->menu[QB_MENU_DYNAMIC] = nullptr;
    // The row borrows this text, so the text entry must stay alive for as long as the menu does.
    // Without an entry the row is an empty caption.
    const char *typed = instance->text_entry ? instance->text_entry->text : "";
    // The table is not static because the typed text can differ from call to call. Its rows leave
    // out R7F_GUI_FLAG_OWN_DATA, as the literals last for the whole program and the typed row has
    // to follow the entry.
    const QB_DIALOG_ROW_DEF rows[] = {
        {"ENTER NAME", 0, R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_STATIC, nullptr, nullptr},
        {typed, 48, R7F_GUI_FLAG_CENTRED, qb_menu_proc_play_new_name, nullptr},
        {"OK", 96, R7F_GUI_FLAG_CENTRED, qb_menu_proc_play_new_ok, nullptr},
        {"CANCEL", 144, R7F_GUI_FLAG_CENTRED, qb_menu_proc_play_new_cancel, nullptr},
    };
    instance->menu[QB_MENU_DYNAMIC] = _qb_dialog_build(instance, rows, 0.0f);
    // After a failed build the dynamic slot is null and the caller gets false.
    return instance->menu[QB_MENU_DYNAMIC] != nullptr;
}

void qb_show_pause_menu(QB_INSTANCE *instance)
{
    // Recentred on every pause, since the same menu serves play with and without a scene.
    float top = instance->cinema ? QB_DIALOG_PAUSE_TOP_WITH_SCENE : 0.0f;
    r7f_center_gui(instance->menu[QB_MENU_GAME_PAUSED], top, 480.0f);
    qb_select_menu(QB_MENU_GAME_PAUSED, instance);
    // paused_from_state is not set here, though the quit row reads it to choose the state to leave
    // through.
    instance->state = QB_STATE_GAME_PAUSED;
}

static void _qb_dialog_fade_to_black(QB_INSTANCE *instance)
{
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f),
               QB_DIALOG_FADE_TICKS);
}


static bool _qb_dialog_story_mode(const QB_INSTANCE *instance)
{
    return qb_game_mode_is_story(instance->game.mode);
}

/* the script of player 0's story that pick chooses; none outside a story */
static const char *_qb_dialog_story_script(const QB_INSTANCE *instance, const char *QB_STORY_MODE::*pick)
{
    const QB_LEVEL_LIST *list = instance->level_list;
    int story = instance->game.players[0].story_index;
    // The index must lie within both the allocated story array and the fixed maximum of 16; a
    // player outside any story, or a list without stories, yields null.
    if(!list || !list->stories || story < 0 || story >= list->story_capacity || story >= QB_MAX_STORY_MODES)
        return nullptr;
    // The member pointer selects the field: passing &QB_STORY_MODE::quit_script returns
    // stories[story].quit_script.
    return list->stories[story].*pick;
}

/* Replaces the instance's cut-scene with one of the story's scenes, with the logic
   timer stopped while the script loads; true when it loaded. */
static bool _qb_dialog_load_story_scene(QB_INSTANCE *instance, const char *QB_STORY_MODE::*pick)
{
    // The old scene goes first, even when the story turns out to have no script, so a false result
    // means that instance->cinema is null.
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
    const char *path = _qb_dialog_story_script(instance, pick);
    if(!path)
        return false;
    // Timer events could otherwise pile up while the file is read.
    if(r7f_timer)
        al_stop_timer(r7f_timer);
    instance->cinema = qb_dialog_calls.load_scene(path, instance->resource_scale);
    // Restarted whether or not the scene loaded; after a failed load the game still needs its
    // ticks.
    if(r7f_timer)
        al_start_timer(r7f_timer);
    return instance->cinema != nullptr;
}

/* the live game stands still behind the scene */
static void _qb_dialog_still_view(QB_INSTANCE *instance)
{
    qb_set_cinema_view_callbacks(instance->cinema, qb_game_paused_view_logic, qb_game_render);
}

static void _qb_dialog_resume_music(QB_INSTANCE *instance)
{
    r7f_resume_music();
    qb_set_music_fade_speed(instance->music_queue, QB_DIALOG_RESUME_FADE);
}

int qb_menu_proc_main_quit_yes(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // This only begins the exit: the state changes at once, while the fade to black takes 60
    // ticks.
    instance->state = QB_STATE_TITLE_EXIT;
    _qb_dialog_fade_to_black(instance);
    qb_finish_current_song(instance->music_queue, QB_DIALOG_SONG_FINISH);
    return 1;
}

int qb_menu_proc_main_quit_no(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // Naming the previous menu has the same effect as going back with a negative id: from quit
    // menu 9 with previous 0, the current menu becomes 0 and the previous one 9.
    qb_select_menu(instance->previous_menu, instance);
    return 1;
}

int qb_menu_proc_game_paused_2_exit(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    qb_finish_current_song(instance->music_queue, QB_DIALOG_SONG_FINISH);
    // The game does not end here; a 60-tick countdown starts and the state stays as it is.
    instance->exit_countdown = QB_DIALOG_EXIT_TICKS;
    return 1;
}

/* the states in which a close request paused the music */
static bool _qb_dialog_close_paused_music(int state)
{
    return state == QB_STATE_GAME_INTRO || state == QB_STATE_GAME_WIN || state == QB_STATE_MUSIC;
}

int qb_menu_proc_game_paused_2_continue(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // Must look at previous_state, the state to be restored below, because in other states the
    // music was not paused by the close request.
    if(_qb_dialog_close_paused_music(instance->previous_state))
        _qb_dialog_resume_music(instance);
    qb_block_cinema_skip();
    instance->state = instance->previous_state;
    return 1;
}

/* A story's quit scene that cannot be read still leaves through the game's exit,
   to the title's theme fading in from black rather than a black screen. */
int qb_menu_proc_game_paused_quit(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    if(_qb_dialog_story_mode(instance))
    {
        // Loading the quit scene also destroys the scene that was paused, so there is nothing left
        // to return to from here.
        bool scene = _qb_dialog_load_story_scene(instance, &QB_STORY_MODE::quit_script);
        qb_block_cinema_skip();
        if(!scene)
        {
            // Returns before the song and fade calls below, which belong to the route that stays
            // in a quit state for a while.
            qb_game_quit_to_title(instance);
            return 1;
        }
        _qb_dialog_still_view(instance);
        instance->state = QB_STATE_GAME_QUIT;
    }
    else
        instance->state = instance->paused_from_state == QB_STATE_MUSIC ? QB_STATE_MUSIC_QUIT : QB_STATE_GAME_QUIT;
    // Reached by story games with a scene and by all other modes; a music game has picked
    // QB_STATE_MUSIC_QUIT by now, the rest QB_STATE_GAME_QUIT.
    qb_finish_current_song(instance->music_queue, QB_DIALOG_SONG_FINISH);
    _qb_dialog_fade_to_black(instance);
    return 1;
}

int qb_menu_proc_game_paused_view_tutorial(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // The paused scene is dropped because the game is about to be initialised anew.
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
    // Set before the game is initialised, so the request is already in place during start-up.
    instance->tutorial_forced = true;
    qb_dialog_calls.game_initialize(instance, QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_UNCOUNTED);
    instance->state = QB_STATE_GAME;
    return 1;
}

int qb_menu_proc_game_paused_continue(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // Three routes lead back: a story tries its continue scene first, a music game resumes its
    // song, and any other mode goes straight to the state that qb_play_state_after_pause picks.
    if(_qb_dialog_story_mode(instance))
    {
        /* without its scene play resumes as when the scene is over */
        if(_qb_dialog_load_story_scene(instance, &QB_STORY_MODE::continue_script))
        {
            _qb_dialog_still_view(instance);
            instance->state = QB_STATE_GAME_CONTINUE;
        }
        else
            instance->state = qb_play_state_after_pause(instance);
        qb_block_cinema_skip();
    }
    else if(instance->game.mode == QB_MODE_MUSIC)
    {
        // Only the music mode resumes the song here; the other routes leave the music alone.
        _qb_dialog_resume_music(instance);
        instance->state = QB_STATE_MUSIC;
    }
    else
        instance->state = qb_play_state_after_pause(instance);
    return 1;
}

int qb_menu_proc_game_over_retry(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    /* without its scene the intro state finds no scene to wait for and restarts
       the level on its next tick, as when the scene is over */
    if(_qb_dialog_load_story_scene(instance, &QB_STORY_MODE::continue_script))
        qb_set_cinema_view_callbacks(instance->cinema, qb_game_view_logic, qb_game_view_render);
    // The restart begins at the level just lost: a player who started at 3 and failed at 7 gets
    // start_level 7.
    instance->game.players[0].start_level = instance->game.players[0].level;
    instance->state = QB_STATE_GAME_INTRO;
    qb_finish_current_song(instance->music_queue, QB_DIALOG_RETRY_SONG_FINISH);
    // Set before the intro state runs, since that state is what restarts the level.
    instance->game.board_animates_in = true;
    qb_block_cinema_skip();
    return 1;
}

int qb_menu_proc_game_over_give_up(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // This procedure does not switch menus, so the selection is cleared by hand; otherwise GIVE UP
    // would remain selected in this long-lived menu.
    if(instance->menu[QB_MENU_GAME_OVER])
        instance->menu[QB_MENU_GAME_OVER]->selected = -1;
    // There is no story check as in the pause menu's quit: without a quit scene, whatever the
    // reason, the game goes straight to the title.
    if(!_qb_dialog_load_story_scene(instance, &QB_STORY_MODE::quit_script))
    {
        qb_game_quit_to_title(instance);
        return 1;
    }
    _qb_dialog_still_view(instance);
    instance->state = QB_STATE_GAME_QUIT;
    _qb_dialog_fade_to_black(instance);
    qb_finish_current_song(instance->music_queue, QB_DIALOG_SONG_FINISH);
    return 1;
}

int qb_menu_proc_game_retry(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    instance->game.board_animates_in = true;
    // Unlike the restart for the tutorial, these flags leave out QB_GAME_INIT_UNCOUNTED, and they
    // ask for the board animation.
    int flags = QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_ANIMATE_BOARD;
    qb_dialog_calls.game_initialize(instance, flags);
    // Set after the initialisation, so the state chosen here is the one that holds.
    instance->state = QB_STATE_GAME;
    return 1;
}

int qb_menu_proc_game_quit(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    instance->state = QB_STATE_GAME_QUIT;
    _qb_dialog_fade_to_black(instance);
    // The main menu becomes current while the screen is still fading, and it starts with no row
    // selected.
    qb_select_menu(QB_MENU_MAIN, instance);
    return 1;
}

int qb_menu_proc_tutorial_skip_yes(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    QB_PLAYER *player = &instance->game.players[0];
    // The flag is added to the others, so the rest of the profile's settings are kept.
    if(instance->profile)
        instance->profile->flags |= QB_PROFILE_FLAG_NO_TUTORIALS;
    // The player's position may lie off the board, so it is checked before it indexes the tiles,
    // which are stored row by row: row 1, column 2 is element QB_BOARD_COLUMNS + 2.
    if(player->column >= 0 && player->column < QB_BOARD_COLUMNS && player->row >= 0 && player->row < QB_BOARD_ROWS)
        instance->game.tiles[player->row * QB_BOARD_COLUMNS + player->column].letter = QB_TILE_EMPTY;
    player->motion = QB_PLAYER_MOTION_FLY_AWAY;
    // Jumping to the closing step and returning to the tutorial state lets the tutorial finish by
    // itself instead of being cut off.
    instance->tutorial_step = QB_DIALOG_TUTORIAL_CLOSING_STEP;
    instance->state = QB_STATE_GAME_TUTORIAL;
    return 1;
}

int qb_menu_proc_tutorial_skip_no(void *data, int, R7F_GUI *)
{
    // tutorial_step is left alone, so the tutorial goes on from the step where the question came
    // up.
    _qb_dialog_instance(data)->state = QB_STATE_GAME_TUTORIAL;
    return 1;
}

static void _qb_dialog_save_profile(QB_INSTANCE *instance)
{
    qb_save_player_profile(instance);
}

/* Both answers set the flag, save it and recompute what is unlocked. */
static int _qb_dialog_answer_unlock(QB_INSTANCE *instance, bool unlock)
{
    if(instance->profile)
    {
        // Only the unlock bit changes; the mask keeps the other flags as they were.
        if(unlock)
            instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
        else
            instance->profile->flags &= ~static_cast<uint32_t>(QB_PROFILE_FLAG_UNLOCKED);
    }
    qb_create_profile_menu(instance);
    _qb_dialog_save_profile(instance);
    // Has to follow the flag change, or the lists would still reflect the earlier answer. Without
    // a profile there is no progress to evaluate, so the lists stay as they are.
    if(instance->level_list && instance->profile)
        qb_update_unlocked_level_list(instance->level_list, instance->profile);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_profile_unlock_yes(void *data, int, R7F_GUI *)
{
    return _qb_dialog_answer_unlock(_qb_dialog_instance(data), true);
}

int qb_menu_proc_profile_unlock_no(void *data, int, R7F_GUI *)
{
    return _qb_dialog_answer_unlock(_qb_dialog_instance(data), false);
}

int qb_menu_proc_play_new_name(void *, int, R7F_GUI *)
{
    // Choosing the typed row has no effect; the name is accepted only by OK.
    return 1;
}

int qb_menu_proc_play_new_ok(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    if(instance->text_entry)
    {
        // Typing ends before the name is read, and the name is stored before the profile menu is
        // built, so that menu starts from the new name.
        qb_end_text_entry(instance->text_entry);
        // Without a profile the typed text is not stored anywhere; with one, the copy is bounded
        // by QB_PROFILE_NAME_SIZE.
        if(instance->profile)
            qb_take_text_entry_name(instance->text_entry, instance->profile->name, QB_PROFILE_NAME_SIZE);
    }
    // This replaces the menu the OK row belongs to, so only the instance is used afterwards, never
    // the GUI passed in.
    qb_create_profile_menu(instance);
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    return 1;
}

int qb_menu_proc_play_new_cancel(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_dialog_instance(data);
    // The typed text is not taken over, so the profile keeps the name it had. As the last row,
    // this is also what Escape does.
    qb_end_text_entry(instance->text_entry);
    qb_create_profile_menu(instance);
    return 1;
}
