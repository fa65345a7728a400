/* overlays: the pause button, the transport row and the procedures of their buttons. */
#include "game/overlays.h"
#include "game/overlays_internal.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/menu_dialog.h"
#include "game/music_mode.h"
#include "game/music_queue.h"
#include "game/playlist.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "game/session_states.h"
#include "modules/cinema.h"
#include "r7f/bitmap.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/music.h"
#include "r7f/view.h"

#include <algorithm>
#include <iterator>

static constexpr int QB_OVERLAY_FONT = 0;
static constexpr int QB_OVERLAY_LIFE_BITMAP = 0;
static constexpr int QB_OVERLAY_LEVEL_BITMAP = 1;
static constexpr float QB_OVERLAY_BOARD_LEFT = 179.0f;
static constexpr float QB_OVERLAY_GAP = 16.0f;
static constexpr float QB_OVERLAY_LEVEL_METER_Y = 444.0f;
static constexpr float QB_OVERLAY_TRANSPORT_RISE = 48.0f;
static constexpr int QB_OVERLAY_TITLE_FADE_TICKS = 60;
static constexpr const char *QB_OVERLAY_THEME = "data/music/theme.ogg";
/* a move between tracks goes on with the session the player started */
static constexpr int QB_OVERLAY_TRACK_START = QB_GAME_INIT_UNCOUNTED;

QB_OVERLAY_CALLS qb_overlay_calls = {qb_load_cinema_script, qb_game_initialize};

/* the transport buttons, left to right, with their distance from the right edge */
static const struct
{
    const char *caption;
    float from_right;
    R7F_GUI_ELEMENT_PROC procedure;
} qb_overlay_transport[] = {
    {"\\-", 144.0f, qb_menu_proc_overlay_previous_track},
    {"\\|", 112.0f, qb_menu_proc_overlay_menu},
    {"\\>", 80.0f, qb_menu_proc_overlay_fast_forward},
    {"\\+", 48.0f, qb_menu_proc_overlay_next_track},
};

static QB_INSTANCE *_qb_overlay_instance(void *data)
{
    return static_cast<QB_INSTANCE *>(data);
}

static ALLEGRO_COLOR _qb_overlay_black(void)
{
    return al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f);
}

static void **_qb_overlay_font(QB_INSTANCE *instance)
{
    return reinterpret_cast<void **>(&instance->font[QB_OVERLAY_FONT]);
}

/* ---- the two rows ---------------------------------------------------------- */

R7F_GUI *qb_create_game_overlay_menu(QB_INSTANCE *instance)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    if(!gui)
        return nullptr;
    const R7F_BITMAP *life = instance->bitmap[QB_OVERLAY_LIFE_BITMAP];
    const R7F_BITMAP *level = instance->bitmap[QB_OVERLAY_LEVEL_BITMAP];
    float w = life ? life->target_width : 0.0f;
    float h = level ? level->target_height : 0.0f;
    int x = static_cast<int>(QB_OVERLAY_BOARD_LEFT - w - QB_OVERLAY_GAP);
    int y = static_cast<int>(QB_OVERLAY_LEVEL_METER_Y - h / 2.0f);
    if(!r7f_add_gui_text_element(gui, qb_menu_proc_overlay_menu, "\\|", _qb_overlay_font(instance), x, y,
                                 _qb_overlay_black(), 0))
    {
        r7f_destroy_gui(gui);
        return nullptr;
    }
    return gui;
}

void qb_place_music_overlay_menu(R7F_GUI *gui)
{
    if(!gui)
        return;
    const R7F_VIEW *view = r7f_default_view;
    float right = view ? view->visible_right : 854.0f;
    float bottom = view ? view->visible_bottom : 480.0f;
    for(int i = 0; i < gui->element_count && i < static_cast<int>(std::size(qb_overlay_transport)); i++)
    {
        gui->element[i].x = static_cast<int>(right - qb_overlay_transport[i].from_right);
        gui->element[i].y = static_cast<int>(bottom - QB_OVERLAY_TRANSPORT_RISE);
    }
}

R7F_GUI *qb_create_music_overlay_menu(QB_INSTANCE *instance)
{
    R7F_GUI *gui = r7f_create_gui(0, 0);
    if(!gui)
        return nullptr;
    for(const auto &button : qb_overlay_transport)
    {
        if(!r7f_add_gui_text_element(gui, button.procedure, button.caption, _qb_overlay_font(instance), 0, 0,
                                     _qb_overlay_black(), 0))
        {
            r7f_destroy_gui(gui);
            return nullptr;
        }
    }
    qb_place_music_overlay_menu(gui);
    return gui;
}

/* ---- pause ----------------------------------------------------------------- */

/* the pause script of the player's story, or none */
static const char *_qb_overlay_pause_script(const QB_INSTANCE *instance)
{
    const QB_LEVEL_LIST *list = instance->level_list;
    int story = instance->game.players[0].story_index;
    if(!list || !list->stories || story < 0 || story >= list->story_count || story >= QB_MAX_STORY_MODES)
        return nullptr;
    return list->stories[story].pause_script;
}

/* The story's pause scene plays behind the pause dialog. The logic timer stands
   still while the script loads, so no burst of ticks follows; a scene still held
   is freed first, and the select that may still be held does not skip the new one. */
static void _qb_overlay_story_pause(QB_INSTANCE *instance)
{
    if(r7f_timer)
        al_stop_timer(r7f_timer);
    if(r7f_display)
        r7f_render(true);
    qb_destroy_cinema(instance->cinema);
    instance->cinema = nullptr;
    const char *script = _qb_overlay_pause_script(instance);
    if(script)
        instance->cinema = qb_overlay_calls.load_scene(script, instance->resource_scale);
    if(instance->cinema)
        qb_set_cinema_view_callbacks(instance->cinema, qb_game_paused_view_logic, qb_game_render);
    qb_show_pause_menu(instance);
    if(r7f_timer)
        al_start_timer(r7f_timer);
    qb_block_cinema_skip();
}

static void _qb_overlay_scene_pause(QB_INSTANCE *instance)
{
    qb_select_menu(QB_MENU_SCENE_PAUSED, instance);
    instance->state = QB_STATE_GAME_PAUSED;
    r7f_pause_music();
    qb_set_music_fade_speed(instance->music_queue, 0.0f);
}

int qb_menu_proc_overlay_menu(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_overlay_instance(data);
    instance->paused_from_state = instance->state;
    if(!qb_game_mode_is_story(instance->game.mode))
    {
        if(instance->state == QB_STATE_MUSIC)
            _qb_overlay_scene_pause(instance);
        else
            qb_show_pause_menu(instance);
    }
    else if(instance->state == QB_STATE_GAME_TUTORIAL)
        qb_show_pause_menu(instance);
    else
        _qb_overlay_story_pause(instance);
    for(int id : {QB_MENU_GAME_OVERLAY, QB_MENU_MUSIC_OVERLAY})
        if(instance->menu[id])
            instance->menu[id]->selected = -1;
    return 1;
}

/* ---- transport ------------------------------------------------------------- */

int qb_menu_proc_overlay_fast_forward(void *data, int, R7F_GUI *)
{
    _qb_overlay_instance(data)->game.music_fast_forward = true;
    return 1;
}

/* Nothing left that can be played: the title, as after a start that failed. */
static void _qb_overlay_leave_to_title(QB_INSTANCE *instance)
{
    r7f_log(R7F_LOG_ERROR, "No level of the playlist can be started");
    qb_game_exit(instance);
    qb_play_music(instance->music_queue, QB_OVERLAY_THEME);
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f),
               QB_OVERLAY_TITLE_FADE_TICKS);
}

/* Starts the music mode again on the playlist entry at the position; an entry whose
   level cannot be started is passed over in the direction of travel (step), and when
   none is left the title returns. */
static void _qb_overlay_restart(QB_INSTANCE *instance, int step)
{
    qb_clear_music_queue(instance->music_queue);
    for(int entry = instance->playlist_position; qb_music_playlist_level(instance, entry) >= 0; entry += step)
    {
        instance->playlist_position = entry;
        instance->game.players[0].start_level = qb_music_playlist_level(instance, entry);
        if(qb_overlay_calls.game_initialize(instance, QB_OVERLAY_TRACK_START))
            return;
    }
    _qb_overlay_leave_to_title(instance);
}

/* With an empty playlist (a single level picked from the level page) the level
   being shown starts again. */
int qb_menu_proc_overlay_previous_track(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_overlay_instance(data);
    int entries = instance->playlist ? instance->playlist->count : 0;
    if(entries <= 0)
    {
        qb_clear_music_queue(instance->music_queue);
        instance->playlist_position = 0;
        if(!qb_overlay_calls.game_initialize(instance, QB_OVERLAY_TRACK_START))
            _qb_overlay_leave_to_title(instance);
    }
    else
    {
        instance->playlist_position = std::clamp(instance->playlist_position, 0, entries - 1);
        if(instance->playlist_position > 0)
            instance->playlist_position--;
        _qb_overlay_restart(instance, -1);
    }
    instance->game.music_fast_forward = false;
    return 1;
}

int qb_menu_proc_overlay_next_track(void *data, int, R7F_GUI *)
{
    QB_INSTANCE *instance = _qb_overlay_instance(data);
    if(qb_music_at_last_entry(instance))
        qb_music_finish(instance);
    else
    {
        instance->playlist_position = std::max(instance->playlist_position, -1) + 1;
        _qb_overlay_restart(instance, 1);
    }
    instance->game.music_fast_forward = false;
    return 1;
}
