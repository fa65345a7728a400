/* nine_patch: marker parsing, cached layout and drawing of nine-patch images, and
   their resource handler. */
#include "modules/nine_patch.h"
#include "modules/nine_patch_internal.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/resource.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns an image with a one-pixel marker border into a record that can be drawn at many sizes
// while its fixed parts keep their proportions. Creation checks the corners, scans the bottom and
// right edges for padding and splits the top and left edges into alternating fixed and stretch
// runs. Drawing lays those runs out for the wanted size, keeps the result in the run records under
// the mutex and draws one scaled cell per row and column pair. The loaders at the end reach the
// same creation step through the resource manager, from an image name or a configuration file.
#define NP_FIRST_MARKS 8

// No pixel colour reads as NP_PIXEL_END. It is the state before the first run and the kind given
// to the far corner, so the change of kind that opens or closes a run also happens at both ends.
enum NP_PIXEL_KIND
{
    NP_PIXEL_END,
    NP_PIXEL_STRETCH,
    NP_PIXEL_FIXED,
    NP_PIXEL_INVALID
};

/* ---- marker pixels -------------------------------------------------------- */

static bool _np_clear_or_white(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    // With alpha 0 the colour bytes do not matter; an opaque pixel must be pure white.
    return a == 0 || (r == 255 && g == 255 && b == 255 && a == 255);
}

/* Top row and left column, read as bytes. */
static NP_PIXEL_KIND _np_stretch_kind(ALLEGRO_COLOR color)
{
    unsigned char r, g, b, a;
    al_unmap_rgba(color, &r, &g, &b, &a);
    if(r == 0 && g == 0 && b == 0 && a == 255)
        return NP_PIXEL_STRETCH;
    if(_np_clear_or_white(color))
        return NP_PIXEL_FIXED;
    // Any other colour, such as a grey from smoothing, rejects the whole image rather than being
    // rounded to the nearest kind.
    return NP_PIXEL_INVALID;
}

/* Bottom row and right column, read as floats. */
static bool _np_padding_black(ALLEGRO_COLOR color)
{
    float r, g, b, a;
    al_unmap_rgba_f(color, &r, &g, &b, &a);
    return a == 1.0f && r + g + b == 0.0f;
}

static bool _np_padding_clear(ALLEGRO_COLOR color)
{
    float r, g, b, a;
    al_unmap_rgba_f(color, &r, &g, &b, &a);
    // With components from 0 to 1, a sum of 4 is reached only by opaque white.
    return a == 0.0f || r + g + b + a == 4.0f;
}

// The index runs along the edge and across picks which edge: 0 is the top row or left column, the
// last row or column is the padding side.
static ALLEGRO_COLOR _np_side_pixel(ALLEGRO_BITMAP *bitmap, bool vertical, int index, int across)
{
    return vertical ? al_get_pixel(bitmap, across, index) : al_get_pixel(bitmap, index, across);
}

/* One padding edge: the bottom row gives (left, right), the right column (top,
   bottom). A second black run fails. */
static bool _np_scan_padding(ALLEGRO_BITMAP *bitmap, bool vertical, int32_t *first, int32_t *last)
{
    // Both outputs must come in as -1, which stands for not found yet; an edge without black
    // leaves them so.
    int n = vertical ? al_get_bitmap_height(bitmap) : al_get_bitmap_width(bitmap);
    int across = (vertical ? al_get_bitmap_width(bitmap) : al_get_bitmap_height(bitmap)) - 1;
    for(int i = 1; i < n; i++)
    {
        ALLEGRO_COLOR color = _np_side_pixel(bitmap, vertical, i, across);
        if(_np_padding_black(color))
        {
            // The index drops the border pixel, so the first value counts image pixels before the
            // run. With n = 10 and black at 3 to 5 it becomes 2.
            if(*first == -1)
                *first = i - 1;
            else if(*last != -1)
                return false;
        }
        else if(_np_padding_clear(color) && *first != -1 && *last == -1)
            *last = n - i - 1;
    }
    return true;
}

// The corners belong to two edges at once, so they may carry no mark. The padding scan also relies
// on this, as its loop reaches the far corner and needs a clear pixel there to close a run.
static bool _np_corners_valid(ALLEGRO_BITMAP *bitmap)
{
    int w = al_get_bitmap_width(bitmap) - 1;
    int h = al_get_bitmap_height(bitmap) - 1;
    const int corner[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for(const auto &c : corner)
        if(!_np_clear_or_white(al_get_pixel(bitmap, c[0], c[1])))
            return false;
    return true;
}

/* ---- sides and layout ----------------------------------------------------- */

static bool _np_add_mark(NINE_PATCH_SIDE *side, int *capacity, int start, int length, bool stretch)
{
    // Doubling needs a capacity above zero, which the caller's first allocation provides. When
    // growing fails the old array still belongs to the side, and the caller frees it.
    if(side->count == *capacity)
    {
        NINE_PATCH_MARK *grown = static_cast<NINE_PATCH_MARK *>(
            realloc(side->marks, sizeof(NINE_PATCH_MARK) * static_cast<size_t>(*capacity) * 2));
        if(!grown)
            return false;
        side->marks = grown;
        *capacity *= 2;
    }
    NINE_PATCH_MARK *mark = &side->marks[side->count++];
    memset(mark, 0, sizeof(*mark));
    mark->offset = start;
    mark->length = length;
    // For a stretch run 1 is only a flag until the total stretch length is known; a fixed run
    // keeps 0, and the layout tells the two apart by that.
    mark->ratio = stretch ? 1.0f : 0.0f;
    return true;
}

// Clearing the pointer lets a side be freed again when its record is released after a failed
// parse.
static void _np_free_side(NINE_PATCH_SIDE *side)
{
    free(side->marks);
    side->marks = nullptr;
    side->count = 0;
}

/* Runs alternate between stretch and fixed and cover pixels 1 to n - 2; the far
   corner closes the last run whatever its colour. */
bool init_nine_patch_side(NINE_PATCH_SIDE *side, ALLEGRO_BITMAP *bitmap, bool vertical)
{
    int n = vertical ? al_get_bitmap_height(bitmap) : al_get_bitmap_width(bitmap);
    int capacity = NP_FIRST_MARKS;
    memset(side, 0, sizeof(*side));
    side->marks = static_cast<NINE_PATCH_MARK *>(malloc(sizeof(NINE_PATCH_MARK) * capacity));
    if(!side->marks)
        return false;
    int stretch = 0, start = -1;
    NP_PIXEL_KIND previous = NP_PIXEL_END;
    // With n = 10 and black at 4 to 6 the runs are fixed at 1 for 3 pixels, stretch at 4 for 3 and
    // fixed at 7 for 2, the last closed at j = 9.
    for(int j = 1; j < n; j++)
    {
        NP_PIXEL_KIND kind = j == n - 1 ? NP_PIXEL_END : _np_stretch_kind(_np_side_pixel(bitmap, vertical, j, 0));
        if(kind == NP_PIXEL_INVALID)
        {
            _np_free_side(side);
            return false;
        }
        if(kind == previous)
            continue;
        if(start != -1)
        {
            if(!_np_add_mark(side, &capacity, start, j - start, previous == NP_PIXEL_STRETCH))
            {
                _np_free_side(side);
                return false;
            }
            if(previous == NP_PIXEL_STRETCH)
                stretch += j - start;
        }
        start = j;
        previous = kind;
    }
    // A shrink that fails is harmless, since the larger block stays valid. The count check avoids
    // asking realloc for zero bytes.
    if(side->count > 0)
    {
        NINE_PATCH_MARK *shrunk =
            static_cast<NINE_PATCH_MARK *>(realloc(side->marks, sizeof(NINE_PATCH_MARK) * side->count));
        if(shrunk)
            side->marks = shrunk;
    }
    // The two border pixels are left out: n = 10 with 3 stretch pixels gives a fixed length of 5.
    side->fix = n - 2 - stretch;
    // Each stretch run gets its share of the stretch length, so runs of 2 and 6 pixels get 0.25
    // and 0.75. A nonzero ratio implies a stretch total above zero, so the division is defined.
    for(int i = 0; i < side->count; i++)
        if(side->marks[i].ratio != 0.0f)
            side->marks[i].ratio = static_cast<float>(side->marks[i].length) / static_cast<float>(stretch);
    return true;
}

/* Lays the side out in source pixels, the stretch runs sharing what the fixed
   runs leave in proportion, the rounding remainder going to the last stretch run,
   and converts back to drawn units. */
void calc_nine_patch_offsets(NINE_PATCH_SIDE *side, int size, float scale)
{
    // A larger scale means more source pixels per drawn unit: size 20 at scale 2 is laid out over
    // 40, and the fixed parts come out half as large when divided back.
    int total = static_cast<int>(static_cast<float>(size) * scale);
    int free_length = total - side->fix;
    int position = 0, stretched = 0, last_stretch = -1;
    for(int i = 0; i < side->count; i++)
    {
        NINE_PATCH_MARK *mark = &side->marks[i];
        mark->dest_offset = position;
        if(mark->ratio == 0.0f)
            mark->dest_length = mark->length;
        else
        {
            mark->dest_length = static_cast<int>(mark->ratio * static_cast<float>(free_length));
            stretched += mark->dest_length;
            last_stretch = i;
        }
        position += mark->dest_length;
    }
    // Truncation can leave pixels over: ratios of 1/3 and 2/3 over 10 free pixels give 3 and 6,
    // and the last run takes the missing one.
    int remainder = free_length - stretched;
    if(last_stretch >= 0)
    {
        side->marks[last_stretch].dest_length += remainder;
        // Runs alternate, so at most one fixed run follows the last stretch run and only its
        // offset has to move.
        if(last_stretch + 1 < side->count)
            side->marks[last_stretch + 1].dest_offset += remainder;
    }
    else if(side->count > 0)
        side->marks[0].dest_length += remainder;
    for(int i = 0; i < side->count; i++)
    {
        side->marks[i].dest_offset = static_cast<int>(static_cast<float>(side->marks[i].dest_offset) / scale);
        side->marks[i].dest_length = static_cast<int>(static_cast<float>(side->marks[i].dest_length) / scale);
    }
}

/* ---- records -------------------------------------------------------------- */

static void _np_free_record(NINE_PATCH_BITMAP *p9)
{
    // The record comes zeroed from calloc, so this also works on one that failed halfway. The
    // bitmap is left alone, as its ownership is settled by the callers.
    _np_free_side(&p9->horizontal);
    _np_free_side(&p9->vertical);
    if(p9->mutex)
        al_destroy_mutex(p9->mutex);
    free(p9);
}

static bool _np_read_markers(NINE_PATCH_BITMAP *p9)
{
    ALLEGRO_BITMAP *bitmap = p9->bitmap;
    // The size test comes first, so an image of two pixels or fewer in either direction is refused
    // before its pixels are read.
    if(p9->width <= 0 || p9->height <= 0 || !_np_corners_valid(bitmap))
        return false;
    NINE_PATCH_PADDING *pad = &p9->padding;
    pad->top = pad->right = pad->bottom = pad->left = -1;
    if(!_np_scan_padding(bitmap, false, &pad->left, &pad->right) ||
       !_np_scan_padding(bitmap, true, &pad->top, &pad->bottom))
        return false;
    return init_nine_patch_side(&p9->horizontal, bitmap, false) && init_nine_patch_side(&p9->vertical, bitmap, true);
}

/* The image stays with the caller when it breaks the rules. */
NINE_PATCH_BITMAP *create_nine_patch_bitmap(ALLEGRO_BITMAP *bitmap, bool destroy_bitmap)
{
    if(!bitmap)
        return nullptr;
    NINE_PATCH_BITMAP *p9 = static_cast<NINE_PATCH_BITMAP *>(calloc(1, sizeof(NINE_PATCH_BITMAP)));
    if(!p9)
        return nullptr;
    p9->bitmap = bitmap;
    p9->destroy_bitmap = destroy_bitmap;
    p9->mutex = al_create_mutex();
    // Width and height are those of the picture inside the border.
    p9->width = al_get_bitmap_width(bitmap) - 2;
    p9->height = al_get_bitmap_height(bitmap) - 2;
    p9->scale = 1.0f;
    // One read-only lock spans all the marker reads, sparing al_get_pixel a lock per pixel. It
    // must be released on failure as well, because the caller may go on using the image.
    bool locked = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY) != nullptr;
    bool valid = p9->mutex && locked && _np_read_markers(p9);
    if(locked)
        al_unlock_bitmap(bitmap);
    if(valid)
        return p9;
    _np_free_record(p9);
    return nullptr;
}

/* Owns the loaded image; an image that is no nine-patch is freed here. */
static NINE_PATCH_BITMAP *_np_create_owning(ALLEGRO_BITMAP *bitmap)
{
    NINE_PATCH_BITMAP *p9 = create_nine_patch_bitmap(bitmap, true);
    if(!p9 && bitmap)
        al_destroy_bitmap(bitmap);
    return p9;
}

NINE_PATCH_BITMAP *load_nine_patch_bitmap(const char *filename)
{
    return filename ? _np_create_owning(r7f_load_image(filename)) : nullptr;
}

void destroy_nine_patch_bitmap(NINE_PATCH_BITMAP *p9)
{
    if(!p9)
        return;
    // The bitmap goes only if the record was created as its owner; otherwise the caller must keep
    // it alive until the record is gone and free it afterwards.
    if(p9->destroy_bitmap && p9->bitmap)
        al_destroy_bitmap(p9->bitmap);
    _np_free_record(p9);
}

/* ---- drawing -------------------------------------------------------------- */

static void _np_draw_cells(NINE_PATCH_BITMAP *p9, ALLEGRO_COLOR tint, int dx, int dy)
{
    for(int v = 0; v < p9->vertical.count; v++)
    {
        const NINE_PATCH_MARK *row = &p9->vertical.marks[v];
        for(int h = 0; h < p9->horizontal.count; h++)
        {
            const NINE_PATCH_MARK *column = &p9->horizontal.marks[h];
            // Source offsets already count the border pixel, while destination offsets start at 0,
            // so only the latter are added to the drawing position.
            al_draw_tinted_scaled_bitmap(p9->bitmap, tint, column->offset, row->offset, column->length, row->length,
                                         dx + column->dest_offset, dy + row->dest_offset, column->dest_length,
                                         row->dest_length, 0);
        }
    }
}

/* Below the fixed parts nothing is drawn: with a scale under 1 a size can pass the
   plain check and still leave the stretch runs less than nothing. */
static bool _np_size_fits(const NINE_PATCH_SIDE *side, int size, float scale)
{
    // With 5 fixed pixels, size 8 at scale 0.5 gives 4 and is refused; size 3 at scale 2 gives 6
    // but fails the plain check.
    return size >= side->fix && static_cast<int>(static_cast<float>(size) * scale) >= side->fix;
}

void draw_nine_patch_bitmap(NINE_PATCH_BITMAP *p9, ALLEGRO_COLOR tint, int dx, int dy, int dw, int dh)
{
    if(!p9 || !_np_size_fits(&p9->horizontal, dw, p9->scale) || !_np_size_fits(&p9->vertical, dh, p9->scale))
        return;
    // At the picture's own size one copy of the inner region is enough, and neither the scale nor
    // the cached layout is used.
    if(dw == p9->width && dh == p9->height)
    {
        al_draw_tinted_bitmap_region(p9->bitmap, tint, 1, 1, dw, dh, dx, dy, 0);
        return;
    }
    // The layout lives in the record's runs, so the lock must cover both the recalculation and the
    // drawing; otherwise another thread could change the runs between cells.
    al_lock_mutex(p9->mutex);
    // The cache is keyed on size alone, so the scale has to be settled before the first draw.
    if(dw != p9->cached_width || dh != p9->cached_height)
    {
        calc_nine_patch_offsets(&p9->horizontal, dw, p9->scale);
        calc_nine_patch_offsets(&p9->vertical, dh, p9->scale);
        p9->cached_width = dw;
        p9->cached_height = dh;
    }
    // All cells come from one bitmap, so holding lets them be batched. A hold already begun by the
    // caller is left in place for the caller to end.
    bool hold = !al_is_bitmap_drawing_held();
    if(hold)
        al_hold_bitmap_drawing(true);
    _np_draw_cells(p9, tint, dx, dy);
    al_unlock_mutex(p9->mutex);
    if(hold)
        al_hold_bitmap_drawing(false);
}

ALLEGRO_BITMAP *create_bitmap_from_nine_patch(NINE_PATCH_BITMAP *p9, int w, int h)
{
    if(!p9 || w <= 0 || h <= 0)
        return nullptr;
    ALLEGRO_BITMAP *bitmap = al_create_bitmap(w, h);
    if(!bitmap)
        return nullptr;
    // The caller owns the new bitmap, and its own target is put back afterwards. A size too small
    // for the fixed parts still returns a bitmap, fully transparent because the draw does nothing.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f));
    draw_nine_patch_bitmap(p9, al_map_rgba_f(1.0f, 1.0f, 1.0f, 1.0f), 0, 0, w, h);
    al_restore_state(&state);
    return bitmap;
}

/* ---- getters -------------------------------------------------------------- */

int get_nine_patch_bitmap_width(const NINE_PATCH_BITMAP *p9)
{
    return p9 ? p9->width : 0;
}

int get_nine_patch_bitmap_height(const NINE_PATCH_BITMAP *p9)
{
    return p9 ? p9->height : 0;
}

// This is the fixed length in source pixels, without the scale. Below scale 1 drawing needs more:
// 5 fixed pixels at scale 0.5 need a size of 10.
int get_nine_patch_bitmap_min_width(const NINE_PATCH_BITMAP *p9)
{
    return p9 ? p9->horizontal.fix : 0;
}

int get_nine_patch_bitmap_min_height(const NINE_PATCH_BITMAP *p9)
{
    return p9 ? p9->vertical.fix : 0;
}

// The image still includes its marker border and remains under the record's ownership rules.
ALLEGRO_BITMAP *get_nine_patch_bitmap_source(const NINE_PATCH_BITMAP *p9)
{
    return p9 ? p9->bitmap : nullptr;
}

NINE_PATCH_PADDING get_nine_patch_padding(const NINE_PATCH_BITMAP *p9)
{
    // The same four values mean an image without padding marks, so a caller cannot tell that case
    // from a null record.
    NINE_PATCH_PADDING none = {-1, -1, -1, -1};
    return p9 ? p9->padding : none;
}

/* ---- resource manager ----------------------------------------------------- */

/* Only whole named files are loaded; with an open file or an offset the slot keeps
   what it held. */
bool _np_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *fp, const char *filename, int, uintptr_t,
                                      int offset, bool destroy)
{
    if(!slot)
        return false;
    if(destroy)
    {
        // The slot itself is not cleared here; np_destroy_nine_patch_bitmap does that for its
        // callers.
        destroy_nine_patch_bitmap(static_cast<NINE_PATCH_BITMAP *>(*slot));
        return true;
    }
    // The extra flag applies to this load only, since the stored state brings back the caller's
    // bitmap settings.
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PRESERVE_TEXTURE);
    // A failed load stores null, so the result below reports failure.
    if(!fp && offset == 0)
        *slot = filename ? _np_create_owning(r7f_load_image(filename)) : nullptr;
    al_restore_state(&state);
    return *slot != nullptr;
}

static NINE_PATCH_BITMAP *_np_load_tracked(NINE_PATCH_BITMAP **slot, const char *filename)
{
    return static_cast<NINE_PATCH_BITMAP *>(r7f_load_resource(reinterpret_cast<void **>(slot),
                                                              _np_bitmap_resource_handler_proc, filename, 0, 0, 0));
}

/* A scale that is not a positive number would divide the layout by nothing, so
   the record keeps its scale then. */
static void _np_set_scale(NINE_PATCH_BITMAP *p9, float scale)
{
    if(std::isfinite(scale) && scale > 0.0f)
        p9->scale = scale;
}

/* A key from the named section (the global one when none), else from the fallback. */
static const char *_np_config_value(const ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    const char *value = al_get_config_value(config, section ? section : "", key);
    return value ? value : al_get_config_value(config, NP_SECTION, key);
}

static NINE_PATCH_BITMAP *_np_load_description(NINE_PATCH_BITMAP **slot, const char *filename, const char *section)
{
    ALLEGRO_CONFIG *config = r7f_load_config_file(filename);
    if(!config)
        return nullptr;
    NINE_PATCH_BITMAP *p9 = nullptr;
    const char *image = _np_config_value(config, section, "filename");
    char path[R7F_PATH_SIZE];
    // The image name is resolved against the description's own filename, and nothing is loaded
    // when that fails.
    if(image && _r7f_resolve_description_path(filename, image, path, sizeof(path)))
        p9 = _np_load_tracked(slot, path);
    const char *scale = _np_config_value(config, section, "scale");
    if(p9 && scale)
        _np_set_scale(p9, _r7f_atof(scale));
    // Values returned by al_get_config_value belong to the configuration, so the path and the
    // scale must be used before this.
    al_destroy_config(config);
    return p9;
}

NINE_PATCH_BITMAP *np_load_nine_patch_bitmap(NINE_PATCH_BITMAP **slot, const char *text)
{
    if(!text)
        return nullptr;
    // A text such as "ui.ini#button" splits into the file "ui.ini" and the section "button". For a
    // plain image name the part after the hash is dropped.
    std::string name(text);
    std::string::size_type hash = name.find('#');
    std::string section = hash == std::string::npos ? std::string() : name.substr(hash + 1);
    if(hash != std::string::npos)
        name.erase(hash);
    if(!strstr(text, ".ini"))
        return _np_load_tracked(slot, name.c_str());
    return _np_load_description(slot, name.c_str(), hash == std::string::npos ? nullptr : section.c_str());
}

void np_destroy_nine_patch_bitmap(NINE_PATCH_BITMAP **slot)
{
    if(!slot || !*slot)
        return;
    // When the resource manager does not release the slot, the record is destroyed directly. The
    // slot is null afterwards either way, so a second call does nothing.
    if(!r7f_destroy_resource(reinterpret_cast<void **>(slot)))
        destroy_nine_patch_bitmap(*slot);
    *slot = nullptr;
}
