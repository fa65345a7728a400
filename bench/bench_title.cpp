// Title screen frames, drawn by the real game with the shipped content as a new user
// first meets them (the initial setup over the title): the two full-screen pictures
// drawn leaving out what cannot show, and drawn whole and blended as before, side by
// side. Besides the time, each run reports the processor time of every thread of the
// process per frame (the renderer works in threads of its own), which is what an
// animating screen costs 60 times a second. Beside them the floor under any title
// frame: a bare window of the game's size showing one full-window opaque picture with
// one full-window blended picture over it. Needs a display and skips itself without.
#include "game/instance.h"
#include "game/startup.h"
#include "game/title.h"
#include "r7f/core.h"

#include "bench_frames.h"
#include "bench_scratch.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

/* The processor time per frame over the state's frames, as the title runs report it. */
void report_cpu_per_frame(benchmark::State &state, double cpu)
{
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["core_percent_at_60"] = 6000.0 * cpu / static_cast<double>(state.iterations());
}

/* The game started, 90 ticks past the title's fade in, then the timed frames. */
void title_run(benchmark::State &state, bool covered, bool flip)
{
    QB_INSTANCE *instance = qb_create_instance();
    char name[] = "quorblex";
    char *argv[] = {name, nullptr};
    if(!qb_initialize(1, argv, instance))
    {
        state.SkipWithError("the game did not start");
        qb_destroy_instance(instance);
        return;
    }
    if(!covered)
        instance->title.background_cover = instance->title.foreground_cover = R7F_BITMAP_COVER();
    for(int i = 0; i < 90; i++) /* past the fade in */
        qb_logic(instance);
    double cpu = bench_process_cpu_seconds();
    for(auto _ : state)
    {
        qb_logic(instance);
        r7f_render(flip);
        if(!flip)
            bench_wait_for_drawing();
    }
    report_cpu_per_frame(state, bench_process_cpu_seconds() - cpu);
    qb_exit(instance);
    r7f_finish();
    qb_destroy_instance(instance);
}

/* Every start has a fresh home, so that the first start's setup menu shows as it
   does for a new user. */
void title_frames(benchmark::State &state, bool covered, bool flip)
{
    const char *display = getenv("DISPLAY");
    if(!display || !display[0])
    {
        state.SkipWithError("no display");
        return;
    }
    BENCH_SCRATCH_FOLDER home;
    if(!bench_scratch_folder_create(&home, "bench_title"))
    {
        state.SkipWithError("no scratch home");
        return;
    }
    bench_scratch_folder_use_as_home(&home);
    title_run(state, covered, flip);
    bench_scratch_folder_destroy(&home);
}

/* A video bitmap of the window's size filled with a gradient; alpha gives each
   pixel's coverage, the colour premultiplied by it as the game's pictures are. */
ALLEGRO_BITMAP *floor_picture(int width, int height, bool blended)
{
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(width, height);
    ALLEGRO_LOCKED_REGION *region =
        bitmap ? al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY) : nullptr;
    if(!region)
    {
        al_destroy_bitmap(bitmap);
        return nullptr;
    }
    for(int y = 0; y < height; y++)
    {
        uint8_t *row = static_cast<uint8_t *>(region->data) + y * region->pitch;
        for(int x = 0; x < width; x++)
        {
            int alpha = blended ? (x * 255) / width : 255;
            row[x * 4 + 0] = static_cast<uint8_t>((x * alpha / width) & 0xff);
            row[x * 4 + 1] = static_cast<uint8_t>((y * alpha / height) & 0xff);
            row[x * 4 + 2] = static_cast<uint8_t>(alpha / 2);
            row[x * 4 + 3] = static_cast<uint8_t>(alpha);
        }
    }
    al_unlock_bitmap(bitmap);
    return bitmap;
}

/* The floor's frames on a display of its own: the opaque picture with blending off,
   as the title's background is drawn, the blended one over it when asked, then shown. */
void floor_frames(benchmark::State &state, ALLEGRO_DISPLAY *display, bool blended_layer)
{
    int width = al_get_display_width(display), height = al_get_display_height(display);
    ALLEGRO_BITMAP *opaque = floor_picture(width, height, false);
    ALLEGRO_BITMAP *blended = floor_picture(width, height, true);
    if(!opaque || !blended)
        state.SkipWithError("no pictures for the floor");
    else
    {
        double cpu = bench_process_cpu_seconds();
        for(auto _ : state)
        {
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
            al_draw_bitmap(opaque, 0, 0, 0);
            al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
            if(blended_layer)
                al_draw_bitmap(blended, 0, 0, 0);
            al_flip_display();
        }
        report_cpu_per_frame(state, bench_process_cpu_seconds() - cpu);
    }
    al_destroy_bitmap(blended);
    al_destroy_bitmap(opaque);
}

/* The game's window size and display flags, without the game. */
void floor_run(benchmark::State &state, bool blended_layer)
{
    const char *display_name = getenv("DISPLAY");
    if(!display_name || !display_name[0] || !al_init())
    {
        state.SkipWithError("no display");
        return;
    }
    al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
    al_set_new_display_option(ALLEGRO_VSYNC, 1, ALLEGRO_SUGGEST);
    ALLEGRO_DISPLAY *display = al_create_display(854, 480);
    if(!display)
    {
        state.SkipWithError("no display");
        return;
    }
    floor_frames(state, display, blended_layer);
    al_destroy_display(display);
}

/* One full-window picture over another, blended: the title's background and foreground. */
void BM_TitleFrameFloor(benchmark::State &state)
{
    floor_run(state, true);
}
BENCHMARK(BM_TitleFrameFloor)->Iterations(300)->UseRealTime();

/* The opaque picture alone: less than any title frame draws. */
void BM_TitleFrameFloorOpaque(benchmark::State &state)
{
    floor_run(state, false);
}
BENCHMARK(BM_TitleFrameFloorOpaque)->Iterations(300)->UseRealTime();

/* Drawn, then shown as the main loop does. */
void BM_TitleFrameCovered(benchmark::State &state)
{
    title_frames(state, true, true);
}
BENCHMARK(BM_TitleFrameCovered)->Iterations(300)->UseRealTime();

void BM_TitleFrameWhole(benchmark::State &state)
{
    title_frames(state, false, true);
}
BENCHMARK(BM_TitleFrameWhole)->Iterations(300)->UseRealTime();

/* Drawn but not shown, timed until the renderer has finished it. */
void BM_TitleFrameDrawnCovered(benchmark::State &state)
{
    title_frames(state, true, false);
}
BENCHMARK(BM_TitleFrameDrawnCovered)->Iterations(300)->UseRealTime();

void BM_TitleFrameDrawnWhole(benchmark::State &state)
{
    title_frames(state, false, false);
}
BENCHMARK(BM_TitleFrameDrawnWhole)->Iterations(300)->UseRealTime();

} // namespace
