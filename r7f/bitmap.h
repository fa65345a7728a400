/* bitmap: the framework's image handle. An Allegro bitmap with the size at which it
   is drawn in virtual units (its target size), the scale between the two and
   optional one-pixel transparent padding on chosen sides. Images load from an image
   file or from an .ini description ("file.ini#Section"), at once or on the object
   loader's worker thread behind a placeholder, and are tracked by the resource
   manager so that they come back after the display is lost. Also the size-prefixed
   PNG blob stored inside framework files, in-place resizing, and drawing at a depth
   through the current view's projection. */
#ifndef R7F_BITMAP_H
#define R7F_BITMAP_H

#include "r7f/async_loader.h"

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_BITMAP_PAD_LEFT   1
#define R7F_BITMAP_PAD_RIGHT  2
#define R7F_BITMAP_PAD_TOP    4
#define R7F_BITMAP_PAD_BOTTOM 8
#define R7F_BITMAP_PAD_ALL    15

typedef struct R7F_BITMAP_REQUEST R7F_BITMAP_REQUEST;

#define R7F_COVER_CELLS 64 /* the most cells a cover's grid has along each side */

/* What of a picture can show: whether every pixel is opaque, the first and last
   rows that hold any pixel not fully transparent (first above last when none does),
   and a grid of cells, each marked (one bit per column) when ink lies in it or in a
   cell next to it. Unknown until measured. */
typedef struct R7F_BITMAP_COVER
{
    bool known;
    bool opaque;
    int first_row, last_row;
    int width, height; /* of the image measured */
    int cell_width, cell_height, columns, rows;
    uint64_t near_ink[R7F_COVER_CELLS];
} R7F_BITMAP_COVER;

typedef struct R7F_BITMAP
{
    R7F_OBJECT_LOADER *loader;
    ALLEGRO_BITMAP *bitmap;
    int32_t flags;
    float target_width, target_height;
    float scale_x, scale_y;
    float left, top, right, bottom;
    float scaled_left, scaled_right, scaled_top, scaled_bottom;
    R7F_BITMAP_REQUEST *request; /* a threaded load waiting for its update */
} R7F_BITMAP;

/* loading and lifetime */
/* loads an image or "file.ini#Section" as a new tracked bitmap, threaded behind the placeholder; null on failure */
R7F_BITMAP *r7f_load_bitmap(const char *name, int flags, bool threaded);
/* reads a size-prefixed PNG at the file's position as a new tracked bitmap; null when it cannot be read */
R7F_BITMAP *r7f_load_bitmap_f(ALLEGRO_FILE *file, const char *filename, int flags);
/* a new tracked blank w x h bitmap drawn at the target size (pixel size when negative); null on failure */
R7F_BITMAP *r7f_create_bitmap(int w, int h, float target_w, float target_h, int flags);
/* a record that takes over an existing image, drawn at its own size; null when out of memory */
R7F_BITMAP *r7f_encapsulate_bitmap(ALLEGRO_BITMAP *image);
/* takes over a threaded load's image once it is done; false when that load failed */
bool r7f_update_bitmap(R7F_BITMAP *bitmap);
/* true while a threaded load's image waits to be taken over */
bool r7f_bitmap_loading(const R7F_BITMAP *bitmap);
/* waits for a threaded load to end and takes over its image, measuring its cover when one is given; false
   when that load failed */
bool r7f_finish_bitmap_load(R7F_BITMAP *bitmap, R7F_BITMAP_COVER *cover);
/* frees the record and its image, first waiting for a load still running; null is ignored */
void r7f_destroy_bitmap(R7F_BITMAP *bitmap);
/* makes the target size the image's pixel size */
void r7f_reset_bitmap_target_size(R7F_BITMAP *bitmap);
/* the image's width in pixels, padding included; 0 without an image */
int r7f_get_bitmap_width(const R7F_BITMAP *bitmap);
/* the image's height in pixels, padding included; 0 without an image */
int r7f_get_bitmap_height(const R7F_BITMAP *bitmap);
/* sets the image that threaded loads show until theirs is done */
void r7f_set_bitmap_placeholder(ALLEGRO_BITMAP *image);
/* waits until the renderer has drawn everything asked of it so far on the current display */
void r7f_wait_for_drawing(void);

/* PNG blobs inside framework files */
/* writes the image to the file as a size-prefixed PNG; false when that fails */
bool r7f_save_allegro_bitmap_f(ALLEGRO_FILE *file, ALLEGRO_BITMAP *image);
/* reads a size-prefixed PNG at the file's position as a new image, padded as the flags say; null when damaged */
ALLEGRO_BITMAP *r7f_load_allegro_bitmap_f(ALLEGRO_FILE *file, int flags);
/* an image read from a regular file (al_load_bitmap through the file check); null for a pipe, device or directory */
ALLEGRO_BITMAP *r7f_load_image(const char *filename);
/* writes the image as a file of its extension's type (al_save_bitmap through the file check); false when refused */
bool r7f_save_image(const char *filename, ALLEGRO_BITMAP *image);
/* the file a load name comes from: for "x.ini#Section" the file the description names there or in the first
   fallback section that has one, else the description itself; false when it does not fit the buffer */
bool r7f_get_described_file(const char *name, const char *const *fallbacks, char *buffer, int size);

/* resizing */
/* replaces the image with a copy scaled to w x h; false for a bad size or when no copy can be made */
bool r7f_resize_bitmap(ALLEGRO_BITMAP **image, int w, int h, bool high_quality, int flags);
/* shrinks the image to the display's largest texture size, storing its former size; false without an image */
bool r7f_squeeze_bitmap(ALLEGRO_BITMAP **image, int *out_w, int *out_h);
/* the colour a fraction t of the way from a to b */
void interpolate(ALLEGRO_COLOR *out, const float a[4], const float b[4], float t);

/* resource handlers */
/* resource handler that loads an image (file, blob at an offset, open file) into the slot, or destroys it */
bool r7f_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                      uintptr_t data, int offset, bool destroy);
/* resource handler that makes a blank image of the size packed in option into the slot, or destroys it */
bool r7f_create_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                             uintptr_t data, int offset, bool destroy);

/* drawing at depth z through the current view's projection */
/* draws the bitmap tinted, at target size, with its top left at (x, y) at depth z */
void r7f_draw_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float z, int flags);
/* draws the bitmap tinted, stretched to w x h, with its top left at (x, y) at depth z */
void r7f_draw_scaled_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float z, float w,
                            float h, int flags);
/* draws the bitmap tinted and turned by angle about (cx, cy), which goes to (x, y) at depth z */
void r7f_draw_rotated_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float cx, float cy, float x, float y,
                             float z, float angle, int flags);
/* draws the bitmap tinted, scaled and turned by angle about (cx, cy), which goes to (x, y) at depth z */
void r7f_draw_scaled_rotated_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float cx, float cy, float x,
                                    float y, float z, float angle, float scale_x, float scale_y, int flags);
/* whether r7f_draw_scaled_rotated_bitmap with these places would put the image's own pixels on every pixel of the clipping rectangle */
bool r7f_scaled_rotated_bitmap_covers_clip(const R7F_BITMAP *bitmap, float cx, float cy, float x, float y, float z,
                                           float angle, float scale_x, float scale_y);
/* draws a part of the bitmap, in target units, tinted, scaled and turned about (cx, cy) at (x, y), depth z */
void r7f_draw_scaled_rotated_bitmap_region(const R7F_BITMAP *bitmap, float sx, float sy, float sw, float sh,
                                           ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                                           float scale, float angle, int flags);
/* draws a part of the bitmap, in target units, tinted, with its top left at (x, y) at depth z */
void r7f_draw_bitmap_region(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float sx, float sy, float sw, float sh,
                            float x, float y, float z, int flags);

/* reads a picture back once to learn what of it can show; false (cover unknown) when it cannot be read */
bool r7f_measure_bitmap_cover(const R7F_BITMAP *bitmap, R7F_BITMAP_COVER *cover);
/* r7f_draw_bitmap unflipped, leaving out what cannot show: a wholly transparent
   picture, the cells far from ink, the blending of an opaque picture under an
   opaque tint, and the filtering of a picture that lands pixel for pixel */
void r7f_draw_covered_bitmap(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint, float x,
                             float y, float z);

#endif
