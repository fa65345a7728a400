/* atlas: shelf packing of small images onto registered pages, and their rebuild. */
#include "r7f/atlas.h"

#include <cstdlib>

// Copies images in rows onto large page bitmaps and swaps the caller's pointer for a sub-bitmap of
// the page. An atlas records the address of each swapped pointer with its border flags, so such a
// variable must stay in place until r7f_remove_bitmap_from_atlas drops it. The first r7f_atlases
// table entries are in use. r7f_unload_atlases goes before r7f_rebuild_atlases, which repacks only
// atlases whose page is gone.
R7F_ATLAS *r7f_atlas[R7F_MAX_ATLASES];
int32_t r7f_atlases = 0;

/* A transparent page whose contents the display may lose. */
static ALLEGRO_BITMAP *_r7f_create_page(int width, int height)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS | ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PRESERVE_TEXTURE);
    ALLEGRO_BITMAP *page = al_create_bitmap(width, height);
    if(page)
    {
        al_set_target_bitmap(page);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    }
    al_restore_state(&state);
    return page;
}

// Starting at 1 keeps the page's first row and column empty.
static void _r7f_reset_cursor(R7F_ATLAS *atlas)
{
    atlas->x = atlas->y = 1;
    atlas->line_height = 0;
}

R7F_ATLAS *r7f_create_atlas(int width, int height)
{
    if(r7f_atlases >= R7F_MAX_ATLASES || width <= 0 || height <= 0)
        return nullptr;
    R7F_ATLAS *atlas = static_cast<R7F_ATLAS *>(calloc(1, sizeof(R7F_ATLAS)));
    if(!atlas)
        return nullptr;
    atlas->page = _r7f_create_page(width, height);
    if(!atlas->page)
    {
        free(atlas);
        return nullptr;
    }
    atlas->width = width;
    atlas->height = height;
    _r7f_reset_cursor(atlas);
    r7f_atlas[r7f_atlases++] = atlas;
    return atlas;
}

void r7f_destroy_atlas(R7F_ATLAS *atlas)
{
    if(!atlas)
        return;
    for(int i = 0; i < r7f_atlases; i++)
    {
        if(r7f_atlas[i] != atlas)
            continue;
        // Closing the gap keeps the entries below r7f_atlases contiguous, as the loops over the
        // table expect.
        for(int j = i + 1; j < r7f_atlases; j++)
            r7f_atlas[j - 1] = r7f_atlas[j];
        r7f_atlases--;
        break;
    }
    if(atlas->page)
        al_destroy_bitmap(atlas->page);
    free(atlas);
}

/* Copies the image so that the offset copies leave its edge pixels in the border
   and the last copy sits inside the border box at (x, y). */
static void _r7f_copy_with_border(ALLEGRO_BITMAP *image, int x, int y, int flags)
{
    bool top = flags & R7F_ATLAS_BORDER_TOP, bottom = flags & R7F_ATLAS_BORDER_BOTTOM;
    // Pairs a border flag with the x offset of its copy. For a 10 pixel wide image at x = 1 the
    // final copy fills columns 2 to 11, so offset 0 leaves column 1 showing and offset 2 leaves
    // column 12.
    const int sides[2][2] = {{R7F_ATLAS_BORDER_LEFT, 0}, {R7F_ATLAS_BORDER_RIGHT, 2}};
    for(const auto &side : sides)
    {
        if(!(flags & side[0]))
            continue;
        if(top)
            al_draw_bitmap(image, x + side[1], y, 0);
        if(bottom)
            al_draw_bitmap(image, x + side[1], y + 2, 0);
        al_draw_bitmap(image, x + side[1], y + 1, 0);
    }
    if(top)
        al_draw_bitmap(image, x + 1, y, 0);
    if(bottom)
        al_draw_bitmap(image, x + 1, y + 2, 0);
    al_draw_bitmap(image, x + 1, y + 1, 0);
}

/* Moves the cursor to where a w x h image's border box fits, or reports no room. */
static bool _r7f_find_room(R7F_ATLAS *atlas, int w, int h)
{
    if(atlas->y + h + 2 >= atlas->height)
        return false;
    // On a page 64 wide, a 30 wide image at x = 1 fits (1 + 30 + 2 = 33) and moves the cursor to
    // 33; a second one reaches 65 and so starts a new line.
    if(atlas->x + w + 2 >= atlas->width)
    {
        atlas->x = 1;
        atlas->y += atlas->line_height;
        /* An image wider than the page stays standalone rather than cut off. */
        if(atlas->y + h + 2 >= atlas->height || atlas->x + w + 2 >= atlas->width)
            return false;
    }
    return true;
}

ALLEGRO_BITMAP *r7f_put_bitmap_on_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **variable, int flags)
{
    if(!atlas || !atlas->page || !variable || !*variable)
        return nullptr;
    ALLEGRO_BITMAP *image = *variable;
    int w = al_get_bitmap_width(image), h = al_get_bitmap_height(image);
    if(!_r7f_find_room(atlas, w, h))
        return nullptr;
    ALLEGRO_STATE state;
    ALLEGRO_TRANSFORM identity;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER | ALLEGRO_STATE_TRANSFORM);
    al_set_target_bitmap(atlas->page);
    al_identity_transform(&identity);
    al_use_transform(&identity);
    // Plain replacement lets the last copy overwrite the earlier ones even where its pixels are
    // transparent; with blending they would show through.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    _r7f_copy_with_border(image, atlas->x, atlas->y, flags);
    ALLEGRO_BITMAP *sub = al_create_sub_bitmap(atlas->page, atlas->x + 1, atlas->y + 1, w, h);
    if(sub)
    {
        // The cursor moves only once the sub-bitmap exists, so a failed try uses up no space. The
        // line height only grows: a 20 high image makes it at least 22.
        atlas->x += w + 2;
        if(h + 1 >= atlas->line_height)
            atlas->line_height = h + 2;
    }
    al_restore_state(&state);
    return sub;
}

// True does not mean placed: without an atlas, a free slot or room, the image stays standalone and
// unrecorded, and still draws as before.
bool r7f_add_bitmap_to_atlas(R7F_ATLAS *atlas, ALLEGRO_BITMAP **variable, int flags)
{
    if(!variable || !*variable)
        return false;
    if(!atlas || atlas->slots >= R7F_MAX_ATLAS_SLOTS)
        return true;
    ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(atlas, variable, flags);
    if(!sub)
        return true;
    al_destroy_bitmap(*variable);
    *variable = sub;
    atlas->slot[atlas->slots] = variable;
    atlas->slot_flags[atlas->slots] = flags;
    atlas->slots++;
    return true;
}

// Drops only the record. The variable keeps its sub-bitmap, and its area is not reused until a
// rebuild packs the remaining slots.
bool r7f_remove_bitmap_from_atlas(ALLEGRO_BITMAP **variable)
{
    if(!variable)
        return false;
    for(int i = 0; i < r7f_atlases; i++)
    {
        R7F_ATLAS *atlas = r7f_atlas[i];
        for(int j = 0; j < atlas->slots; j++)
        {
            if(atlas->slot[j] != variable)
                continue;
            for(int k = j + 1; k < atlas->slots; k++)
            {
                atlas->slot[k - 1] = atlas->slot[k];
                atlas->slot_flags[k - 1] = atlas->slot_flags[k];
            }
            atlas->slots--;
            return true;
        }
    }
    return false;
}

/* Before a page goes, each variable still holding a piece of it gets a standalone
   copy: the resource manager replaces the tracked ones, and the others keep an
   image that the rebuild can copy from. */
static void _r7f_detach_slots(R7F_ATLAS *atlas)
{
    for(int i = 0; i < atlas->slots; i++)
    {
        ALLEGRO_BITMAP **variable = atlas->slot[i];
        // The variable may hold a different bitmap by now, which does not depend on this page.
        if(!*variable || al_get_parent_bitmap(*variable) != atlas->page)
            continue;
        ALLEGRO_BITMAP *copy = al_clone_bitmap(*variable);
        al_destroy_bitmap(*variable);
        *variable = copy;
    }
}

void r7f_unload_atlases(void)
{
    for(int i = 0; i < r7f_atlases; i++)
    {
        R7F_ATLAS *atlas = r7f_atlas[i];
        if(!atlas->page)
            continue;
        _r7f_detach_slots(atlas);
        al_destroy_bitmap(atlas->page);
        // A null page marks the atlas for rebuilding and makes r7f_put_bitmap_on_atlas refuse
        // images meanwhile; the slots stay.
        atlas->page = nullptr;
    }
}

bool r7f_rebuild_atlases(void)
{
    for(int i = 0; i < r7f_atlases; i++)
    {
        R7F_ATLAS *atlas = r7f_atlas[i];
        if(atlas->page)
            continue;
        atlas->page = _r7f_create_page(atlas->width, atlas->height);
        // Atlases rebuilt before the failure keep their pages, so a later call resumes with the
        // rest.
        if(!atlas->page)
            return false;
        _r7f_reset_cursor(atlas);
        for(int j = 0; j < atlas->slots; j++)
        {
            ALLEGRO_BITMAP **variable = atlas->slot[j];
            ALLEGRO_BITMAP *sub = r7f_put_bitmap_on_atlas(atlas, variable, atlas->slot_flags[j]);
            // An image that finds no room keeps its standalone copy and its slot; an empty
            // variable is passed over here too.
            if(!sub)
                continue;
            al_destroy_bitmap(*variable);
            *variable = sub;
        }
    }
    return true;
}
