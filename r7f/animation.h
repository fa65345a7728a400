/* animation: stand-in until the animation module is complete. Bitmaps, timed
   frames and a per-tick frame list; only plain images and their .ini
   descriptions load, as an animation of one frame, at once or threaded. */
#ifndef R7F_ANIMATION_H
#define R7F_ANIMATION_H

#include "r7f/async_loader.h"

#include <cstdint>

#define R7F_ANIMATION_FLAG_ONCE           1
#define R7F_ANIMATION_FLAG_SHARED_BITMAPS 2

#define R7F_ANIMATION_MAX_BITMAPS 256
#define R7F_ANIMATION_MAX_FRAMES  1024

struct R7F_BITMAP;

typedef struct R7F_ANIMATION_FRAME
{
    int32_t bitmap;
    float x, y, z;
    float width, height;
    float angle;
    int32_t ticks;
    int32_t flags;
} R7F_ANIMATION_FRAME;

typedef struct R7F_ANIMATION_DATA
{
    R7F_BITMAP **bitmap;
    int32_t bitmaps;
    R7F_ANIMATION_FRAME *frame[R7F_ANIMATION_MAX_FRAMES];
    int32_t frames;
    int32_t frame_list[R7F_ANIMATION_MAX_FRAMES];
    int32_t frame_list_total;
    int32_t flags;
} R7F_ANIMATION_DATA;

typedef struct R7F_ANIMATION
{
    R7F_OBJECT_LOADER *loader;
    float target_width, target_height;
    R7F_ANIMATION_DATA *data;
} R7F_ANIMATION;

R7F_ANIMATION *r7f_load_animation(const char *name, int flags, bool threaded);
bool r7f_update_animation(R7F_ANIMATION *animation);
void r7f_destroy_animation(R7F_ANIMATION *animation);

bool _r7f_init_animation_system(void);
void _r7f_exit_animation_system(void);

#endif
