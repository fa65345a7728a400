/* instance: the game instance, the per-tick logic and per-frame drawing of the
   game-wide state machine, and the event hook in front of the framework's handler. */
#include "game/instance.h"
#include "game/instance_internal.h"
#include "game/credits.h"
#include "game/effects.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/music_mode.h"
#include "game/music_queue.h"
#include "game/particles.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/session_states.h"
#include "game/startup.h"
#include "game/title.h"
#include "game/tutorial.h"
#include "modules/cinema.h"
#include "online/leaderboard.h"
#include "r7f/r7f.h"

#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Runs the game by looking up the current state id in one table and calling that state's logic on
// each tick and its drawing on each frame. Events arrive through qb_process_event, which picks the
// input device before the framework's handler sees them. qb_logic then refreshes the input, takes
// finished leaderboard runs, runs the state and advances the tick, so later steps see this tick's
// input. qb_close moves to the exit menu and remembers the state beneath it. A positive
// exit_countdown replaces the whole tick with a short fade that ends the program.
typedef void (*QB_STATE_PROC)(QB_INSTANCE *instance);

// One row of the dispatch table. Procedures may be shared between rows: the leaderboards state
// runs the title's pair, and the continue and quit states both draw with the intro's render.
typedef struct
{
    int id;
    QB_STATE_PROC logic;
    QB_STATE_PROC render;
} QB_STATE_ENTRY;

/* Every state but the exit menu, whose procedures need the menu id. */
static const QB_STATE_ENTRY qb_state_table[] = {
    {QB_STATE_TITLE, qb_title_logic, qb_title_render},
    {QB_STATE_GAME, qb_game_logic, qb_game_render},
    {QB_STATE_GAME_OVER, qb_game_over_logic, qb_game_over_render},
    {QB_STATE_TITLE_LEADERBOARDS, qb_title_logic, qb_title_render},
    {QB_STATE_TITLE_EXIT, qb_title_exit_logic, qb_title_exit_render},
    {QB_STATE_GAME_INTRO, qb_game_intro_logic, qb_game_intro_render},
    {QB_STATE_GAME_OVER_WAIT, qb_game_over_wait_logic, qb_game_over_wait_render},
    {QB_STATE_TITLE_CREDITS, qb_title_credits_logic, qb_title_credits_render},
    {QB_STATE_GAME_PAUSED, qb_game_paused_logic, qb_game_paused_render},
    {QB_STATE_GAME_CONTINUE, qb_game_continue_logic, qb_game_intro_render},
    {QB_STATE_GAME_QUIT, qb_game_quit_logic, qb_game_intro_render},
    {QB_STATE_GAME_WIN, qb_game_win_logic, qb_game_win_render},
    {QB_STATE_TITLE_TO_GAME, qb_title_to_game_logic, qb_title_to_game_render},
    {QB_STATE_GAME_TALLY, qb_game_tally_logic, qb_game_tally_render},
    {QB_STATE_GAME_DONE, qb_game_done_logic, qb_game_done_render},
    {QB_STATE_GAME_TUTORIAL, qb_game_tutorial_logic, qb_game_tutorial_render},
    {QB_STATE_MUSIC, qb_game_music_logic, qb_game_music_render},
    {QB_STATE_MUSIC_QUIT, qb_game_music_quit_logic, qb_game_music_render},
    {QB_STATE_PRIVACY, qb_privacy_logic, qb_privacy_render},
};

// Size at which the default view was last placed. Zero matches no real display, so the first refit
// with a display always goes through.
static int32_t old_display_width = 0;
static int32_t old_display_height = 0;

// Linear search by id. An id without a row gives null, and both dispatchers then do nothing for
// that state.
static const QB_STATE_ENTRY *_qb_find_state(int state)
{
    for(const QB_STATE_ENTRY &entry : qb_state_table)
    {
        if(entry.id == state)
            return &entry;
    }
    return nullptr;
}

QB_INSTANCE *qb_create_instance(void)
{
    // calloc leaves every pointer null, every flag false and every counter zero, so only the
    // fields that need another starting value are set below.
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
    if(!instance)
        return nullptr;
    instance->state = QB_STATE_TITLE;
    instance->last_selected_element = -1;
    instance->highlighted_row = -1;
    instance->tutorial_sprite = -1;
    instance->tutorial_box_x = 195.0f;
    instance->tutorial_box_center_y = 240.0f;
    instance->tutorial_box_width = 304.0f;
    instance->resource_scale = 1.0f;
    instance->dead_zone = 0.15f;
    // -1 means no fade is running. Zero would not do: qb_render draws the fade from zero upwards,
    // and at zero it is fully black.
    instance->exit_countdown = -1;
    return instance;
}

// Frees the record alone. Whatever its pointers own has to be released before this call, because
// they are lost with it.
void qb_destroy_instance(QB_INSTANCE *instance)
{
    free(instance);
}

// Forgets the last size, so the next logic tick places the view again even if the display has not
// changed.
void _qb_reset_display_size_memory(void)
{
    old_display_width = 0;
    old_display_height = 0;
}

void _qb_render_plain_background(void)
{
    al_clear_to_color(al_map_rgb(20, 28, 44));
}

/* Shows a finished download where a screen waits for it, else frees it. A run
   that ends without a board ends the screen's loading as well. */
static void _qb_take_finished_leaderboard(QB_INSTANCE *instance)
{
    // The fetch also applies the results of an ended run to the profile. A null board is recorded
    // as a failure, which the rebuilt menu can then show instead of loading on.
    instance->leaderboard = qb_fetch_leaderboard(instance);
    instance->leaderboard_failed = !instance->leaderboard;
    if(qb_leaderboard_screen_shown(instance))
    {
        /* the rows arrive under the player's cursor: it stays where it was */
        int selection = qb_menu_current_selection(instance);
        qb_create_leaderboard_menu(instance->leaderboard_mode_slot, instance->leaderboard_type, instance);
        qb_menu_set_current_selection(selection, instance);
    }
    else
    {
        // No screen is waiting, so nobody else would free this board. The pointer is cleared with
        // it, which keeps a freed board from being shown or destroyed again.
        if(instance->leaderboard)
            r7net_destroy_leaderboard(instance->leaderboard);
        instance->leaderboard = nullptr;
    }
}

/* Starts a requested download, or collects the one that has landed. */
void _qb_leaderboard_logic(QB_INSTANCE *instance)
{
    R7F_OBJECT_LOADER *loader = instance->leaderboard_loader;
    if(!loader)
        return;
    // A request made while a load is still under way stays set. Each tick collects the old load if
    // it is ready and returns, and the new run starts on a tick that finds the loader idle.
    if(instance->download_request)
    {
        if(r7f_object_loading(loader))
        {
            if(r7f_object_ready(loader))
                instance->leaderboard = qb_fetch_leaderboard(instance);
            return;
        }
        // The board shown so far is given up before the next line overwrites the only pointer to
        // it.
        if(instance->leaderboard)
            r7net_destroy_leaderboard(instance->leaderboard);
        instance->leaderboard = qb_start_leaderboard_run(instance);
        // Cleared even when no run could be started, so a failed start is not repeated on every
        // tick.
        instance->download_request = false;
        /* A load that ran at once (no worker) is handed over now, so the loader
           never holds a board the instance owns too. */
        if(!r7f_object_loading(loader) && r7f_object_ready(loader))
        {
            instance->leaderboard = nullptr;
            _qb_take_finished_leaderboard(instance);
        }
        return;
    }
    if(r7f_object_ready(loader))
        _qb_take_finished_leaderboard(instance);
}

static void _qb_screenshot_logic(QB_INSTANCE *instance)
{
    if(!r7f_key_pressed(ALLEGRO_KEY_TILDE) && !r7f_key_pressed(ALLEGRO_KEY_BACKQUOTE))
        return;
    // Without a display there is no picture to save, but the key press is still used up below.
    if(r7f_display)
    {
        char name[64];
        // The tick number names the picture, so tick 1234 gives screenshot_1234.png and shots from
        // different ticks of one session do not overwrite each other.
        snprintf(name, sizeof(name), "screenshot_%d.png", instance->tick);
        r7f_save_image(name, al_get_backbuffer(r7f_display));
    }
    // Both codes are used up, whichever one was pressed, so the same press does not reach the
    // state logic later in this tick.
    r7f_use_key_press(ALLEGRO_KEY_TILDE);
    r7f_use_key_press(ALLEGRO_KEY_BACKQUOTE);
}

/* The exit fade: only the music queue runs until the countdown ends the program. */
static void _qb_exit_countdown_logic(QB_INSTANCE *instance)
{
    qb_process_music_queue(instance->music_queue);
    // Starting from 60, the sixtieth call reaches zero and asks the framework to exit.
    instance->exit_countdown--;
    if(instance->exit_countdown <= 0)
        r7f_exit();
    instance->tick++;
}

void qb_logic(void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    /* the first tick comes before the first picture; the large fonts follow it */
    if(instance->tick > 0)
        qb_make_later_fonts(instance);
    r7f_steam_integration_logic();
    // During the fade the tick ends here, before any input is read, so the player can no longer
    // change the state or start anything.
    if(instance->exit_countdown > 0)
    {
        _qb_exit_countdown_logic(instance);
        return;
    }
    // The device is chosen again before the handler update and the read below, so this same tick
    // already reads from the new device.
    if(instance->input_reselect_request)
    {
        qb_select_input(qb_get_default_input_type(), 0, instance);
        instance->input_reselect_request = false;
    }
    r7f_update_input_handler_state(instance->input_handler);
    qb_read_user_input(instance);
    // A key obtained by a run is flagged in the leaderboard step that follows, so it is written to
    // the user data by this call on the next tick.
    qb_store_leaderboard_user_key(instance);
    _qb_leaderboard_logic(instance);
    _qb_screenshot_logic(instance);
    qb_process_music_queue(instance->music_queue);
    qb_state_logic(instance->state, instance);
    qb_process_effects(instance->effects);
    qb_message_logic(&instance->global_queue, false);
    // The state logic may have started the fade just now. Its first step is then taken in this
    // tick, and the helper advances the tick count itself, hence the return before the increment
    // below.
    if(instance->exit_countdown > 0)
    {
        _qb_exit_countdown_logic(instance);
        return;
    }
    instance->tick++;
}

void qb_render(void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    qb_state_render(instance->state, instance);
    qb_render_effects(instance->effects);
    // Holding lets the messages be drawn in batches. It must be released before the fade, because
    // Allegro allows only bitmap and text drawing while it is on.
    al_hold_bitmap_drawing(true);
    qb_render_messages(&instance->global_queue, false);
    al_hold_bitmap_drawing(false);
    // Zero is included so that a frame drawn after the last countdown step stays black instead of
    // flashing the game again.
    if(instance->exit_countdown >= 0)
    {
        // The alpha rises as the countdown falls: 60 gives 0, 30 gives 0.5 and 0 gives 1. The cast
        // avoids an integer division, which would jump straight from black to clear.
        float alpha = 1.0f - static_cast<float>(instance->exit_countdown) / QB_EXIT_FADE_TICKS;
        al_draw_filled_rectangle(0, 0, r7f_virtual_display_width, r7f_virtual_display_height,
                                 al_map_rgba_f(0, 0, 0, alpha));
    }
}

/* Re-places the default view whenever the display's size changed since the last tick. */
static void _qb_refit_default_view(void)
{
    // The remembered size is left alone here, so the view is placed as soon as both the display
    // and the view exist.
    if(!r7f_display || !r7f_default_view)
        return;
    int width = al_get_display_width(r7f_display);
    int height = al_get_display_height(r7f_display);
    if(width == old_display_width && height == old_display_height)
        return;
    r7f_adjust_view(r7f_default_view, 0, 0, width, height, 427, 240, r7f_flags);
    old_display_width = width;
    old_display_height = height;
}

// The view is refitted before the state runs, so its logic works with the current display size.
void qb_state_logic(int state, QB_INSTANCE *instance)
{
    _qb_refit_default_view();
    if(state == QB_STATE_EXIT_MENU)
        qb_title_process_menu(QB_MENU_GAME_EXIT, instance);
    else if(const QB_STATE_ENTRY *entry = _qb_find_state(state))
        entry->logic(instance);
    // Tested against the id passed in, not instance->state, so a handler that has just changed the
    // state does not alter which check runs in this tick.
    bool cinema_state = state == QB_STATE_GAME_INTRO || state == QB_STATE_GAME_PAUSED ||
                        state == QB_STATE_GAME_CONTINUE || state == QB_STATE_GAME_WIN;
    // The cinema is read after the handler has run, because the handler may have replaced or
    // cleared it. One without break points left is not offered a skip.
    if(cinema_state && instance->cinema && instance->cinema->break_points > 0)
        qb_handle_cinema_skip(instance->cinema, instance);
}

static void _qb_exit_menu_render(QB_INSTANCE *instance)
{
    // The state beneath is drawn first as a backdrop. The test prevents endless recursion, since
    // qb_state_render would come straight back here for the exit menu.
    if(instance->previous_state != QB_STATE_EXIT_MENU)
        qb_state_render(instance->previous_state, instance);
    al_draw_filled_rectangle(0, 0, r7f_virtual_display_width, r7f_virtual_display_height,
                             al_map_rgba_f(0, 0, 0, 0.5f));
    // The menu disappears once the fade has begun, while the darkened backdrop stays.
    if(instance->exit_countdown < 0 && instance->menu[QB_MENU_GAME_EXIT])
    {
        r7f_render_gui(instance->menu[QB_MENU_GAME_EXIT], 8);
        r7f_render_gui(instance->menu[QB_MENU_GAME_EXIT], 0);
    }
}

void qb_state_render(int state, QB_INSTANCE *instance)
{
    if(state == QB_STATE_EXIT_MENU)
        _qb_exit_menu_render(instance);
    else if(const QB_STATE_ENTRY *entry = _qb_find_state(state))
        entry->render(instance);
}

static void _qb_select_input_for_event(ALLEGRO_EVENT *event, QB_INSTANCE *instance)
{
    switch(event->type)
    {
        case ALLEGRO_EVENT_JOYSTICK_AXIS:
            // Small stick movements must not take over from the device in use. With a dead zone of
            // 0.15, a position of 0.10 is ignored while -0.20 selects the gamepad.
            if(std::fabs(event->joystick.pos) >= instance->dead_zone)
                qb_select_input(QB_INPUT_GAMEPAD, r7f_get_joystick_number(event->joystick.id), instance);
            break;
        case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
            qb_select_input(QB_INPUT_GAMEPAD, r7f_get_joystick_number(event->joystick.id), instance);
            break;
        case ALLEGRO_EVENT_KEY_DOWN:
        // Releases count as use of the device too, here and for the mouse and touch.
        case ALLEGRO_EVENT_KEY_UP:
            qb_select_input(QB_INPUT_KEYBOARD, 0, instance);
            break;
        case ALLEGRO_EVENT_MOUSE_AXES:
        case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
        case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
            qb_select_input(QB_INPUT_MOUSE, 0, instance);
            break;
        case ALLEGRO_EVENT_TOUCH_BEGIN:
        case ALLEGRO_EVENT_TOUCH_END:
        case ALLEGRO_EVENT_TOUCH_MOVE:
        case ALLEGRO_EVENT_TOUCH_CANCEL:
            qb_select_input(QB_INPUT_TOUCH, 0, instance);
            break;
        default:
            break;
    }
}

void qb_process_event(ALLEGRO_EVENT *event, void *data)
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(data);
    // Closing the window only opens the exit menu. The event stops here and is not passed to the
    // framework's handler.
    if(event->type == ALLEGRO_EVENT_DISPLAY_CLOSE)
    {
        qb_close(instance);
        return;
    }
    _qb_select_input_for_event(event, instance);
    r7f_event_handler(event);
}

void qb_close(QB_INSTANCE *instance)
{
    // A second close must not store the exit menu as its own previous state, nor reopen the menu
    // during the fade.
    if(instance->state == QB_STATE_EXIT_MENU || instance->exit_countdown > 0)
        return;
    if(instance->state == QB_STATE_GAME_INTRO || instance->state == QB_STATE_GAME_WIN ||
       instance->state == QB_STATE_MUSIC)
    {
        r7f_pause_music();
        qb_set_music_fade_speed(instance->music_queue, 0.0f);
    }
    // Saved before the state is overwritten at the end. The exit menu's render uses it to draw the
    // screen beneath.
    instance->previous_state = instance->state;
    // Keys, buttons and touches from the interrupted screen are dropped, so they do not act on the
    // exit menu.
    r7f_clear_key_states();
    r7f_clear_mouse_state();
    r7f_clear_touch_state();
    qb_reset_particle_list(instance->frontend_particles);
    // The current menu id may be out of range or name an empty slot, so both are checked before
    // the selection is cleared to -1.
    if(instance->current_menu >= 0 && instance->current_menu < QB_MAX_MENUS && instance->menu[instance->current_menu])
        instance->menu[instance->current_menu]->selected = -1;
    if(instance->menu[QB_MENU_GAME_EXIT])
        instance->menu[QB_MENU_GAME_EXIT]->selected = -1;
    instance->state = QB_STATE_EXIT_MENU;
}
