/* atlas: texture atlases. Small images are copied onto one large page in shelves,
   each inside a one-pixel border that can repeat its edge pixels, and the caller's
   variable then holds a sub-bitmap of the page, so that drawing them one after
   another uses one texture. Every atlas is registered, so that after the display is
   lost all pages are rebuilt from the images the resource manager reloaded. */
#ifndef R7F_ATLAS_H
#define R7F_ATLAS_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_ATLAS_BORDER_LEFT   1
#define R7F_ATLAS_BORDER_RIGHT  2
#define R7F_ATLAS_BORDER_TOP    4
#define R7F_ATLAS_BORDER_BOTTOM 8

#define R7F_MAX_ATLASES     32
#define R7F_MAX_ATLAS_SLOTS 1024

typedef struct R7F_ATLAS
{
    ALLEGRO_BITMAP *page;
    int32_t x, y;
    int32_t width, height;
    int32_t line_height;
    ALLEGRO_BITMAP **slot[R7F_MAX_ATLAS_SLOTS];
    int32_t slot_flags[R7F_MAX_ATLAS_SLOTS];
    int32_t slots;
} R7F_ATLAS;

extern R7F_ATLAS *r7f_atlas[R7F_MAX_ATLASES];
extern int32_t r7f_atlases;

/* a new, empty, registered atlas with a page of the size; null when the list is full or it fails */
R7F_ATLAS *r7f_create_atlas(int width, int height);
/* unregisters the atlas and frees it with its page; pieces of the page must no longer be used */
void r7f_destroy_atlas(R7F_ATLAS *atlas);
/* copies the variable's image onto the page, bordered as the flags say; its piece there, or null when out of room */
ALLEGRO_BITMAP *r7f_put_bitmap_on_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **variable, int flags);
/* moves the variable's image onto the atlas (standalone when out of room); false only without an image */
bool r7f_add_bitmap_to_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **variable, int flags);
/* stops the atlas that holds the variable from rebuilding it; false when no atlas holds it */
bool r7f_remove_bitmap_from_atlas(ALLEGRO_BITMAP **variable);
/* destroys every page, giving the variables on it standalone copies */
void r7f_unload_atlases(void);
/* makes every lost page again and puts its variables' images back on it; false when a page cannot be made */
bool r7f_rebuild_atlases(void);

#endif
