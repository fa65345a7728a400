/* nine_patch: images with a one-pixel marker border that say which columns and
   rows may stretch (top row and left column, black) and where content goes (bottom
   row and right column). Drawn at any size not below its fixed parts, corners and
   edges keep their size and only the marked runs stretch. The layout of the last
   drawn size is cached in the record under its own mutex. Loads through the
   resource manager so the image comes back after the display is lost. */
#ifndef NP_NINE_PATCH_H
#define NP_NINE_PATCH_H

#include <allegro5/allegro.h>
#include <cstdint>

#define NP_SECTION "Nine Patch Bitmap"

/* One run of equal marker pixels along a side. */
typedef struct NINE_PATCH_MARK
{
    int32_t offset;      /* first source pixel, image coordinates */
    int32_t length;      /* source pixels */
    int32_t dest_offset; /* start in the last layout, relative to the drawing position */
    int32_t dest_length; /* size in the last layout */
    float ratio;         /* 0 for a fixed run, else its share of the side's stretch */
} NINE_PATCH_MARK;

typedef struct NINE_PATCH_SIDE
{
    NINE_PATCH_MARK *marks;
    int32_t count;
    int32_t fix; /* inner length minus the stretch length: the smallest drawable size */
} NINE_PATCH_SIDE;

/* Distances from the inner image's edges to the content area; -1 when unmarked. */
typedef struct NINE_PATCH_PADDING
{
    int32_t top, right, bottom, left;
} NINE_PATCH_PADDING;

typedef struct NINE_PATCH_BITMAP
{
    ALLEGRO_BITMAP *bitmap;
    NINE_PATCH_SIDE horizontal;
    NINE_PATCH_SIDE vertical;
    NINE_PATCH_PADDING padding;
    bool destroy_bitmap;
    int32_t width, height;
    int32_t cached_width, cached_height;
    float scale; /* source pixels per drawn unit */
    ALLEGRO_MUTEX *mutex;
} NINE_PATCH_BITMAP;

NINE_PATCH_BITMAP *create_nine_patch_bitmap(ALLEGRO_BITMAP *bitmap, bool destroy_bitmap);
NINE_PATCH_BITMAP *load_nine_patch_bitmap(const char *filename);
void draw_nine_patch_bitmap(NINE_PATCH_BITMAP *p9, ALLEGRO_COLOR tint, int dx, int dy, int dw, int dh);
ALLEGRO_BITMAP *create_bitmap_from_nine_patch(NINE_PATCH_BITMAP *p9, int w, int h);
int get_nine_patch_bitmap_width(const NINE_PATCH_BITMAP *p9);
int get_nine_patch_bitmap_height(const NINE_PATCH_BITMAP *p9);
int get_nine_patch_bitmap_min_width(const NINE_PATCH_BITMAP *p9);
int get_nine_patch_bitmap_min_height(const NINE_PATCH_BITMAP *p9);
ALLEGRO_BITMAP *get_nine_patch_bitmap_source(const NINE_PATCH_BITMAP *p9);
NINE_PATCH_PADDING get_nine_patch_padding(const NINE_PATCH_BITMAP *p9);
void destroy_nine_patch_bitmap(NINE_PATCH_BITMAP *p9);

/* Loads "image.png" or "description.ini#Section" into the slot, tracked by the
   resource manager. */
NINE_PATCH_BITMAP *np_load_nine_patch_bitmap(NINE_PATCH_BITMAP **slot, const char *text);
/* Destroys the slot's nine-patch (through the resource manager when tracked) and
   empties the slot. */
void np_destroy_nine_patch_bitmap(NINE_PATCH_BITMAP **slot);

/* internal steps: one side's runs from the locked image (vertical reads column 0,
   else row 0), and one side's layout for a size in drawn units */
bool init_nine_patch_side(NINE_PATCH_SIDE *side, ALLEGRO_BITMAP *bitmap, bool vertical);
void calc_nine_patch_offsets(NINE_PATCH_SIDE *side, int size, float scale);

#endif
