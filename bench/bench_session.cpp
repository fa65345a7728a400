// Game session speed: one play tick over a full board with a full sprite pool, and
// one frame of the game screen, playing and paused, drawn by the real game with the
// shipped content (those need a display and skip themselves without one). The paused
// game goes through the main loop's own pass, which leaves a picture already on
// screen alone, as the running program does.
#include "game/board.h"
#include "game/characters.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu_dialog.h"
#include "game/particles.h"
#include "game/picture_key.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/session_internal.h"
#include "game/shapes.h"
#include "modules/profile.h"
#include "r7f/collision.h"
#include "r7f/core.h"
#include "r7f/core_internal.h"

#include "bench_frames.h"
#include "bench_scratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

namespace
{

const int bench_kinds[] = {QB_SPRITE_HEALTH_BOX, QB_SPRITE_LIGHT_BULB, QB_SPRITE_HOURGLASS, QB_SPRITE_EFFECT};

/* an instance in play without files: a dealt board, the character standing, every
   pool sprite a power-up or effect over a tile */
QB_INSTANCE *make_play_instance()
{
    QB_INSTANCE *instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
    instance->state = QB_STATE_GAME;
    instance->game_particles = qb_create_particle_list(512);
    instance->frontend_particles = qb_create_particle_list(64);
    instance->shape_lists = qb_create_shape_lists(32);
    instance->profile = qb_create_profile();
    QB_GAME *game = &instance->game;
    game->mode = QB_MODE_CASUAL;
    qb_game_setup_type(instance);
    qb_setup_board_tiles(instance);
    for(QB_BOARD_TILE &tile : game->tiles)
        tile.letter = qb_board_generate_letter(false, instance);
    QB_PLAYER *player = &game->players[0];
    player->column = player->row = 3;
    player->move_range = 3;
    player->life = 100.0f;
    player->motion = QB_PLAYER_MOTION_STAND;
    player->sprite.kind = QB_SPRITE_CHARACTER;
    player->sprite.active = true;
    player->sprite.cobject = r7f_create_collision_object(8, 8, 24, 24, 32, 32, 0);
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        QB_SPRITE *sprite = &game->sprites[i];
        sprite->kind = bench_kinds[i % 4];
        qb_game_initialize_sprite(sprite);
        sprite->x = static_cast<float>(48 * (i % 7));
        sprite->y = static_cast<float>(48 * (i / 7 % 7));
        sprite->active = true;
        sprite->cobject = r7f_create_collision_object(0, 0, 32, 32, 32, 32, 0);
    }
    game->panel_x = QB_GAME_PANEL_X;
    game->board_fill_counter = -1;
    game->failed_preload_level = -1;
    return instance;
}

void destroy_play_instance(QB_INSTANCE *instance)
{
    _qb_game_free_collision_boxes(&instance->game);
    qb_destroy_particle_list(instance->game_particles);
    qb_destroy_particle_list(instance->frontend_particles);
    qb_destroy_shape_lists(instance->shape_lists);
    qb_destroy_profile(instance->profile);
    free(instance);
}

void BM_PlayTick(benchmark::State &state)
{
    QB_INSTANCE *instance = make_play_instance();
    for(auto _ : state)
    {
        // keep the pool full: sprites that ended come back over their tiles
        for(QB_SPRITE &sprite : instance->game.sprites)
            sprite.active = true;
        qb_game_logic(instance);
        instance->tick++;
    }
    destroy_play_instance(instance);
}
BENCHMARK(BM_PlayTick);

/* The game started with the shipped content in a fresh home and a casual game 60
   ticks in; null (the benchmark skipped, no home left) when there is no display or
   the game does not start. */
QB_INSTANCE *start_casual_game(benchmark::State &state, BENCH_SCRATCH_FOLDER *home)
{
    const char *display = getenv("DISPLAY");
    if(!display || !display[0])
    {
        state.SkipWithError("no display");
        return nullptr;
    }
    if(!bench_scratch_folder_create(home, "bench_session"))
    {
        state.SkipWithError("no scratch home");
        return nullptr;
    }
    bench_scratch_folder_use_as_home(home);
    QB_INSTANCE *instance = qb_create_instance();
    char name[] = "quorblex";
    char *argv[] = {name, nullptr};
    if(!qb_initialize(1, argv, instance))
    {
        state.SkipWithError("the game did not start");
        qb_destroy_instance(instance);
        bench_scratch_folder_destroy(home);
        return nullptr;
    }
    instance->profile->flags |= QB_PROFILE_FLAG_NO_TUTORIALS;
    instance->game.players[0].character = qb_get_character_by_name("Quorblex Guy", instance);
    instance->game.mode = QB_MODE_CASUAL;
    if(!qb_game_initialize(instance, 0))
        state.SkipWithError("the game could not begin");
    for(int i = 0; i < 60; i++)
        qb_logic(instance);
    return instance;
}

void end_casual_game(QB_INSTANCE *instance, BENCH_SCRATCH_FOLDER *home)
{
    qb_game_exit(instance);
    qb_exit(instance);
    r7f_finish();
    qb_destroy_instance(instance);
    bench_scratch_folder_destroy(home);
}

void count_cpu(benchmark::State &state, double cpu)
{
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["core_percent_at_60"] = 6000.0 * cpu / static_cast<double>(state.iterations());
}

void game_frames(benchmark::State &state, bool flip, bool paused)
{
    BENCH_SCRATCH_FOLDER home;
    QB_INSTANCE *instance = start_casual_game(state, &home);
    if(!instance)
        return;
    if(paused)
        qb_show_pause_menu(instance);
    double cpu = bench_process_cpu_seconds();
    for(auto _ : state)
    {
        if(paused)
            qb_logic(instance);
        r7f_render(flip);
        if(!flip)
            bench_wait_for_drawing();
    }
    count_cpu(state, bench_process_cpu_seconds() - cpu);
    end_casual_game(instance, &home);
}

/* One turn of the main loop as a timer tick starts it: the waiting events handled,
   the tick's event counted, the logic run and a frame shown unless the picture on
   screen is still the right one. The main loop's wait for the timer is left out. */
void main_loop_tick()
{
    r7f_process_events(false);
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_TIMER;
    event.any.source = al_get_timer_event_source(r7f_timer);
    event.any.timestamp = _r7f_last_timer_tick_timestamp + 1.0 / 60.0;
    event.timer.source = r7f_timer;
    _r7f_run_pass(&event);
}

/* Ticks until a second of them shows no new frame (the pause menu's own motion
   over), at most ten seconds of them. */
void settle_paused_picture()
{
    int quiet = 0;
    for(int i = 0; i < 600 && quiet < 60; i++)
    {
        int64_t flipped = _r7f_frames_flipped;
        main_loop_tick();
        quiet = _r7f_frames_flipped == flipped ? quiet + 1 : 0;
    }
}

/* A frame drawn and shown, as the main loop does. */
void BM_GameFrame(benchmark::State &state)
{
    game_frames(state, true, false);
}
BENCHMARK(BM_GameFrame)->Iterations(200);

/* A frame drawn but not shown, timed until the renderer has finished it: the
   drawing alone, without handing the picture to the window system. */
void BM_GameFrameDrawn(benchmark::State &state)
{
    game_frames(state, false, false);
}
BENCHMARK(BM_GameFrameDrawn)->Iterations(200);

/* A casual game paused, its pause menu over the dimmed game, one tick at a time
   through the main loop's pass as the running program goes 60 times a second: the
   picture stands still, so after the first frames a tick draws nothing.
   frames_drawn_percent says how many of the timed ticks drew and showed a frame. */
void BM_PausedGameFrame(benchmark::State &state)
{
    BENCH_SCRATCH_FOLDER home;
    QB_INSTANCE *instance = start_casual_game(state, &home);
    if(!instance)
        return;
    qb_show_pause_menu(instance);
    r7f_set_picture_key_proc(qb_picture_key);
    settle_paused_picture();
    int64_t flipped = _r7f_frames_flipped;
    double cpu = bench_process_cpu_seconds();
    for(auto _ : state)
        main_loop_tick();
    count_cpu(state, bench_process_cpu_seconds() - cpu);
    state.counters["frames_drawn_percent"] =
        100.0 * static_cast<double>(_r7f_frames_flipped - flipped) / static_cast<double>(state.iterations());
    r7f_set_picture_key_proc(nullptr);
    end_casual_game(instance, &home);
}
BENCHMARK(BM_PausedGameFrame)->Iterations(600);

/* The same paused game drawn and shown anew on every tick, as the main loop does
   only for the few frames after the window was uncovered or changed: what one
   paused frame costs when it must be drawn. */
void BM_PausedGameFrameRedrawn(benchmark::State &state)
{
    game_frames(state, true, true);
}
BENCHMARK(BM_PausedGameFrameRedrawn)->Iterations(200);

} // namespace
