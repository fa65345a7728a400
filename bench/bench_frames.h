// Shared steps of the benchmarks that time drawn frames: the processor time of the
// whole process and a wait until the renderer has done what was queued.
#ifndef QB_BENCH_FRAMES_H
#define QB_BENCH_FRAMES_H

#include "r7f/core.h"

#include <allegro5/allegro.h>

#include <ctime>

/* Processor time of every thread of the process: the renderer works in threads of
   its own, so this is what a frame costs the machine. */
inline double bench_process_cpu_seconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/* Reading one pixel back waits until every queued drawing command has run. */
inline void bench_wait_for_drawing()
{
    ALLEGRO_BITMAP *backbuffer = al_get_backbuffer(r7f_display);
    if(al_lock_bitmap_region(backbuffer, 0, 0, 1, 1, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY))
        al_unlock_bitmap(backbuffer);
}

#endif
