/* music_mode: the playlist's levels and tracks, the track block, fast-forward and the
   fade to the title after the last track. */
#include "game/music_mode.h"
#include "game/music_mode_internal.h"
#include "game/effects.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/menu.h"
#include "game/music_queue.h"
#include "game/overlays.h"
#include "game/particles.h"
#include "game/playlist.h"
#include "game/session.h"
#include "game/shapes.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/gui.h"
#include "r7f/log.h"
#include "r7f/music.h"
#include "r7f/view.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>

static constexpr float QB_MUSIC_FAST_SPEED = 8.0f;
static constexpr int QB_MUSIC_FAST_STEPS = 8;
static constexpr float QB_MUSIC_FAST_FADE = 1.0f / 30.0f;
static constexpr float QB_MUSIC_NORMAL_FADE = 1.0f / 240.0f;
static constexpr float QB_MUSIC_END_FADE_STEP = 1.0f / 240.0f;
static constexpr int QB_MUSIC_TITLE_FADE_TICKS = 60;
static constexpr int QB_MUSIC_INFO_FONT = 4;
static constexpr float QB_MUSIC_INFO_MARGIN = 16.0f;
static constexpr float QB_MUSIC_INFO_TOP = 12.0f;
static constexpr float QB_MUSIC_INFO_LINE = 24.0f;
static constexpr float QB_MUSIC_TEXT_DEPTH = -8.0f;
static constexpr const char *QB_MUSIC_THEME = "data/music/theme.ogg";

QB_MUSIC_MODE_CALLS qb_music_mode_calls = {r7f_get_music_state, r7f_get_music_position, r7f_get_music_length,
                                           r7f_set_music_speed, qb_load_level};

/* ---- the playlist ---------------------------------------------------------- */

static int _qb_music_entries(const QB_INSTANCE *instance)
{
    return instance->playlist && instance->playlist->levels ? instance->playlist->count : 0;
}

bool qb_music_at_last_entry(const QB_INSTANCE *instance)
{
    return instance->playlist_position >= _qb_music_entries(instance) - 1;
}

int qb_music_playlist_level(const QB_INSTANCE *instance, int entry)
{
    if(entry < 0 || entry >= _qb_music_entries(instance))
        return -1;
    return instance->playlist->levels[entry];
}

void qb_music_finish(QB_INSTANCE *instance)
{
    qb_finish_current_song(instance->music_queue, 0.0f);
    instance->game.music_ending = true;
}

/* the first entry after the current one that has not failed to load yet */
static int _qb_music_next_candidate(const QB_INSTANCE *instance)
{
    return std::max(instance->playlist_position, instance->game.music_skipped_entry) + 1;
}

/* no entry is waiting in the next slot and none is left to try */
static bool _qb_music_nothing_follows(const QB_INSTANCE *instance)
{
    return instance->game.music_next_entry < 0 && _qb_music_next_candidate(instance) >= _qb_music_entries(instance);
}

/* The next entry's level loads in the background while the current one plays. An
   entry whose level cannot be loaded is skipped, so the mode goes on with the one
   after it instead of asking for the broken one every tick. */
static void _qb_music_preload(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    if(instance->next_level || game->transition_running)
        return;
    for(int entry = _qb_music_next_candidate(instance); entry < _qb_music_entries(instance); entry++)
    {
        int level = qb_music_playlist_level(instance, entry);
        instance->next_level = qb_music_mode_calls.load_level(level, QB_LEVEL_LOAD_ASYNC, instance);
        if(instance->next_level)
        {
            game->music_next_entry = entry;
            return;
        }
        r7f_log(R7F_LOG_WARNING, "Level %d of the playlist cannot be loaded; it is skipped", level);
        game->music_skipped_entry = entry;
    }
}

/* ---- the tick -------------------------------------------------------------- */

/* Stream speed and song fade for this tick; the number of scenery steps. */
static int _qb_music_speed(QB_INSTANCE *instance)
{
    bool fast = instance->game.music_fast_forward;
    if(qb_music_mode_calls.music_state() == R7F_MUSIC_PLAYING)
    {
        qb_music_mode_calls.set_speed(fast ? QB_MUSIC_FAST_SPEED : 1.0f);
        if(!fast)
            r7f_set_music_volume(r7f_get_music_volume());
    }
    qb_set_music_fade_speed(instance->music_queue, fast ? QB_MUSIC_FAST_FADE : QB_MUSIC_NORMAL_FADE);
    return fast ? QB_MUSIC_FAST_STEPS : 1;
}

/* The finished track gives way to the next entry once the last change of scenery has
   completed and the next level has really loaded; after the last entry the mode
   ends instead. Until then the track plays on. */
static void _qb_music_change_track(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    if(game->transition_running || !qb_level_transition_complete(instance))
        return;
    if(_qb_music_nothing_follows(instance))
    {
        game->music_track_ended = false;
        qb_music_finish(instance);
        return;
    }
    if(game->music_next_entry < 0 || !qb_level_loaded(instance->next_level))
        return;
    std::swap(instance->level, instance->next_level);
    instance->playlist_position = game->music_next_entry;
    game->music_next_entry = -1;
    game->music_track_ended = false;
    qb_play_level_music(instance->level, instance);
    game->transition_running = true;
    game->transition_timer = QB_LEVEL_TRANSITION_TICKS;
}

/* The position is followed only while the stream plays its own song: while a song
   fades out for the next one, a new stream that starts at 0 must not read as the old
   one starting over. A track ends once, when it starts over or reaches its length
   (a length of 0 is not known yet). */
static void _qb_music_track_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    bool own_song = qb_get_music_queue_state(instance->music_queue) == QB_MUSIC_QUEUE_PLAYING;
    if(qb_music_mode_calls.music_state() != R7F_MUSIC_PLAYING || !own_song)
    {
        game->music_position = game->music_previous_position = game->music_track_length = 0.0;
        return;
    }
    if(game->music_track_length <= 0.0)
        game->music_track_length = qb_music_mode_calls.length();
    game->music_previous_position = game->music_position;
    game->music_position = std::max(0.0, qb_music_mode_calls.position());
    bool started_over = game->music_previous_position > game->music_position;
    bool at_end = game->music_track_length > 0.0 && game->music_position >= game->music_track_length;
    if((started_over || at_end) && !game->music_ending)
        game->music_track_ended = true;
    if(game->music_track_ended)
        _qb_music_change_track(instance);
}

/* The old level is freed once the new one's scenery has taken over. */
static void _qb_music_transition_logic(QB_INSTANCE *instance, int steps)
{
    QB_GAME *game = &instance->game;
    if(game->transition_timer > 0)
    {
        game->transition_timer = std::max(0, game->transition_timer - steps);
        if(game->transition_timer > 0)
            return;
    }
    if(game->transition_running && qb_level_transition_complete(instance))
    {
        qb_destroy_level(instance->next_level);
        instance->next_level = nullptr;
        game->transition_running = false;
    }
}

static void _qb_music_back_to_title(QB_INSTANCE *instance)
{
    qb_game_exit(instance);
    qb_play_music(instance->music_queue, QB_MUSIC_THEME);
    qb_fade_to(instance->effects, al_map_rgba_f(0.0f, 0.0f, 0.0f, 1.0f), al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f),
               QB_MUSIC_TITLE_FADE_TICKS);
}

/* After the last track the screen darkens one step per scenery step; once black,
   the frame is shown and the title takes over with its theme. */
static void _qb_music_end_logic(QB_INSTANCE *instance, int steps)
{
    QB_GAME *game = &instance->game;
    if(!game->music_ending || instance->state != QB_STATE_MUSIC)
        return;
    for(int i = 0; i < steps; i++)
        game->music_end_fade = std::min(1.0f, game->music_end_fade + QB_MUSIC_END_FADE_STEP);
    if(game->music_end_fade < 1.0f)
        return;
    if(r7f_display)
        r7f_render(true);
    _qb_music_back_to_title(instance);
}

void qb_game_music_logic(QB_INSTANCE *instance)
{
    QB_GAME *game = &instance->game;
    R7F_GUI *transport = instance->menu[QB_MENU_MUSIC_OVERLAY];
    _qb_music_preload(instance);
    qb_process_particle_list(instance->game_particles);
    int steps = _qb_music_speed(instance);
    if(game->music_fast_forward && !instance->user_input.select.held)
        game->music_fast_forward = false;
    for(int i = 0; i < steps; i++)
        qb_game_level_bg_logic(instance);
    if(instance->profile)
        instance->profile->play_ticks++;
    if(instance->user_input.back.pressed)
        qb_menu_proc_overlay_menu(instance, 0, transport);
    _qb_music_track_logic(instance);
    if(instance->state == QB_STATE_MUSIC && !game->music_ending && transport)
    {
        qb_place_music_overlay_menu(transport);
        qb_game_process_overlay_menu(transport, instance);
    }
    _qb_music_transition_logic(instance, steps);
    _qb_music_end_logic(instance, steps);
}

void qb_game_music_quit_logic(QB_INSTANCE *instance)
{
    qb_game_level_bg_logic(instance);
    if(instance->profile)
        instance->profile->play_ticks++;
    if(instance->game.transition_timer > 0)
        instance->game.transition_timer--;
    if(instance->effects && instance->effects->active)
        return;
    _qb_music_back_to_title(instance);
}

/* ---- drawing --------------------------------------------------------------- */

static ALLEGRO_COLOR _qb_music_shadow(void)
{
    return al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.25f);
}

static ALLEGRO_COLOR _qb_music_white(void)
{
    return al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f);
}

/* the column edge between labels and values and the top line of the block */
static void _qb_music_info_origin(QB_INSTANCE *instance, float x, float y, float *edge, float *top)
{
    const R7F_VIEW *view = r7f_default_view;
    float left = view ? view->visible_left : 0.0f;
    float visible_top = view ? view->visible_top : 0.0f;
    const R7F_FONT *font = instance->font[QB_MUSIC_INFO_FONT];
    float width = font ? r7f_get_text_width(font, "Musician: ") : 0.0f;
    *edge = left + QB_MUSIC_INFO_MARGIN + width + x;
    *top = visible_top + QB_MUSIC_INFO_TOP + y;
}

/* the four lines of the block at the edge, aligned as asked */
static void _qb_music_draw_lines(QB_INSTANCE *instance, const char *const (&text)[4], float x, float y, float depth,
                                 ALLEGRO_COLOR color, int align)
{
    const R7F_FONT *font = instance->font[QB_MUSIC_INFO_FONT];
    if(!font)
        return;
    float edge, top;
    _qb_music_info_origin(instance, x, y, &edge, &top);
    for(int i = 0; i < 4; i++)
        r7f_draw_text(font, color, edge, top + QB_MUSIC_INFO_LINE * static_cast<float>(i), depth, align,
                      text[i] ? text[i] : "");
}

void qb_game_render_music_static_info(float x, float y, float depth, ALLEGRO_COLOR color, QB_INSTANCE *instance)
{
    static const char *const labels[4] = {"Title: ", "Artist: ", "Music: ", "Musician: "};
    _qb_music_draw_lines(instance, labels, x, y, depth, color, R7F_FONT_ALIGN_RIGHT);
}

void qb_game_render_music_info(int slot, float x, float y, float depth, ALLEGRO_COLOR color, float alpha,
                               QB_INSTANCE *instance)
{
    const QB_LEVEL *level = slot == 0 ? instance->level : slot == 1 ? instance->next_level : nullptr;
    if(!level)
        return;
    const char *const values[4] = {level->name, level->artist, level->music_title, level->music_artist};
    _qb_music_draw_lines(instance, values, x, y, depth, qb_alpha_color(color, alpha), 0);
}

/* The values of the level being left fade out over those of the new one. */
static void _qb_music_render_values(QB_INSTANCE *instance)
{
    int timer = instance->game.transition_timer;
    if(timer <= 0)
    {
        qb_game_render_music_info(0, 0.0f, 0.0f, 0.0f, _qb_music_shadow(), 1.0f, instance);
        qb_game_render_music_info(0, 0.0f, 0.0f, QB_MUSIC_TEXT_DEPTH, _qb_music_white(), 1.0f, instance);
        return;
    }
    float g = static_cast<float>(timer) / static_cast<float>(QB_LEVEL_TRANSITION_TICKS);
    qb_game_render_music_info(1, 0.0f, 0.0f, 0.0f, _qb_music_shadow(), g, instance);
    qb_game_render_music_info(0, 0.0f, 0.0f, 0.0f, _qb_music_shadow(), 1.0f - g, instance);
    qb_game_render_music_info(1, 0.0f, 0.0f, QB_MUSIC_TEXT_DEPTH, _qb_music_white(), g, instance);
    qb_game_render_music_info(0, 0.0f, 0.0f, QB_MUSIC_TEXT_DEPTH, _qb_music_white(), 1.0f - g, instance);
}

void qb_game_music_render(QB_INSTANCE *instance)
{
    if(!instance->level)
        al_clear_to_color(al_map_rgb(0, 0, 0));
    qb_game_level_bg_render(instance);
    const QB_GAME *game = &instance->game;
    R7F_GUI *transport = instance->menu[QB_MENU_MUSIC_OVERLAY];
    al_hold_bitmap_drawing(true);
    if(instance->state == QB_STATE_MUSIC && !game->music_ending && transport)
    {
        r7f_render_gui(transport, QB_MENU_RENDER_SHADOW);
        r7f_render_gui(transport, 0);
    }
    qb_game_render_music_static_info(0.0f, 0.0f, 0.0f, _qb_music_shadow(), instance);
    qb_game_render_music_static_info(0.0f, 0.0f, QB_MUSIC_TEXT_DEPTH, al_map_rgba(0, 189, 82, 255), instance);
    _qb_music_render_values(instance);
    al_hold_bitmap_drawing(false);
    if(game->music_ending)
        al_draw_filled_rectangle(0.0f, 0.0f, 854.0f, 480.0f, al_map_rgba_f(0.0f, 0.0f, 0.0f, game->music_end_fade));
}
