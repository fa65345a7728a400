/* animation: the framework's animation handle. A set of bitmaps, a list of timed
   frames that each place one of them with an offset, depth, size and flip, and a
   per-tick frame list for one cycle. Animations load from the framework's binary
   animation file, from a plain image (one frame) or from an .ini description
   ("file.ini#Section") that names either and may set a target size, at once or on
   the object loader's worker behind a white placeholder. Their images are tracked
   by the resource manager. Also drawing a frame at a tick, at a depth, with flips. */
#ifndef R7F_ANIMATION_H
#define R7F_ANIMATION_H

#include "r7f/async_loader.h"
#include "r7f/bitmap.h"

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_ANIMATION_FLAG_ONCE           1
#define R7F_ANIMATION_FLAG_SHARED_BITMAPS 2

#define R7F_ANIMATION_MAX_BITMAPS 256
#define R7F_ANIMATION_MAX_FRAMES  1024
#define R7F_ANIMATION_MAX_TICKS   1024

struct R7F_ATLAS;
typedef struct R7F_ANIMATION_REQUEST R7F_ANIMATION_REQUEST;

typedef struct R7F_ANIMATION_FRAME
{
    int32_t bitmap;
    float x, y, z;
    float width, height;
    float angle;   /* stored and written, not used when drawing */
    int32_t ticks; /* 0 or less: never shown */
    int32_t flags; /* ALLEGRO_FLIP_HORIZONTAL, ALLEGRO_FLIP_VERTICAL */
} R7F_ANIMATION_FRAME;

typedef struct R7F_ANIMATION_BITMAPS
{
    R7F_BITMAP *bitmap[R7F_ANIMATION_MAX_BITMAPS];
    int32_t count;
} R7F_ANIMATION_BITMAPS;

typedef struct R7F_ANIMATION_DATA
{
    R7F_ANIMATION_BITMAPS *bitmaps; /* shared when R7F_ANIMATION_FLAG_SHARED_BITMAPS is set */
    R7F_ANIMATION_FRAME *frame[R7F_ANIMATION_MAX_FRAMES];
    int32_t frames;
    int32_t frame_list[R7F_ANIMATION_MAX_TICKS];
    int32_t frame_list_total;
    int32_t flags;
} R7F_ANIMATION_DATA;

typedef struct R7F_ANIMATION
{
    R7F_OBJECT_LOADER *loader;
    float target_width, target_height; /* above 0: every frame gets this size */
    R7F_ANIMATION_DATA *data;
    R7F_ANIMATION_REQUEST *request; /* a threaded load waiting for its update */
} R7F_ANIMATION;

/* loading, saving and lifetime */
/* loads an animation file, image or "file.ini#Section", threaded behind a placeholder when asked; null on failure */
R7F_ANIMATION *r7f_load_animation(const char *name, int bitmap_flags, bool threaded);
/* reads an animation file at the file's position; its data is null when unreadable, the whole null without memory */
R7F_ANIMATION *r7f_load_animation_f(ALLEGRO_FILE *file, const char *filename, int bitmap_flags);
/* a new animation with no bitmaps and no frames; null when out of memory */
R7F_ANIMATION *r7f_create_animation(void);
/* a copy with images of its own (or the same shared bitmaps); null when anything cannot be copied */
R7F_ANIMATION *r7f_clone_animation(const R7F_ANIMATION *animation);
/* frees the animation and its images, first waiting for a load still running; null is ignored */
void r7f_destroy_animation(R7F_ANIMATION *animation);
/* takes over a threaded load's data once it is done; false when that load failed */
bool r7f_update_animation(R7F_ANIMATION *animation);
/* writes the animation to the file in the framework's format; false when it cannot be written as it is */
bool r7f_save_animation_f(const R7F_ANIMATION *animation, ALLEGRO_FILE *file);
/* writes the animation to a file in the framework's format; false when that fails */
bool r7f_save_animation(const R7F_ANIMATION *animation, const char *filename);

/* editing and lookup */
/* appends a bitmap, which the animation then owns; false when the list is full */
bool r7f_animation_add_bitmap(R7F_ANIMATION *animation, R7F_BITMAP *bitmap);
/* destroys and removes the bitmap at the index; false for a bad index */
bool r7f_animation_delete_bitmap(R7F_ANIMATION *animation, int index);
/* appends a frame showing a bitmap for ticks ticks (a negative size: the bitmap's); false when the lists are full */
bool r7f_animation_add_frame(R7F_ANIMATION *animation, int bitmap, float x, float y, float z, float width,
                             float height, float angle, int ticks, int flags);
/* removes the frame at the index and rebuilds the frame list; false for a bad index */
bool r7f_animation_delete_frame(R7F_ANIMATION *animation, int index);
/* rebuilds which frame shows at each tick of a cycle; always true */
bool r7f_animation_build_frame_list(R7F_ANIMATION *animation);
/* the frame shown at the tick, cycling or holding the last one for a once-only animation; null for none */
R7F_ANIMATION_FRAME *r7f_animation_get_frame(const R7F_ANIMATION *animation, int tick);
/* the bitmap of the frame shown at the tick; null for none */
R7F_BITMAP *r7f_animation_get_bitmap(const R7F_ANIMATION *animation, int tick);
/* moves every image of the animation onto the atlas; false when one of them has no image */
bool r7f_add_animation_to_atlas(struct R7F_ATLAS *atlas, R7F_ANIMATION *animation, int border_flags);

/* drawing the frame shown at a tick */
/* draws the frame shown at the tick, tinted, placed at (x, y) at depth z */
void r7f_draw_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        int flags);
/* draws the frame shown at the tick, tinted and scaled, placed at (x, y) at depth z */
void r7f_draw_scaled_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y,
                               float z, float scale, int flags);
/* draws the frame shown at the tick, tinted and turned by angle about (cx, cy), at (x, y), depth z */
void r7f_draw_rotated_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                float x, float y, float z, float angle, int flags);
/* draws the frame shown at the tick, tinted, scaled and turned about (cx, cy), at (x, y), depth z */
void r7f_draw_rotated_scaled_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                       float cy, float x, float y, float z, float angle, float scale, int flags);
/* whether r7f_draw_rotated_scaled_animation unflipped with these places would put the frame's own pixels on every pixel of the clipping rectangle */
bool r7f_rotated_scaled_animation_covers_clip(const R7F_ANIMATION *animation, int tick, float cx, float cy, float x,
                                              float y, float z, float angle, float scale);
/* reads back the bitmap of the frame shown at the tick to learn what of it can show; false when it cannot */
bool r7f_measure_animation_cover(const R7F_ANIMATION *animation, int tick, R7F_BITMAP_COVER *cover);
/* draws a part of the frame shown at the tick, in frame units, scaled and turned about (cx, cy), at (x, y) */
void r7f_draw_scaled_rotated_animation_region(const R7F_ANIMATION *animation, float sx, float sy, float sw, float sh,
                                              ALLEGRO_COLOR tint, int tick, float cx, float cy, float x, float y,
                                              float z, float scale, float angle, int flags);

#endif
