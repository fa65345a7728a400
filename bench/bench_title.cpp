// Title screen frames, drawn by the real game with the shipped content as a new user
// first meets them (the initial setup over the title): the two full-screen pictures
// drawn leaving out what cannot show, and drawn whole and blended as before, side by
// side. Besides the time, each run reports the processor time of every thread of the
// process per frame (the renderer works in threads of its own), which is what an
// animating screen costs 60 times a second. Needs a display and skips itself without.
#include "game/instance.h"
#include "game/startup.h"
#include "game/title.h"
#include "r7f/core.h"

#include "bench_frames.h"
#include "bench_scratch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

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
    cpu = bench_process_cpu_seconds() - cpu;
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["core_percent_at_60"] = 6000.0 * cpu / static_cast<double>(state.iterations());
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
