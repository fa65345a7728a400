/* font: the three font engines, glyph-sheet generation, font handles and the text
   functions. Threaded loads make their font data untracked on the worker; the
   handle's update registers it with the resource manager on the main thread. */
/* glyph pictures (al_get_glyph) let a sheet cut a character to its cell */
#define ALLEGRO_UNSTABLE
#include "r7f/font.h"
#include "r7f/font_internal.h"
#include "r7f/bitmap.h"
#include "r7f/config.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/path.h"
#include "r7f/file.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/utf8.h"
#include "r7f/view.h"

#include <allegro5/allegro_color.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <system_error>
#include <thread>
#include <vector>

struct R7F_FONT_REQUEST
{
    char *name;
    int engine;
    int size;
    void **slot;
    void *data;     /* what a worker loaded, untracked */
    bool when_used; /* made on the handle's first use, on that thread, not by a worker */
};

/* Largest glyph sheet side tried before generation gives up. */
#define R7F_SHEET_MAX_SIDE 8192

/* ---- helpers ------------------------------------------------------------ */

static bool _r7f_is_ttf(const char *filename)
{
    return strcasecmp(r7f_get_path_extension(filename), ".ttf") == 0;
}

static void _r7f_target_identity(ALLEGRO_BITMAP *bitmap)
{
    ALLEGRO_TRANSFORM identity;
    al_set_target_bitmap(bitmap);
    al_identity_transform(&identity);
    al_use_transform(&identity);
}

static float _r7f_focal_length(void)
{
    return r7f_current_view ? static_cast<float>(r7f_current_view->virtual_width)
                            : static_cast<float>(r7f_virtual_display_width);
}

/* Code point n as UTF-8 text; code point 0 is the empty text. */
static void _r7f_codepoint_text(int codepoint, char text[5])
{
    memset(text, 0, 5);
    if(codepoint > 0)
        al_utf8_encode(text, codepoint);
}

/* ---- image fonts ---------------------------------------------------------- */

void convert_grey_to_alpha(ALLEGRO_BITMAP *image)
{
    if(!image)
        return;
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READWRITE);
    if(!region)
        return;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(image);
    for(int y = 0; y < al_get_bitmap_height(image); y++)
    {
        for(int x = 0; x < al_get_bitmap_width(image); x++)
        {
            unsigned char r, g, b, a;
            al_unmap_rgba(al_get_pixel(image, x, y), &r, &g, &b, &a);
            if(r == 255 && g == 0 && b == 255)
                al_put_pixel(x, y, al_map_rgba(0, 0, 0, 0));
            else if(a != 0 && !(r == 255 && g == 255 && b == 0))
                al_put_pixel(x, y, al_map_rgba(r, r, r, r));
        }
    }
    al_restore_state(&state);
    al_unlock_bitmap(image);
}

/* A font of the characters 32 to 126 grabbed from an image in an open file. */
static ALLEGRO_FONT *_r7f_grab_image_font_f(ALLEGRO_FILE *file, const char *filename)
{
    ALLEGRO_BITMAP *image = al_load_bitmap_f(file, r7f_get_path_extension(filename));
    if(!image)
        return nullptr;
    convert_grey_to_alpha(image);
    int ranges[] = {32, 126};
    ALLEGRO_FONT *font = al_grab_font_from_bitmap(image, 1, ranges);
    al_destroy_bitmap(image);
    return font;
}

/* ---- library engine ------------------------------------------------------- */

/* Allegro's own text walks never return on some malformed UTF-8; they are given
   the text with every refused byte left out, as the framework's walks skip it. */
static std::string _r7f_well_formed_text(const char *text)
{
    size_t size = strlen(text), position = 0;
    std::string kept;
    kept.reserve(size);
    for(size_t start = 0;; start = position)
    {
        int32_t c = r7f_utf8_next(text, size, &position);
        if(c == R7F_UTF8_END)
            return kept;
        if(c != R7F_UTF8_REFUSED)
            kept.append(text + start, position - start);
    }
}

static int _r7f_library_text_width(const ALLEGRO_FONT *font, const char *text)
{
    if(r7f_utf8_valid(text, strlen(text)))
        return al_get_text_width(font, text);
    return al_get_text_width(font, _r7f_well_formed_text(text).c_str());
}

static const ALLEGRO_FONT *_r7f_allegro(const void *data)
{
    return static_cast<const ALLEGRO_FONT *>(data);
}

static int _r7f_allegro_align(int flags)
{
    if(flags & R7F_FONT_ALIGN_RIGHT)
        return ALLEGRO_ALIGN_RIGHT;
    return (flags & R7F_FONT_ALIGN_CENTER) ? ALLEGRO_ALIGN_CENTRE : ALLEGRO_ALIGN_LEFT;
}

static void *font_engine_load_font_f_allegro(const char *filename, ALLEGRO_FILE *file, int size, int flags)
{
    if(!file || !filename)
        return nullptr;
    if(_r7f_is_ttf(filename))
        return al_load_ttf_font_f(file, filename, size, flags);
    return _r7f_grab_image_font_f(file, filename);
}

static void font_engine_destroy_font_allegro(void *data)
{
    al_destroy_font(static_cast<ALLEGRO_FONT *>(data));
}

static int font_engine_get_text_width_allegro(const void *data, const char *text)
{
    return _r7f_library_text_width(_r7f_allegro(data), text);
}

static int font_engine_get_font_height_allegro(const void *data)
{
    return al_get_font_line_height(_r7f_allegro(data));
}

static void font_engine_draw_glyph_allegro(const void *data, ALLEGRO_COLOR color, float x, float y, float,
                                           int codepoint)
{
    al_draw_glyph(_r7f_allegro(data), color, x, y, codepoint);
}

static int font_engine_get_glyph_width_allegro(const void *data, int codepoint)
{
    return al_get_glyph_width(_r7f_allegro(data), codepoint);
}

static bool font_engine_get_glyph_dimensions_allegro(const void *data, int codepoint, int *bbx, int *bby, int *bbw,
                                                     int *bbh)
{
    return al_get_glyph_dimensions(_r7f_allegro(data), codepoint, bbx, bby, bbw, bbh);
}

static int font_engine_get_glyph_advance_allegro(const void *data, int codepoint1, int codepoint2)
{
    return al_get_glyph_advance(_r7f_allegro(data), codepoint1, codepoint2);
}

static void font_engine_draw_text_allegro(const void *data, ALLEGRO_COLOR color, float x, float y, float, float,
                                          int flags, const char *text)
{
    const ALLEGRO_FONT *font = _r7f_allegro(data);
    if(r7f_utf8_valid(text, strlen(text)))
        al_draw_text(font, color, x, y, _r7f_allegro_align(flags), text);
    else
        al_draw_text(font, color, x, y, _r7f_allegro_align(flags), _r7f_well_formed_text(text).c_str());
}

static void font_engine_draw_textf_allegro(const void *data, ALLEGRO_COLOR color, float x, float y, float z,
                                           int flags, const char *format, ...)
{
    char text[R7F_TEXT_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    font_engine_draw_text_allegro(data, color, x, y, z, 1.0f, flags, text);
}

/* ---- glyph-sheet engine: generation ----------------------------------------- */

/* A TrueType file read whole, so the library reads glyphs from memory and not
   through a seek and a read of the file per glyph. Every sheet whose library font
   reads it holds a reference, and so does a batch's kept font: the sheets of one
   source in a batch share one copy. */
struct R7F_FONT_BYTES
{
    std::atomic<int> references;
    int64_t size;
    void *data;
};

static R7F_FONT_BYTES *_r7f_share_font_bytes(R7F_FONT_BYTES *bytes)
{
    if(bytes)
        bytes->references++;
    return bytes;
}

static void _r7f_release_font_bytes(R7F_FONT_BYTES *bytes)
{
    if(!bytes || --bytes->references > 0)
        return;
    free(bytes->data);
    delete bytes;
}

static R7F_FONT_BYTES *_r7f_read_font_bytes(const char *source)
{
    ALLEGRO_FILE *file = r7f_fopen(source, "rb");
    if(!file)
        return nullptr;
    int64_t size = al_fsize(file);
    void *data = size > 0 ? malloc(static_cast<size_t>(size)) : nullptr;
    R7F_FONT_BYTES *bytes = nullptr;
    if(data && al_fread(file, data, static_cast<size_t>(size)) == static_cast<size_t>(size))
        bytes = new(std::nothrow) R7F_FONT_BYTES{{1}, size, data};
    if(!bytes)
        free(data);
    al_fclose(file);
    return bytes;
}

static R7F_FONT_BYTES *_r7f_batch_font_bytes(const char *source);

/* A library font of the TrueType source at this size, read from the font's copy
   of the file when it has one. The library font owns the memory file it reads. */
static ALLEGRO_FONT *_r7f_open_ttf(const R7F_SHEET_FONT *font, const char *source, int size)
{
    ALLEGRO_FILE *file = font->source_bytes
                             ? al_open_memfile(font->source_bytes->data, font->source_bytes->size, "r")
                             : r7f_fopen(source, "rb");
    return file ? al_load_ttf_font_f(file, source, size, 0) : nullptr;
}

static ALLEGRO_FONT *_r7f_load_source_font(R7F_SHEET_FONT *font, const char *source, int size)
{
    if(_r7f_is_ttf(source))
    {
        font->source_bytes = _r7f_batch_font_bytes(source);
        if(!font->source_bytes)
            font->source_bytes = _r7f_read_font_bytes(source);
        return _r7f_open_ttf(font, source, size);
    }
    ALLEGRO_FILE *file = r7f_fopen(source, "rb");
    if(!file)
        return nullptr;
    ALLEGRO_FONT *loaded = _r7f_grab_image_font_f(file, source);
    al_fclose(file);
    return loaded;
}

static void _draw_single_outline(ALLEGRO_BITMAP *bitmap, ALLEGRO_COLOR tint, float r)
{
    float s = std::sqrt(r);
    const float offset[9][2] = {{-s, -s}, {0, -r}, {s, -s}, {-r, 0}, {0, 0}, {r, 0}, {-s, s}, {0, r}, {s, s}};
    for(const auto &o : offset)
        al_draw_tinted_bitmap(bitmap, tint, o[0], o[1], 0);
}

/* Grows the outline in the cell by drawing it spread out onto the scratch bitmap
   and that back onto the cell. */
static void _r7f_outline_pass(ALLEGRO_BITMAP *cell, ALLEGRO_BITMAP *scratch, float distance)
{
    _r7f_target_identity(scratch);
    _draw_single_outline(cell, r7f_color_white, distance);
    _r7f_target_identity(cell);
    al_draw_bitmap(scratch, 0, 0, 0);
}

/* The character in white over its outline of d source pixels. */
static void _r7f_render_cell(const ALLEGRO_FONT *font, ALLEGRO_BITMAP *cell, const char *text, float d,
                             ALLEGRO_COLOR outline_color)
{
    int passes = static_cast<int>(d);
    float fraction = d - passes;
    bool fractional = fraction > 0.05f;
    float t = fractional ? d + 1.0f : d;
    ALLEGRO_BITMAP *scratch = al_create_bitmap(al_get_bitmap_width(cell), al_get_bitmap_height(cell));
    if(!scratch)
        return;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    _r7f_target_identity(scratch);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    if(passes > 0 || fractional)
    {
        _r7f_target_identity(cell);
        al_draw_text(font, outline_color, t, t, 0, text);
        for(int i = 0; i < passes; i++)
            _r7f_outline_pass(cell, scratch, 1.0f);
        if(fractional)
            _r7f_outline_pass(cell, scratch, fraction);
    }
    _r7f_target_identity(cell);
    al_draw_text(font, r7f_color_white, t, t, 0, text);
    al_destroy_bitmap(scratch);
    al_restore_state(&state);
}

static void _r7f_destroy_cells(R7F_SHEET_FONT *font, int count)
{
    for(int i = 0; i < count; i++)
    {
        if(font->glyph[i].bitmap)
            al_destroy_bitmap(font->glyph[i].bitmap);
        font->glyph[i] = R7F_SHEET_GLYPH();
    }
}

/* A cleared sheet of side x height pixels, targeted with the identity transform. */
static bool _r7f_new_sheet(R7F_SHEET_FONT *font, int side, int height)
{
    if(font->sheet)
        al_destroy_bitmap(font->sheet);
    font->sheet = side <= R7F_SHEET_MAX_SIDE ? al_create_bitmap(side, height) : nullptr;
    if(!font->sheet)
        return false;
    _r7f_target_identity(font->sheet);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    return true;
}

/* The cell of byte value j at the cursor: its size from the source font, the
   cursor moved right past a glyph that starts left of its origin. */
static void _r7f_measure_cell(const ALLEGRO_FONT *font, int j, int e, int *x, int *tw, int *lh)
{
    char text[5];
    _r7f_codepoint_text(j, text);
    *tw = al_get_text_width(font, text) + e;
    *lh = al_get_font_line_height(font) + e;
    int bbx, bby, bbw, bbh;
    al_get_text_dimensions(font, text, &bbx, &bby, &bbw, &bbh);
    if(bbx < 0)
    {
        *tw -= bbx;
        *x -= bbx;
    }
}

bool _r7f_plan_sheet(const ALLEGRO_FONT *font, int e, R7F_SHEET_GLYPH cell[R7F_SHEET_GLYPHS], int *side)
{
    *side = 256;
    int x = 1, y = 1;
    for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
    {
        int tw, lh;
        _r7f_measure_cell(font, j, e, &x, &tw, &lh);
        if(x + tw > *side)
        {
            x = 1;
            y += lh + 1;
        }
        if(y + lh >= *side || x + tw > *side)
        {
            *side *= 2;
            if(*side > R7F_SHEET_MAX_SIDE)
                return false;
            x = y = 1;
            j = -1;
            continue;
        }
        cell[j] = {nullptr, x, y, tw - 1, lh - 1};
        x += tw + 1;
    }
    return true;
}

/* Whether the character's ink, drawn at offset t, may reach past its cell. */
static bool _r7f_overhangs_cell(const ALLEGRO_FONT *font, const char *text, const R7F_SHEET_GLYPH &cell, float t)
{
    int bbx, bby, bbw, bbh;
    al_get_text_dimensions(font, text, &bbx, &bby, &bbw, &bbh);
    return t + bbx - 1 < 0 || t + bby - 1 < 0 || t + bbx + bbw + 1 > cell.width || t + bby + bbh + 1 > cell.height;
}

/* Draws character j of a TrueType font at its cell's glyph offset, cut to the
   cell: the glyph's quad and its source region shrink alike, so every pixel
   samples what it would under a clipping rectangle, and the draw stays in the
   held batch. A clipping rectangle per character would end the batch, and the
   renderer keeps a copy of its state for every such draw until it renders the
   lot. The picture is drawn with the clear border the library draws it with.
   False when the font has no glyph picture to give. */
static bool _r7f_draw_glyph_cut_to_cell(const R7F_SHEET_FONT *font, int j, const R7F_SHEET_GLYPH &cell, float t,
                                        ALLEGRO_COLOR color)
{
    ALLEGRO_GLYPH glyph;
    if(!font->bordered_glyphs || !al_get_glyph(font->font, -1, j, &glyph))
        return false;
    if(!glyph.bitmap)
        return true;
    float left = cell.x + t + glyph.offset_x - 1, top = cell.y + t + glyph.offset_y - 1;
    float x0 = std::max(left, static_cast<float>(cell.x)), y0 = std::max(top, static_cast<float>(cell.y));
    float x1 = std::min(left + glyph.w + 2, static_cast<float>(cell.x + cell.width));
    float y1 = std::min(top + glyph.h + 2, static_cast<float>(cell.y + cell.height));
    if(x1 > x0 && y1 > y0)
        al_draw_tinted_bitmap_region(glyph.bitmap, color, glyph.x - 1 + (x0 - left), glyph.y - 1 + (y0 - top),
                                     x1 - x0, y1 - y0, x0, y0, 0);
    return true;
}

/* Draws every character at its cell's glyph offset in one held batch, those that
   reach past their cells cut to the cell, as drawing into the cell alone would;
   a font without glyph pictures has those clipped one by one instead. */
static void _r7f_draw_sheet_text(const R7F_SHEET_FONT *sheet, float t, ALLEGRO_COLOR color)
{
    const ALLEGRO_FONT *font = sheet->font;
    const R7F_SHEET_GLYPH *cell = sheet->glyph;
    bool overhang[R7F_SHEET_GLYPHS] = {};
    char text[R7F_SHEET_GLYPHS][5];
    al_hold_bitmap_drawing(true);
    for(int j = 1; j < R7F_SHEET_GLYPHS; j++)
    {
        _r7f_codepoint_text(j, text[j]);
        overhang[j] = _r7f_overhangs_cell(font, text[j], cell[j], t);
        if(!overhang[j])
            al_draw_text(font, color, cell[j].x + t, cell[j].y + t, 0, text[j]);
        else if(_r7f_draw_glyph_cut_to_cell(sheet, j, cell[j], t, color))
            overhang[j] = false;
    }
    al_hold_bitmap_drawing(false);
    for(int j = 1; j < R7F_SHEET_GLYPHS; j++)
    {
        if(!overhang[j])
            continue;
        al_set_clipping_rectangle(cell[j].x, cell[j].y, cell[j].width, cell[j].height);
        al_draw_text(font, color, cell[j].x + t, cell[j].y + t, 0, text[j]);
    }
    al_reset_clipping_rectangle();
}

/* One outline pass over every cell at once: each cell spread out onto the scratch
   sheet, then the scratch's cells back onto the sheet. Cells lie two pixels apart
   and a pass spreads at most one, so no cell reaches into another. */
static void _r7f_sheet_outline_pass(R7F_SHEET_FONT *font, ALLEGRO_BITMAP *scratch, float r)
{
    float s = std::sqrt(r);
    const float offset[9][2] = {{-s, -s}, {0, -r}, {s, -s}, {-r, 0}, {0, 0}, {r, 0}, {-s, s}, {0, r}, {s, s}};
    _r7f_target_identity(scratch);
    al_hold_bitmap_drawing(true);
    for(const R7F_SHEET_GLYPH &cell : font->glyph)
    {
        for(const auto &o : offset)
            al_draw_tinted_bitmap_region(font->sheet, r7f_color_white, cell.x, cell.y, cell.width, cell.height,
                                         cell.x + o[0], cell.y + o[1], 0);
    }
    al_hold_bitmap_drawing(false);
    _r7f_target_identity(font->sheet);
    al_hold_bitmap_drawing(true);
    for(const R7F_SHEET_GLYPH &cell : font->glyph)
        al_draw_bitmap_region(scratch, cell.x, cell.y, cell.width, cell.height, cell.x, cell.y, 0);
    al_hold_bitmap_drawing(false);
}

/* The outline passes drawn by the renderer through a scratch sheet. */
static bool _r7f_grow_outline_drawn(R7F_SHEET_FONT *font, int passes, float fraction)
{
    ALLEGRO_BITMAP *scratch = al_create_bitmap(al_get_bitmap_width(font->sheet), al_get_bitmap_height(font->sheet));
    if(!scratch)
        return false;
    _r7f_target_identity(scratch);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    for(int i = 0; i < passes; i++)
        _r7f_sheet_outline_pass(font, scratch, 1.0f);
    if(fraction > 0.0f)
        _r7f_sheet_outline_pass(font, scratch, fraction);
    _r7f_target_identity(font->sheet);
    al_destroy_bitmap(scratch);
    return true;
}

/* ---- glyph-sheet engine: outline passes on the processor ---------------------- */

/* Positions in 1/256 pixel, the precision the renderer snaps quad corners to. */
#define R7F_SUBPIXEL 256

static int _r7f_subpixels(float v)
{
    return static_cast<int>(std::lround(v * R7F_SUBPIXEL));
}

static int _r7f_floor_div(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

/* Pixels as 32-bit values, red in the low byte, alpha in the high one. */
static uint32_t _r7f_load_pixel(const uint8_t *at)
{
    uint32_t v;
    memcpy(&v, at, 4);
    return v;
}

static void _r7f_store_pixel(uint8_t *at, uint32_t v)
{
    memcpy(at, &v, 4);
}

/* Two channels of dst (bytes 0 and 2 of the lanes) times (255 - a) / 255,
   rounded, as unorm blending computes it. */
static uint32_t _r7f_scale_lanes(uint32_t lanes, uint32_t a)
{
    uint32_t p = lanes * (255 - a) + 0x00800080u;
    return ((p + ((p >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

/* Two channels added, each held at 255. */
static uint32_t _r7f_add_lanes(uint32_t x, uint32_t y)
{
    uint32_t sum = x + y;
    return (sum | ((sum & 0x01000100u) >> 8) * 0xffu) & 0x00ff00ffu;
}

/* Premultiplied src over dst (ONE, INVERSE_ALPHA). */
static inline uint32_t _r7f_over(uint32_t src, uint32_t dst)
{
    uint32_t a = src >> 24;
    if(a == 255 || dst == 0)
        return src;
    uint32_t even = _r7f_add_lanes(src & 0x00ff00ffu, _r7f_scale_lanes(dst & 0x00ff00ffu, a));
    uint32_t odd = _r7f_add_lanes((src >> 8) & 0x00ff00ffu, _r7f_scale_lanes((dst >> 8) & 0x00ff00ffu, a));
    return even | odd << 8;
}

/* Interpolates from a toward b by weight w of 256, rounded half up like the
   sampler's fixed-point filter. */
static int _r7f_lerp(int a, int b, int w)
{
    return a + _r7f_floor_div((b - a) * w + R7F_SUBPIXEL / 2, R7F_SUBPIXEL);
}

static uint32_t _r7f_texel(const R7F_SHEET_PIXELS *pixels, int x, int y)
{
    if(x < 0 || y < 0 || x >= pixels->width || y >= pixels->height)
        return 0;
    return _r7f_load_pixel(pixels->data + static_cast<ptrdiff_t>(y) * pixels->pitch + x * 4);
}

/* The sheet sampled linearly at (sx, sy) in 1/256 texel from the centre of
   texel (0, 0): what the renderer reads for a pixel centre over a shifted cell.
   Its textures hold rows bottom up, so it filters from the lower row upwards. */
static uint32_t _r7f_sample(const R7F_SHEET_PIXELS *pixels, int sx, int sy)
{
    int x = _r7f_floor_div(sx, R7F_SUBPIXEL), y = _r7f_floor_div(sy, R7F_SUBPIXEL);
    int fx = sx - x * R7F_SUBPIXEL, fy = sy - y * R7F_SUBPIXEL;
    uint32_t t00 = _r7f_texel(pixels, x, y), t10 = _r7f_texel(pixels, x + 1, y);
    uint32_t t01 = _r7f_texel(pixels, x, y + 1), t11 = _r7f_texel(pixels, x + 1, y + 1);
    if(t00 == t10 && t00 == t01 && t00 == t11)
        return t00;
    uint32_t out = 0;
    for(int k = 0; k < 32; k += 8)
    {
        int top = _r7f_lerp((t00 >> k) & 255, (t10 >> k) & 255, fx);
        int bottom = _r7f_lerp((t01 >> k) & 255, (t11 >> k) & 255, fx);
        out |= static_cast<uint32_t>(_r7f_lerp(bottom, top, R7F_SUBPIXEL - fy)) << k;
    }
    return out;
}

/* The first and one past the last of n pixels whose centres a span of n pixels
   starting at offset q (1/256 pixel) covers. A centre on the span's left edge
   is covered, on its right edge not; across rows the other way round, top edge
   out and bottom edge in, as the renderer's rows run bottom up. */
static void _r7f_covered(int q, int n, bool rows, int *first, int *end)
{
    int from = q - R7F_SUBPIXEL / 2, to = q + n * R7F_SUBPIXEL - R7F_SUBPIXEL / 2;
    if(rows)
    {
        *first = _r7f_floor_div(from, R7F_SUBPIXEL) + 1;
        *end = _r7f_floor_div(to, R7F_SUBPIXEL) + 1;
    }
    else
    {
        *first = _r7f_floor_div(from + R7F_SUBPIXEL - 1, R7F_SUBPIXEL);
        *end = _r7f_floor_div(to + R7F_SUBPIXEL - 1, R7F_SUBPIXEL);
    }
    *first = std::max(*first, 0);
    *end = std::min(*end, n);
}

/* Where a cell's ink lies: the box, within the cell, of its pixels that are not
   clear; empty (right <= left) when there are none. */
typedef struct R7F_INK_BOX
{
    int left, top, right, bottom;
} R7F_INK_BOX;

static R7F_INK_BOX _r7f_ink_box(const uint8_t *data, ptrdiff_t pitch, int width, int height)
{
    R7F_INK_BOX box = {width, height, 0, 0};
    for(int y = 0; y < height; y++)
    {
        const uint8_t *row = data + y * pitch;
        int x = 0;
        while(x < width && !_r7f_load_pixel(row + x * 4))
            x++;
        if(x == width)
            continue;
        int last = width - 1;
        while(!_r7f_load_pixel(row + last * 4))
            last--;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, last + 1), y + 1};
    }
    return box;
}

/* The cell drawn shifted by (qx, qy) onto its scratch (the cell's size), only
   where it lands inside the cell and its ink can reach. */
static void _r7f_spread_cell(const R7F_SHEET_PIXELS *pixels, uint8_t *scratch, const R7F_SHEET_GLYPH &cell,
                             const R7F_INK_BOX &ink, int qx, int qy)
{
    int x0, x1, y0, y1;
    _r7f_covered(qx, cell.width, false, &x0, &x1);
    _r7f_covered(qy, cell.height, true, &y0, &y1);
    x0 = std::max(x0, ink.left - 1), x1 = std::min(x1, ink.right + 1);
    y0 = std::max(y0, ink.top - 1), y1 = std::min(y1, ink.bottom + 1);
    bool whole = qx % R7F_SUBPIXEL == 0 && qy % R7F_SUBPIXEL == 0;
    for(int y = y0; y < y1; y++)
    {
        uint8_t *row = scratch + static_cast<size_t>(y) * cell.width * 4;
        int sy = (cell.y + y) * R7F_SUBPIXEL - qy;
        const uint8_t *from = whole ? pixels->data + static_cast<ptrdiff_t>(sy / R7F_SUBPIXEL) * pixels->pitch : nullptr;
        for(int x = x0; x < x1; x++)
        {
            int sx = (cell.x + x) * R7F_SUBPIXEL - qx;
            uint32_t src = from ? _r7f_load_pixel(from + sx / R7F_SUBPIXEL * 4) : _r7f_sample(pixels, sx, sy);
            if(src)
                _r7f_store_pixel(row + x * 4, _r7f_over(src, _r7f_load_pixel(row + x * 4)));
        }
    }
}

/* One pass of distance r over one cell: the cell spread out onto the scratch,
   then the scratch over the cell. */
static void _r7f_cell_outline_pass(R7F_SHEET_PIXELS *pixels, uint8_t *scratch, const R7F_SHEET_GLYPH &cell, float r)
{
    int q = _r7f_subpixels(r), s = _r7f_subpixels(std::sqrt(r));
    const int offset[9][2] = {{-s, -s}, {0, -q}, {s, -s}, {-q, 0}, {0, 0}, {q, 0}, {-s, s}, {0, q}, {s, s}};
    uint8_t *origin = pixels->data + static_cast<ptrdiff_t>(cell.y) * pixels->pitch + cell.x * 4;
    R7F_INK_BOX ink = _r7f_ink_box(origin, pixels->pitch, cell.width, cell.height);
    if(ink.right <= ink.left)
        return;
    for(const auto &o : offset)
        _r7f_spread_cell(pixels, scratch, cell, ink, o[0], o[1]);
    R7F_INK_BOX spread = _r7f_ink_box(scratch, static_cast<ptrdiff_t>(cell.width) * 4, cell.width, cell.height);
    for(int y = spread.top; y < spread.bottom; y++)
    {
        const uint8_t *from = scratch + static_cast<size_t>(y) * cell.width * 4;
        uint8_t *to = origin + static_cast<ptrdiff_t>(y) * pixels->pitch;
        for(int x = spread.left; x < spread.right; x++)
        {
            uint32_t src = _r7f_load_pixel(from + x * 4);
            if(src)
                _r7f_store_pixel(to + x * 4, _r7f_over(src, _r7f_load_pixel(to + x * 4)));
        }
    }
}

void _r7f_grow_outline_pixels(R7F_SHEET_PIXELS *pixels, const R7F_SHEET_GLYPH *cell, int cells, int passes,
                              float fraction)
{
    std::vector<uint8_t> scratch;
    for(int j = 0; j < cells; j++)
    {
        if(cell[j].width <= 0 || cell[j].height <= 0)
            continue;
        scratch.assign(static_cast<size_t>(cell[j].width) * cell[j].height * 4, 0);
        for(int i = 0; i < passes; i++)
            _r7f_cell_outline_pass(pixels, scratch.data(), cell[j], 1.0f);
        if(fraction > 0.0f)
            _r7f_cell_outline_pass(pixels, scratch.data(), cell[j], fraction);
    }
}

/* Workers for the processor passes; every cell is grown by one of them alone. */
#define R7F_OUTLINE_WORKERS 4

/* The cells split into runs of about equal area, one run per worker, the last
   run on this thread, as is a run whose worker could not be started. */
static void _r7f_grow_outline_threaded(R7F_SHEET_PIXELS *pixels, const R7F_SHEET_GLYPH *cell, int cells, int passes,
                                       float fraction)
{
    long total = 0;
    for(int j = 0; j < cells; j++)
        total += static_cast<long>(cell[j].width) * cell[j].height;
    std::thread worker[R7F_OUTLINE_WORKERS - 1];
    int started = 0, first = 0;
    long area = 0;
    for(int j = 0; j < cells - 1 && started < R7F_OUTLINE_WORKERS - 1; j++)
    {
        area += static_cast<long>(cell[j].width) * cell[j].height;
        if(area * R7F_OUTLINE_WORKERS < total * (started + 1))
            continue;
        try
        {
            worker[started] = std::thread(_r7f_grow_outline_pixels, pixels, cell + first, j + 1 - first, passes,
                                          fraction);
            started++;
        }
        catch(const std::system_error &)
        {
            _r7f_grow_outline_pixels(pixels, cell + first, j + 1 - first, passes, fraction);
        }
        first = j + 1;
    }
    _r7f_grow_outline_pixels(pixels, cell + first, cells - first, passes, fraction);
    for(int i = 0; i < started; i++)
        worker[i].join();
}

/* Rows of the sheet locked at a time: whole rows of cells, at least this many,
   so the lock's buffer stays a fraction of the sheet. */
#define R7F_OUTLINE_BAND_ROWS 128

/* Grows cells first to end (whole rows of cells), locking only the sheet's rows
   top to bottom: theirs and the clear row above and below. */
static bool _r7f_grow_outline_band(R7F_SHEET_FONT *font, int first, int end, int top, int bottom, int passes,
                                   float fraction)
{
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap_region(font->sheet, 0, top, al_get_bitmap_width(font->sheet),
                                                          bottom - top, ALLEGRO_PIXEL_FORMAT_ABGR_8888,
                                                          ALLEGRO_LOCK_READWRITE);
    if(!region)
        return false;
    R7F_SHEET_PIXELS pixels = {static_cast<uint8_t *>(region->data), region->pitch, al_get_bitmap_width(font->sheet),
                               bottom - top};
    R7F_SHEET_GLYPH cell[R7F_SHEET_GLYPHS];
    for(int j = first; j < end; j++)
    {
        cell[j - first] = font->glyph[j];
        cell[j - first].y -= top;
    }
    _r7f_grow_outline_threaded(&pixels, cell, end - first, passes, fraction);
    al_unlock_bitmap(font->sheet);
    return true;
}

/* The outline passes on the sheet's pixels, band by band, each band locked once
   for reading and writing. False when not even the first band could be locked. */
static bool _r7f_grow_outline_computed(R7F_SHEET_FONT *font, int passes, float fraction)
{
    int height = al_get_bitmap_height(font->sheet);
    for(int first = 0, end; first < R7F_SHEET_GLYPHS; first = end)
    {
        int top = std::max(font->glyph[first].y - 1, 0), bottom = top;
        for(end = first; end < R7F_SHEET_GLYPHS && (end == first || font->glyph[end].y - 1 < top + R7F_OUTLINE_BAND_ROWS);
            end++)
            bottom = std::max(bottom, std::min(font->glyph[end].y + font->glyph[end].height + 1, height));
        if(_r7f_grow_outline_band(font, first, end, top, bottom, passes, fraction))
            continue;
        if(first == 0)
            return false;
        r7f_log(R7F_LOG_ERROR, "could not lock the glyph sheet to outline its cells");
    }
    _r7f_target_identity(font->sheet);
    return true;
}

bool _r7f_grow_sheet_outline(R7F_SHEET_FONT *font, int passes, float fraction, bool computed)
{
    return computed ? _r7f_grow_outline_computed(font, passes, fraction)
                    : _r7f_grow_outline_drawn(font, passes, fraction);
}

typedef bool (*R7F_OUTLINE_PROC)(R7F_SHEET_FONT *font, int passes, float fraction);

/* Renders all cells step by step, each step once for the whole sheet, in the order
   one cell alone would see them: the character in the outline colour, the outline
   passes, the character in white. */
static void _r7f_render_sheet(R7F_SHEET_FONT *font, float d, ALLEGRO_COLOR outline_color, R7F_OUTLINE_PROC grow)
{
    int passes = static_cast<int>(d);
    float fraction = d - passes;
    bool fractional = fraction > 0.05f;
    float t = fractional ? d + 1.0f : d;
    _r7f_target_identity(font->sheet);
    if(passes > 0 || fractional)
    {
        _r7f_draw_sheet_text(font, t, outline_color);
        if(!grow(font, passes, fractional ? fraction : 0.0f))
            _r7f_grow_outline_drawn(font, passes, fractional ? fraction : 0.0f);
    }
    _r7f_draw_sheet_text(font, t, r7f_color_white);
}

static int _r7f_sheet_rows_used(const R7F_SHEET_GLYPH cell[R7F_SHEET_GLYPHS], int side)
{
    int bottom = 0;
    for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
        bottom = std::max(bottom, cell[j].y + cell[j].height);
    return std::min(bottom + 1, side);
}

/* Lays the 256 cells out first, so the sheet is made once at its final size, then
   renders them together. The rows below the last cells stay transparent on a
   square sheet and hold nothing, so the sheet ends one clear row below them. */
static bool _r7f_layout_sheet_with(R7F_SHEET_FONT *font, float d, int e, ALLEGRO_COLOR outline_color,
                                   R7F_OUTLINE_PROC grow)
{
    int side;
    if(!_r7f_plan_sheet(font->font, e, font->glyph, &side) ||
       !_r7f_new_sheet(font, side, _r7f_sheet_rows_used(font->glyph, side)))
        return false;
    for(R7F_SHEET_GLYPH &cell : font->glyph)
    {
        cell.bitmap = al_create_sub_bitmap(font->sheet, cell.x, cell.y, cell.width, cell.height);
        if(!cell.bitmap)
        {
            r7f_log(R7F_LOG_ERROR, "could not create sub-bitmap");
            return false;
        }
    }
    _r7f_render_sheet(font, d, outline_color, grow);
    return true;
}

static bool _r7f_layout_sheet(R7F_SHEET_FONT *font, float d, int e, ALLEGRO_COLOR outline_color)
{
    return _r7f_layout_sheet_with(font, d, e, outline_color, _r7f_grow_outline_computed);
}

static bool _r7f_layout_sheet_drawn_outline(R7F_SHEET_FONT *font, float d, int e, ALLEGRO_COLOR outline_color)
{
    return _r7f_layout_sheet_with(font, d, e, outline_color, _r7f_grow_outline_drawn);
}

/* The earlier generation, cell by cell with a scratch bitmap per cell: kept as the
   reference the batched one is measured and checked against. */
static bool _r7f_layout_sheet_per_cell(R7F_SHEET_FONT *font, float d, int e, ALLEGRO_COLOR outline_color)
{
    int side = 256;
    if(!_r7f_new_sheet(font, side, side))
        return false;
    int x = 1, y = 1;
    for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
    {
        char text[5];
        _r7f_codepoint_text(j, text);
        int tw, lh;
        _r7f_measure_cell(font->font, j, e, &x, &tw, &lh);
        if(x + tw > side)
        {
            x = 1;
            y += lh + 1;
        }
        if(y + lh >= side || x + tw > side)
        {
            _r7f_destroy_cells(font, j);
            side *= 2;
            if(!_r7f_new_sheet(font, side, side))
                return false;
            x = y = 1;
            j = -1;
            continue;
        }
        R7F_SHEET_GLYPH *glyph = &font->glyph[j];
        *glyph = {al_create_sub_bitmap(font->sheet, x, y, tw - 1, lh - 1), x, y, tw - 1, lh - 1};
        if(!glyph->bitmap)
        {
            r7f_log(R7F_LOG_ERROR, "could not create sub-bitmap");
            return false;
        }
        _r7f_render_cell(font->font, glyph->bitmap, text, d, outline_color);
        x += tw + 1;
    }
    return true;
}

static void _r7f_free_sheet_font(R7F_SHEET_FONT *font)
{
    if(!font)
        return;
    _r7f_destroy_cells(font, R7F_SHEET_GLYPHS);
    if(font->sheet)
        al_destroy_bitmap(font->sheet);
    if(font->font)
        al_destroy_font(font->font);
    _r7f_release_font_bytes(font->source_bytes);
    free(font);
}

bool _r7f_truetype_kerns(const uint8_t *bytes, int64_t size)
{
    if(!bytes || size < 12 || memcmp(bytes, "ttcf", 4) == 0)
        return true;
    int tables = bytes[4] << 8 | bytes[5];
    if(12 + 16 * static_cast<int64_t>(tables) > size)
        return true;
    for(int i = 0; i < tables; i++)
        if(memcmp(bytes + 12 + 16 * i, "kern", 4) == 0)
            return true;
    return false;
}

/* Keeps the source's advance of every code point with a cell, when it kerns no
   pair: the library measures a glyph only by rendering it into its pages, so
   text measured this way leaves a dropped glyph cache dropped. */
static void _r7f_note_advances(R7F_SHEET_FONT *font)
{
    if(!font->bordered_glyphs || !font->source_bytes ||
       _r7f_truetype_kerns(static_cast<const uint8_t *>(font->source_bytes->data), font->source_bytes->size))
        return;
    for(int j = 0; j < R7F_SHEET_GLYPHS; j++)
        font->advance[j] = al_get_glyph_advance(font->font, j, ALLEGRO_NO_KERNING);
    font->advances_known = true;
}

/* ---- glyph-sheet engine: rendered sources kept within a batch ------------------ */

/* A TrueType source font whose glyphs a finished sheet rendered, with the file
   bytes it reads from. The game makes each size of its font plain and then
   outlined: within a batch the second sheet renders from the first one's glyphs
   instead of rendering all of them again. Only the last one is kept. */
struct R7F_RENDERED_SOURCE
{
    char source[R7F_PATH_SIZE];
    int pixel_size;
    int bitmap_flags;
    ALLEGRO_DISPLAY *display;
    ALLEGRO_FONT *font;
    R7F_FONT_BYTES *bytes;
};

static bool r7f_font_batch;
static R7F_RENDERED_SOURCE r7f_rendered_source;
static std::mutex r7f_rendered_source_mutex;

static int _r7f_sheet_bitmap_flags(void);

static void _r7f_free_rendered_source(void)
{
    if(r7f_rendered_source.font)
        al_destroy_font(r7f_rendered_source.font);
    _r7f_release_font_bytes(r7f_rendered_source.bytes);
    r7f_rendered_source = R7F_RENDERED_SOURCE();
}

void r7f_begin_font_batch(void)
{
    std::lock_guard<std::mutex> lock(r7f_rendered_source_mutex);
    r7f_font_batch = true;
}

void r7f_end_font_batch(void)
{
    std::lock_guard<std::mutex> lock(r7f_rendered_source_mutex);
    r7f_font_batch = false;
    _r7f_free_rendered_source();
}

/* The kept source font of this source and size, its glyphs made for images like the
   ones this thread makes now, handed over with its bytes; null when there is none. */
static ALLEGRO_FONT *_r7f_take_rendered_source(R7F_SHEET_FONT *font, const char *source, int pixel_size)
{
    std::lock_guard<std::mutex> lock(r7f_rendered_source_mutex);
    R7F_RENDERED_SOURCE &kept = r7f_rendered_source;
    if(!kept.font || kept.pixel_size != pixel_size || kept.bitmap_flags != _r7f_sheet_bitmap_flags() ||
       kept.display != al_get_current_display() || strcmp(kept.source, source) != 0)
        return nullptr;
    ALLEGRO_FONT *taken = kept.font;
    font->source_bytes = kept.bytes;
    kept = R7F_RENDERED_SOURCE();
    return taken;
}

/* The file bytes the kept source font of a batch reads, shared, when it is this
   source: every size of one source made in a batch reads from one copy. */
static R7F_FONT_BYTES *_r7f_batch_font_bytes(const char *source)
{
    std::lock_guard<std::mutex> lock(r7f_rendered_source_mutex);
    const R7F_RENDERED_SOURCE &kept = r7f_rendered_source;
    return kept.font && strcmp(kept.source, source) == 0 ? _r7f_share_font_bytes(kept.bytes) : nullptr;
}

/* Keeps the sheet's rendered source font and the bytes it reads for the next sheet,
   the sheet going on with a fresh font over the same bytes; false outside a batch
   or when the fresh font cannot be opened, the sheet then unchanged. */
static bool _r7f_keep_rendered_source(R7F_SHEET_FONT *font, const char *source, int pixel_size)
{
    std::lock_guard<std::mutex> lock(r7f_rendered_source_mutex);
    if(!r7f_font_batch || !font->source_bytes || strlen(source) >= R7F_PATH_SIZE)
        return false;
    ALLEGRO_FONT *fresh = _r7f_open_ttf(font, source, pixel_size);
    if(!fresh)
        return false;
    _r7f_free_rendered_source();
    R7F_RENDERED_SOURCE &kept = r7f_rendered_source;
    snprintf(kept.source, sizeof(kept.source), "%s", source);
    kept.pixel_size = pixel_size;
    kept.bitmap_flags = _r7f_sheet_bitmap_flags();
    kept.display = al_get_current_display();
    kept.font = font->font;
    kept.bytes = _r7f_share_font_bytes(font->source_bytes);
    font->font = fresh;
    return true;
}

/* Once the sheet holds every glyph the TrueType source is only measured, and
   measuring needs no rendered glyphs: a fresh copy of it leaves the glyph pages
   that rendering the sheet filled behind, to the next sheet within a batch. */
static void _r7f_drop_glyph_cache(R7F_SHEET_FONT *font, const char *source, int pixel_size)
{
    if(!_r7f_is_ttf(source) || _r7f_keep_rendered_source(font, source, pixel_size))
        return;
    ALLEGRO_FONT *fresh = _r7f_open_ttf(font, source, pixel_size);
    if(!fresh)
        return;
    al_destroy_font(font->font);
    font->font = fresh;
}

typedef bool (*R7F_SHEET_LAYOUT_PROC)(R7F_SHEET_FONT *font, float d, int e, ALLEGRO_COLOR outline_color);

static R7F_SHEET_FONT *_r7f_generate_font_with(R7F_SHEET_LAYOUT_PROC layout, const char *source, int size,
                                              float size_multiplier, float outline, ALLEGRO_COLOR outline_color)
{
    /* The drawing scale is its inverse, so it must be a real positive factor. */
    if(!source || !(size_multiplier > 0.0f) || std::isinf(size_multiplier))
        return nullptr;
    R7F_SHEET_FONT *font = static_cast<R7F_SHEET_FONT *>(calloc(1, sizeof(R7F_SHEET_FONT)));
    if(!font)
        return nullptr;
    int pixel_size = static_cast<int>(size * size_multiplier);
    font->font = _r7f_take_rendered_source(font, source, pixel_size);
    if(!font->font)
        font->font = _r7f_load_source_font(font, source, pixel_size);
    if(!font->font)
    {
        _r7f_free_sheet_font(font);
        return nullptr;
    }
    font->bordered_glyphs = _r7f_is_ttf(source);
    font->outline = outline;
    float d = size_multiplier * outline;
    int e = (static_cast<int>(std::ceil(d)) + 2) * 2;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_TRANSFORM);
    bool laid_out = layout(font, d, e, outline_color);
    al_restore_state(&state);
    if(!laid_out)
    {
        _r7f_free_sheet_font(font);
        return nullptr;
    }
    _r7f_note_advances(font);
    _r7f_drop_glyph_cache(font, source, pixel_size);
    font->size_multiplier = size_multiplier;
    font->scale = 1.0f / size_multiplier;
    return font;
}

R7F_SHEET_FONT *generate_font(const char *source, int size, float size_multiplier, float outline,
                              ALLEGRO_COLOR outline_color)
{
    return _r7f_generate_font_with(_r7f_layout_sheet, source, size, size_multiplier, outline, outline_color);
}

R7F_SHEET_FONT *_r7f_generate_font_per_cell(const char *source, int size, float size_multiplier, float outline,
                                            ALLEGRO_COLOR outline_color)
{
    return _r7f_generate_font_with(_r7f_layout_sheet_per_cell, source, size, size_multiplier, outline,
                                   outline_color);
}

R7F_SHEET_FONT *_r7f_generate_font_drawn_outline(const char *source, int size, float size_multiplier, float outline,
                                                 ALLEGRO_COLOR outline_color)
{
    return _r7f_generate_font_with(_r7f_layout_sheet_drawn_outline, source, size, size_multiplier, outline,
                                   outline_color);
}

/* ---- glyph-sheet engine: the font description ------------------------------ */

static const char *_r7f_font_value(ALLEGRO_CONFIG *config, const char *section, const char *key)
{
    const char *value = al_get_config_value(config, section ? section : "", key);
    return value ? value : al_get_config_value(config, "Font", key);
}

/* The sheet font a description "file.ini#Section" asks for, made anew. */
static R7F_SHEET_FONT *_r7f_make_sheet_font(const char *filename, int size)
{
    char file[R7F_PATH_SIZE], source[R7F_PATH_SIZE];
    if(!r7f_format_path(file, sizeof(file), "a font description", "%s", filename))
        return nullptr;
    char *hash = strchr(file, '#');
    const char *section = nullptr;
    if(hash)
    {
        *hash = '\0';
        section = hash + 1;
    }
    ALLEGRO_CONFIG *config = r7f_load_config_file(file);
    if(!config)
        return nullptr;
    const char *name = _r7f_font_value(config, section, "filename");
    R7F_SHEET_FONT *font = nullptr;
    if(name && _r7f_resolve_description_path(file, name, source, sizeof(source)))
    {
        const char *outline = _r7f_font_value(config, section, "outline");
        const char *color = _r7f_font_value(config, section, "outline_color");
        const char *multiplier = _r7f_font_value(config, section, "size_multiplier");
        font = generate_font(source, size, multiplier ? _r7f_atof(multiplier) : 1.0f,
                             outline ? _r7f_atof(outline) : 0.0f, color ? al_color_html(color) : r7f_color_black);
        const char *scale = _r7f_font_value(config, section, "scale");
        if(font && scale)
            font->scale = _r7f_atof(scale);
    }
    al_destroy_config(config);
    return font;
}

/* ---- glyph-sheet engine: sheets shared between loads --------------------------- */

/* The game loads some descriptions at the same size more than once: such loads
   share one sheet font, destroyed when its last user lets it go. */
#define R7F_SHARED_SHEETS 32

struct R7F_SHARED_SHEET
{
    char name[R7F_PATH_SIZE];
    int size;
    int bitmap_flags; /* the new-bitmap flags it was made with, memory when no display */
    R7F_SHEET_FONT *font;
    int users;
};

static R7F_SHARED_SHEET r7f_shared_sheet[R7F_SHARED_SHEETS];
static int r7f_shared_sheets;
static std::mutex r7f_shared_sheet_mutex;

static int _r7f_sheet_bitmap_flags(void)
{
    int flags = al_get_new_bitmap_flags();
    return al_get_current_display() ? flags : flags | ALLEGRO_MEMORY_BITMAP;
}

/* A further user of the sheet font made from this description at this size with
   the current bitmap flags, or nullptr when there is none. */
static R7F_SHEET_FONT *_r7f_share_sheet_font(const char *name, int size)
{
    int flags = _r7f_sheet_bitmap_flags();
    std::lock_guard<std::mutex> lock(r7f_shared_sheet_mutex);
    for(int i = 0; i < r7f_shared_sheets; i++)
    {
        R7F_SHARED_SHEET &shared = r7f_shared_sheet[i];
        if(shared.size == size && shared.bitmap_flags == flags && strcmp(shared.name, name) == 0)
        {
            shared.users++;
            return shared.font;
        }
    }
    return nullptr;
}

/* Offers a freshly made sheet font to later loads; without room it stays unshared. */
static void _r7f_offer_sheet_font(const char *name, int size, R7F_SHEET_FONT *font)
{
    std::lock_guard<std::mutex> lock(r7f_shared_sheet_mutex);
    if(r7f_shared_sheets == R7F_SHARED_SHEETS || strlen(name) >= R7F_PATH_SIZE)
        return;
    R7F_SHARED_SHEET &shared = r7f_shared_sheet[r7f_shared_sheets++];
    snprintf(shared.name, sizeof(shared.name), "%s", name);
    shared.size = size;
    shared.bitmap_flags = _r7f_sheet_bitmap_flags();
    shared.font = font;
    shared.users = 1;
}

/* One user lets the font go: true when it was the last (or the font was never
   shared), so it is to be destroyed. */
static bool _r7f_release_sheet_font(const R7F_SHEET_FONT *font)
{
    std::lock_guard<std::mutex> lock(r7f_shared_sheet_mutex);
    for(int i = 0; i < r7f_shared_sheets; i++)
    {
        if(r7f_shared_sheet[i].font != font)
            continue;
        if(--r7f_shared_sheet[i].users > 0)
            return false;
        r7f_shared_sheet[i] = r7f_shared_sheet[--r7f_shared_sheets];
        return true;
    }
    return true;
}

static void font_engine_destroy_font_r7f(void *data)
{
    R7F_SHEET_FONT *font = static_cast<R7F_SHEET_FONT *>(data);
    if(font && _r7f_release_sheet_font(font))
        _r7f_free_sheet_font(font);
}

static void *font_engine_load_font_f_r7f(const char *filename, ALLEGRO_FILE *, int size, int)
{
    if(!filename)
        return nullptr;
    R7F_SHEET_FONT *shared = _r7f_share_sheet_font(filename, size);
    if(shared)
        return shared;
    R7F_SHEET_FONT *made = _r7f_make_sheet_font(filename, size);
    if(made)
        _r7f_offer_sheet_font(filename, size, made);
    return made;
}

/* Font images are made like the bitmap handlers make theirs: the resource manager,
   not the driver, brings them back after a display loss. */
static void _r7f_font_engine_r7f_update(R7F_FONT *font)
{
    R7F_SHEET_FONT *sheet = static_cast<R7F_SHEET_FONT *>(font->data);
    if(sheet)
        _r7f_convert_unpreserved(sheet->sheet);
}

static void *_r7f_load_unpreserved_font_data(const char *filename, int engine, int size)
{
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    void *data = r7f_load_font_data(filename, engine, size, 0);
    al_restore_state(&state);
    return data;
}

/* ---- glyph-sheet engine: measuring and drawing ------------------------------- */

static const R7F_SHEET_FONT *_r7f_sheet(const void *data)
{
    return static_cast<const R7F_SHEET_FONT *>(data);
}

static const R7F_SHEET_GLYPH *_r7f_cell(const R7F_SHEET_FONT *font, int codepoint)
{
    if(codepoint < 0 || codepoint >= R7F_SHEET_GLYPHS || !font->glyph[codepoint].bitmap)
        return nullptr;
    return &font->glyph[codepoint];
}

static void _draw_scaled_character(ALLEGRO_BITMAP *cell, ALLEGRO_COLOR color, float x, float y, float z, float w,
                                   float h, int flags)
{
    float lx = r7f_project_x(x, z), rx = r7f_project_x(x + w, z);
    float ty = r7f_project_y(y, z), by = r7f_project_y(y + h, z);
    if(_r7f_focal_length() + z > 0.0f)
        al_draw_tinted_scaled_bitmap(cell, color, 0, 0, al_get_bitmap_width(cell), al_get_bitmap_height(cell), lx,
                                     ty, rx - lx, by - ty, flags);
}

/* The source's advance from one code point to the next, from the kept advances
   where there are some. */
static int _r7f_source_advance(const R7F_SHEET_FONT *font, int32_t codepoint, int32_t next)
{
    if(font->advances_known && codepoint >= 0 && codepoint < R7F_SHEET_GLYPHS)
        return font->advance[codepoint];
    return al_get_glyph_advance(font->font, codepoint, next >= 0 ? next : ALLEGRO_NO_KERNING);
}

int _r7f_source_text_width(const R7F_SHEET_FONT *font, const char *text)
{
    if(!font->advances_known)
        return _r7f_library_text_width(font->font, text);
    size_t size = strlen(text), position = 0;
    int width = 0;
    for(int32_t c; (c = r7f_utf8_next(text, size, &position)) != R7F_UTF8_END;)
    {
        if(c >= R7F_SHEET_GLYPHS)
            return _r7f_library_text_width(font->font, text);
        if(c >= 0)
            width += font->advance[c];
    }
    return width;
}

static int font_engine_get_text_width_r7f(const void *data, const char *text)
{
    return static_cast<int>(_r7f_source_text_width(_r7f_sheet(data), text) * _r7f_sheet(data)->scale);
}

static int font_engine_get_font_height_r7f(const void *data)
{
    return static_cast<int>(al_get_font_line_height(_r7f_sheet(data)->font) * _r7f_sheet(data)->scale);
}

static void font_engine_draw_glyph_r7f(const void *data, ALLEGRO_COLOR color, float x, float y, float z,
                                       int codepoint)
{
    const R7F_SHEET_GLYPH *cell = _r7f_cell(_r7f_sheet(data), codepoint);
    if(cell)
        _draw_scaled_character(cell->bitmap, color, x, y, z, cell->width, cell->height, 0);
}

static int font_engine_get_glyph_width_r7f(const void *data, int codepoint)
{
    const R7F_SHEET_GLYPH *cell = _r7f_cell(_r7f_sheet(data), codepoint);
    return cell ? al_get_bitmap_width(cell->bitmap) : 0;
}

static bool font_engine_get_glyph_dimensions_r7f(const void *data, int codepoint, int *bbx, int *bby, int *bbw,
                                                 int *bbh)
{
    int width = font_engine_get_glyph_width_r7f(data, codepoint);
    const R7F_SHEET_GLYPH *cell = _r7f_cell(_r7f_sheet(data), codepoint);
    if(bbx && bby && bbw && bbh)
    {
        *bbx = *bby = 0;
        *bbw = width;
        *bbh = cell ? al_get_bitmap_height(cell->bitmap) : 0;
    }
    return width != 0;
}

static int font_engine_get_glyph_advance_r7f(const void *data, int codepoint1, int)
{
    return font_engine_get_glyph_width_r7f(data, codepoint1);
}

/* the next character of the text, passing over refused bytes */
static int32_t _r7f_next_character(const char *text, size_t size, size_t *position)
{
    int32_t c;
    while((c = r7f_utf8_next(text, size, position)) == R7F_UTF8_REFUSED)
        ;
    return c;
}

/* Refused bytes draw nothing and take no room, as the source font measures the
   text; code points without a cell still advance the pen. */
static void font_engine_draw_text_r7f(const void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale,
                                      int flags, const char *text)
{
    const R7F_SHEET_FONT *font = _r7f_sheet(data);
    bool held = al_is_bitmap_drawing_held();
    if(!held)
        al_hold_bitmap_drawing(true);
    float fs = font->scale;
    float p = x - font->outline * font->size_multiplier * fs;
    if(flags & R7F_FONT_ALIGN_CENTER)
        p -= scale * (_r7f_source_text_width(font, text) * fs) * 0.5f;
    else if(flags & R7F_FONT_ALIGN_RIGHT)
        p -= scale * (_r7f_source_text_width(font, text) * fs);
    size_t size = strlen(text), position = 0;
    int32_t codepoint = _r7f_next_character(text, size, &position);
    while(codepoint >= 0)
    {
        int32_t next = _r7f_next_character(text, size, &position);
        if(codepoint != '\n')
        {
            const R7F_SHEET_GLYPH *cell = _r7f_cell(font, codepoint);
            if(cell)
                _draw_scaled_character(cell->bitmap, color, p, y, z, cell->width * fs * scale,
                                       cell->height * fs * scale, 0);
            p += scale * fs * _r7f_source_advance(font, codepoint, next);
        }
        codepoint = next;
    }
    if(!held)
        al_hold_bitmap_drawing(false);
}

static void font_engine_draw_textf_r7f(const void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                                       const char *format, ...)
{
    char text[R7F_TEXT_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    font_engine_draw_text_r7f(data, color, x, y, z, 1.0f, flags, text);
}

float old_get_text_width(const R7F_SHEET_FONT *font, const char *text)
{
    return font && text ? _r7f_source_text_width(font, text) * font->scale : 0.0f;
}

float old_get_font_line_height(const R7F_SHEET_FONT *font)
{
    return font ? al_get_font_line_height(font->font) * font->scale : 0.0f;
}

/* ---- no-op engine --------------------------------------------------------- */

static void *font_engine_load_font_f_none(const char *, ALLEGRO_FILE *, int, int)
{
    return nullptr;
}

static void font_engine_destroy_font_none(void *)
{
}

static int font_engine_get_text_width_none(const void *, const char *)
{
    return 0;
}

static int font_engine_get_font_height_none(const void *)
{
    return 0;
}

static void font_engine_draw_glyph_none(const void *, ALLEGRO_COLOR, float, float, float, int)
{
}

static int font_engine_get_glyph_width_none(const void *, int)
{
    return 0;
}

static bool font_engine_get_glyph_dimensions_none(const void *, int, int *, int *, int *, int *)
{
    return false;
}

static int font_engine_get_glyph_advance_none(const void *, int, int)
{
    return 0;
}

static void font_engine_draw_text_none(const void *, ALLEGRO_COLOR, float, float, float, float, int, const char *)
{
}

static void font_engine_draw_textf_none(const void *, ALLEGRO_COLOR, float, float, float, int, const char *, ...)
{
}

const R7F_FONT_ENGINE font_engine[R7F_FONT_ENGINES] = {
    {font_engine_load_font_f_allegro, nullptr, font_engine_destroy_font_allegro, font_engine_get_text_width_allegro,
     font_engine_get_font_height_allegro, font_engine_draw_glyph_allegro, font_engine_get_glyph_width_allegro,
     font_engine_get_glyph_dimensions_allegro, font_engine_get_glyph_advance_allegro, font_engine_draw_text_allegro,
     font_engine_draw_textf_allegro},
    {font_engine_load_font_f_r7f, _r7f_font_engine_r7f_update, font_engine_destroy_font_r7f,
     font_engine_get_text_width_r7f, font_engine_get_font_height_r7f, font_engine_draw_glyph_r7f,
     font_engine_get_glyph_width_r7f, font_engine_get_glyph_dimensions_r7f, font_engine_get_glyph_advance_r7f,
     font_engine_draw_text_r7f, font_engine_draw_textf_r7f},
    {font_engine_load_font_f_none, nullptr, font_engine_destroy_font_none, font_engine_get_text_width_none,
     font_engine_get_font_height_none, font_engine_draw_glyph_none, font_engine_get_glyph_width_none,
     font_engine_get_glyph_dimensions_none, font_engine_get_glyph_advance_none, font_engine_draw_text_none,
     font_engine_draw_textf_none},
};

/* ---- font data ------------------------------------------------------------ */

void *r7f_load_font_data_with_engine_f(const R7F_FONT_ENGINE *engine, const char *filename, ALLEGRO_FILE *file,
                                       int size, int flags)
{
    return engine ? engine->load_font_f(filename, file, size, flags) : nullptr;
}

/* A TrueType font made by the library engine reads its open file while it
   exists and closes it itself; every other file is closed here. */
void *r7f_load_font_data_with_engine(const R7F_FONT_ENGINE *engine, const char *filename, int size, int flags)
{
    if(!engine || !filename)
        return nullptr;
    bool ttf = _r7f_is_ttf(filename);
    ALLEGRO_FILE *file = r7f_fopen(filename, "rb");
    if(!file)
        return nullptr;
    void *data = engine->load_font_f(filename, file, size, flags);
    if(!(ttf && engine == &font_engine[R7F_FONT_ENGINE_ALLEGRO]))
        al_fclose(file);
    return data;
}

void *r7f_load_font_data(const char *filename, int engine, int size, int flags)
{
    if(!filename)
        return nullptr;
    if(engine == -1)
        engine = strstr(filename, ".ini") ? R7F_FONT_ENGINE_R7F : R7F_FONT_ENGINE_ALLEGRO;
    if(engine == R7F_FONT_ENGINE_R7F)
        return font_engine_load_font_f_r7f(filename, nullptr, size, flags);
    if(engine == R7F_FONT_ENGINE_ALLEGRO)
        return r7f_load_font_data_with_engine(&font_engine[engine], filename, size, flags);
    return nullptr;
}

void *r7f_load_font_data_f(const char *, ALLEGRO_FILE *, int, int, int)
{
    return nullptr;
}

void r7f_destroy_font_data(void *data, int engine)
{
    if(data && engine >= 0 && engine < R7F_FONT_ENGINES)
        font_engine[engine].destroy_font(data);
}

static bool _r7f_format_float(char *out, int size, float value)
{
    std::to_chars_result result =
        std::to_chars(out, out + size - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    if(result.ec != std::errc())
        return false;
    *result.ptr = '\0';
    return true;
}

/* Saves the sheet as the square it was laid out on, the rows it leaves out clear. */
static bool _r7f_save_square_sheet(ALLEGRO_BITMAP *sheet, const char *filename)
{
    int side = al_get_bitmap_width(sheet), height = al_get_bitmap_height(sheet);
    if(height >= side)
        return r7f_save_image(filename, sheet);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888);
    ALLEGRO_BITMAP *square = al_create_bitmap(side, side);
    al_restore_state(&state);
    if(!square)
        return false;
    ALLEGRO_LOCKED_REGION *from = al_lock_bitmap(sheet, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
    ALLEGRO_LOCKED_REGION *to = al_lock_bitmap(square, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_WRITEONLY);
    if(from && to)
    {
        size_t row = static_cast<size_t>(side) * 4;
        for(int y = 0; y < side; y++)
        {
            uint8_t *line = static_cast<uint8_t *>(to->data) + static_cast<ptrdiff_t>(y) * to->pitch;
            if(y < height)
                memcpy(line, static_cast<const uint8_t *>(from->data) + static_cast<ptrdiff_t>(y) * from->pitch, row);
            else
                memset(line, 0, row);
        }
    }
    if(from)
        al_unlock_bitmap(sheet);
    if(to)
        al_unlock_bitmap(square);
    bool saved = from && to && r7f_save_image(filename, square);
    al_destroy_bitmap(square);
    return saved;
}

bool r7f_save_font(const R7F_SHEET_FONT *font, const char *filename)
{
    if(!font || !font->sheet || !filename)
        return false;
    ALLEGRO_PATH *path = al_create_path(filename);
    if(!path)
        return false;
    bool saved = _r7f_save_square_sheet(font->sheet, filename);
    ALLEGRO_CONFIG *config = al_create_config();
    char value[64];
    if(config && _r7f_format_float(value, sizeof(value), font->scale))
    {
        al_set_config_value(config, "Settings", "scale", value);
        for(int n = 0; n < R7F_SHEET_GLYPHS; n++)
        {
            char section[32];
            snprintf(section, sizeof(section), "glyph %d", n);
            const int32_t field[4] = {font->glyph[n].x, font->glyph[n].y, font->glyph[n].width, font->glyph[n].height};
            const char *key[4] = {"x", "y", "width", "height"};
            for(int k = 0; k < 4; k++)
            {
                snprintf(value, sizeof(value), "%d", static_cast<int>(field[k]));
                al_set_config_value(config, section, key[k], value);
            }
        }
        al_set_path_extension(path, ".ini");
        ALLEGRO_FILE *file = r7f_fopen(al_path_cstr(path, ALLEGRO_NATIVE_PATH_SEP), "wb");
        bool written = file && al_save_config_file_f(file, config);
        saved = file && al_fclose(file) && written && saved;
    }
    else
        saved = false;
    if(config)
        al_destroy_config(config);
    al_destroy_path(path);
    return saved;
}

/* ---- resource handlers ---------------------------------------------------- */

static bool _r7f_font_resource_handler(int engine, void **slot, const char *filename, int size, bool destroy)
{
    if(destroy)
    {
        r7f_destroy_font_data(*slot, engine);
        return true;
    }
    *slot = _r7f_load_unpreserved_font_data(filename, engine, size);
    return *slot != nullptr;
}

bool r7f_font_r7f_resource_handler_proc(void **slot, ALLEGRO_FILE *, const char *filename, int option, uintptr_t,
                                        int, bool destroy)
{
    return _r7f_font_resource_handler(R7F_FONT_ENGINE_R7F, slot, filename, option, destroy);
}

bool r7f_font_allegro_resource_handler_proc(void **slot, ALLEGRO_FILE *, const char *filename, int option,
                                            uintptr_t, int, bool destroy)
{
    return _r7f_font_resource_handler(R7F_FONT_ENGINE_ALLEGRO, slot, filename, option, destroy);
}

static R7F_RESOURCE_HANDLER _r7f_font_handler(int engine)
{
    if(engine == R7F_FONT_ENGINE_R7F)
        return r7f_font_r7f_resource_handler_proc;
    return engine == R7F_FONT_ENGINE_ALLEGRO ? r7f_font_allegro_resource_handler_proc : nullptr;
}

/* ---- handles -------------------------------------------------------------- */

static void _r7f_free_font_request(R7F_FONT_REQUEST *request)
{
    if(request)
        free(request->name);
    free(request);
}

static void *_r7f_really_load_font(void *data)
{
    if(!data)
        return nullptr;
    R7F_FONT_REQUEST *request = static_cast<R7F_FONT_REQUEST *>(data);
    R7F_RESOURCE_HANDLER handler = _r7f_font_handler(request->engine);
    return handler ? r7f_load_resource(request->slot, handler, request->name, request->size, 0, 0) : nullptr;
}

/* What the loader holds for a threaded load until its worker is done. */
static char _r7f_pending_font;

/* The worker makes the font data untracked; the update registers it. */
static void *_r7f_load_font_off_thread(void *data)
{
    if(!data)
        return &_r7f_pending_font;
    R7F_FONT_REQUEST *request = static_cast<R7F_FONT_REQUEST *>(data);
    if(_r7f_font_handler(request->engine))
        request->data = _r7f_load_unpreserved_font_data(request->name, request->engine, request->size);
    return request;
}

/* Destroys font data that a worker made and no update collected. */
static void _r7f_destroy_uncollected_font(void *object)
{
    if(!object || object == &_r7f_pending_font)
        return;
    R7F_FONT_REQUEST *request = static_cast<R7F_FONT_REQUEST *>(object);
    r7f_destroy_font_data(request->data, request->engine);
    request->data = nullptr;
}

/* A handle with no data yet and the request that makes it, or null. */
static R7F_FONT *_r7f_create_font_handle(const char *filename, int size)
{
    if(!filename)
        return nullptr;
    R7F_FONT *font = static_cast<R7F_FONT *>(calloc(1, sizeof(R7F_FONT)));
    R7F_FONT_REQUEST *request = static_cast<R7F_FONT_REQUEST *>(calloc(1, sizeof(R7F_FONT_REQUEST)));
    char *name = strdup(filename);
    if(request)
        request->name = name;
    else
        free(name);
    if(!font || !request || !name || !(font->loader = r7f_create_object_loader()))
    {
        _r7f_free_font_request(request);
        free(font);
        return nullptr;
    }
    font->engine = strstr(filename, ".ini") ? R7F_FONT_ENGINE_R7F : R7F_FONT_ENGINE_ALLEGRO;
    font->ops = &font_engine[R7F_FONT_ENGINE_NONE];
    request->engine = font->engine;
    request->size = size;
    request->slot = &font->data;
    font->request = request;
    return font;
}

/* Makes the handle's data on this thread from its request, which is used up. */
static void _r7f_make_font_data_now(R7F_FONT *font)
{
    R7F_FONT_REQUEST *request = font->request;
    font->request = nullptr;
    font->data = r7f_load_object(font->loader, _r7f_really_load_font, nullptr, request, false);
    r7f_fetch_object(font->loader);
    _r7f_free_font_request(request);
    if(font->data)
        font->ops = &font_engine[font->engine];
}

/* Making a sheet draws into bitmaps of its own: a first use inside someone's
   drawing finds that drawing's target, blending, transforms and hold as it left them. */
static void _r7f_make_font_data_keeping_drawing(R7F_FONT *font)
{
    bool held = al_is_bitmap_drawing_held();
    if(held)
        al_hold_bitmap_drawing(false);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_ALL);
    _r7f_make_font_data_now(font);
    al_restore_state(&state);
    if(held)
        al_hold_bitmap_drawing(true);
}

/* A handle loaded for its first use makes its data at that use; drawing and
   measuring take the handle as const, though the data is the handle's own. */
static void _r7f_make_font_data_when_used(const R7F_FONT *font)
{
    if(font && font->request && font->request->when_used)
        _r7f_make_font_data_keeping_drawing(const_cast<R7F_FONT *>(font));
}

R7F_FONT *r7f_load_font(const char *filename, int, int size, int, bool threaded)
{
    R7F_FONT *font = _r7f_create_font_handle(filename, size);
    if(font && threaded)
        r7f_load_object(font->loader, _r7f_load_font_off_thread, _r7f_destroy_uncollected_font, font->request, true);
    else if(font)
        _r7f_make_font_data_now(font);
    return font;
}

R7F_FONT *r7f_load_font_when_used(const char *filename, int size)
{
    R7F_FONT *font = _r7f_create_font_handle(filename, size);
    if(font)
        font->request->when_used = true;
    return font;
}

bool r7f_update_font(R7F_FONT *font)
{
    if(!font)
        return false;
    if(font->request && font->request->when_used)
    {
        _r7f_make_font_data_keeping_drawing(font);
        return font->data != nullptr;
    }
    if(!font->request || !font->loader || !r7f_object_ready(font->loader))
        return true;
    r7f_fetch_object(font->loader);
    R7F_FONT_REQUEST *request = font->request;
    font->request = nullptr;
    void *data = request->data;
    if(data)
    {
        const R7F_FONT_ENGINE *engine = &font_engine[font->engine];
        font->data = data;
        if(engine->update)
            engine->update(font);
        _r7f_adopt_resource(&font->data, data, _r7f_font_handler(font->engine), request->name, request->size, 0, 0);
        font->ops = engine;
    }
    _r7f_free_font_request(request);
    return data != nullptr;
}

void r7f_destroy_font(R7F_FONT *font)
{
    if(!font)
        return;
    /* Joins a running worker and destroys data it made that was never collected. */
    if(font->loader)
        r7f_destroy_object_loader(font->loader);
    _r7f_free_font_request(font->request);
    void *data = font->data;
    if(!r7f_destroy_resource(&font->data) && data)
        r7f_destroy_font_data(data, font->engine);
    free(font);
}

/* ---- measuring ------------------------------------------------------------ */

/* The engine row to use: the no-op row while there is no data, also after a
   reload that failed. */
static const R7F_FONT_ENGINE *_r7f_font_ops(const R7F_FONT *font)
{
    _r7f_make_font_data_when_used(font);
    if(!font || !font->data || !font->ops)
        return &font_engine[R7F_FONT_ENGINE_NONE];
    return font->ops;
}

static const void *_r7f_font_data(const R7F_FONT *font)
{
    _r7f_make_font_data_when_used(font);
    return font ? font->data : nullptr;
}

float r7f_get_text_width(const R7F_FONT *font, const char *text)
{
    if(!text)
        return 0.0f;
    return static_cast<float>(_r7f_font_ops(font)->get_text_width(_r7f_font_data(font), text));
}

float r7f_get_font_line_height(const R7F_FONT *font)
{
    return static_cast<float>(_r7f_font_ops(font)->get_font_height(_r7f_font_data(font)));
}

int r7f_get_glyph_advance(const R7F_FONT *font, int codepoint1, int codepoint2)
{
    return _r7f_font_ops(font)->get_glyph_advance(_r7f_font_data(font), codepoint1, codepoint2);
}

/* ---- drawing -------------------------------------------------------------- */

void r7f_draw_glyph(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int codepoint)
{
    _r7f_font_ops(font)->draw_glyph(_r7f_font_data(font), color, x, y, z, codepoint);
}

void r7f_draw_scaled_multiline_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                    float scale, float max_width, float tab, int flags, const char *text)
{
    if(!text || !text[0])
        return;
    bool held = al_is_bitmap_drawing_held();
    if(!held)
        al_hold_bitmap_drawing(true);
    if(max_width > 0.0f)
    {
        R7F_TEXT_LINE_DATA *lines = static_cast<R7F_TEXT_LINE_DATA *>(malloc(sizeof(R7F_TEXT_LINE_DATA)));
        if(lines)
        {
            r7f_create_text_line_data(lines, font, max_width, tab, text);
            r7f_draw_text_lines(lines, color, x, y, z);
            free(lines);
        }
    }
    else
        _r7f_font_ops(font)->draw_text(_r7f_font_data(font), color, x, y, z, scale, flags, text);
    if(!held)
        al_hold_bitmap_drawing(false);
}

void r7f_draw_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags, const char *text)
{
    r7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, 0.0f, 0.0f, flags, text);
}

void r7f_draw_scaled_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale,
                          int flags, const char *text)
{
    r7f_draw_scaled_multiline_text(font, color, x, y, z, scale, 0.0f, 0.0f, flags, text);
}

void r7f_draw_textf(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                    const char *format, ...)
{
    char text[R7F_TEXT_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    r7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, 0.0f, 0.0f, flags, text);
}

void r7f_draw_multiline_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float max_width,
                             float tab, int flags, const char *text)
{
    r7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, max_width, tab, flags, text);
}

void r7f_draw_multiline_textf(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float max_width,
                              float tab, int flags, const char *format, ...)
{
    char text[R7F_TEXT_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    r7f_draw_scaled_multiline_text(font, color, x, y, z, 1.0f, max_width, tab, flags, text);
}

void r7f_draw_text_lines(const R7F_TEXT_LINE_DATA *data, ALLEGRO_COLOR color, float x, float y, float z)
{
    if(!data)
        return;
    int height = _r7f_font_ops(data->font)->get_font_height(_r7f_font_data(data->font));
    float line_y = y;
    for(int i = 0; i < data->lines && i < R7F_TEXT_MAX_LINES; i++)
    {
        r7f_draw_scaled_multiline_text(data->font, color, i ? x + data->tab : x, line_y, z, 1.0f, 0.0f, 0.0f, 0,
                                       data->line[i]);
        line_y += height;
    }
}

/* ---- word wrap ------------------------------------------------------------ */

/* Bytes of the step starting the text: a character, or one refused byte. */
static int _r7f_utf8_length(const char *text, int left)
{
    size_t position = 0;
    r7f_utf8_next(text, static_cast<size_t>(left), &position);
    return static_cast<int>(position);
}

/* The wrap's state: the line being built starts at text[start]. */
typedef struct
{
    R7F_TEXT_LINE_DATA *data;
    char work[R7F_TEXT_LINE_SIZE];
    int length;
    int last_space; /* position in work, or -1 */
    int start;
} R7F_WRAP;

/* Stores the first count bytes of the working line as the next line (dropped
   once the buffer is full) and starts an empty working line at start. */
static void _r7f_wrap_store(R7F_WRAP *wrap, int count, int start)
{
    R7F_TEXT_LINE_DATA *data = wrap->data;
    if(data->lines < R7F_TEXT_MAX_LINES)
    {
        memcpy(data->line[data->lines], wrap->work, count);
        data->line[data->lines][count] = '\0';
        data->lines++;
    }
    wrap->length = 0;
    wrap->work[0] = '\0';
    wrap->last_space = -1;
    wrap->start = start;
}

/* Ends the working line because the character at r (n bytes, appended or not)
   does not fit; returns where the text goes on. A line is cut at its last space,
   a line without one just before the character. */
static int _r7f_wrap_break(R7F_WRAP *wrap, int r, int n, bool appended)
{
    if(wrap->last_space >= 0)
    {
        int next = wrap->start + wrap->last_space + 1;
        _r7f_wrap_store(wrap, wrap->last_space, next);
        return next;
    }
    _r7f_wrap_store(wrap, appended ? wrap->length - n : wrap->length, r);
    return r;
}

void r7f_create_text_line_data(R7F_TEXT_LINE_DATA *data, const R7F_FONT *font, float max_width, float tab,
                               const char *text)
{
    if(!data)
        return;
    data->font = font;
    data->lines = 0;
    data->line[0][0] = '\0';
    data->tab = tab;
    if(!text || !text[0])
        return;
    const R7F_FONT_ENGINE *ops = _r7f_font_ops(font);
    const void *font_data = _r7f_font_data(font);
    R7F_WRAP wrap = {data, {0}, 0, -1, 0};
    float limit = max_width;
    int length = static_cast<int>(strlen(text));
    int r = 0;
    while(r < length && data->lines < R7F_TEXT_MAX_LINES)
    {
        int n = _r7f_utf8_length(text + r, length - r);
        if(wrap.length + n >= R7F_TEXT_LINE_SIZE)
        {
            r = _r7f_wrap_break(&wrap, r, n, false);
            limit = max_width - tab;
            continue;
        }
        memcpy(wrap.work + wrap.length, text + r, n);
        wrap.length += n;
        wrap.work[wrap.length] = '\0';
        if(text[r] == ' ')
            wrap.last_space = wrap.length - 1;
        if(text[r] == '\n')
        {
            _r7f_wrap_store(&wrap, wrap.length, r + 1);
            limit = max_width - tab;
            r++;
            continue;
        }
        /* A character wider than the line stands on a line of its own. */
        bool alone = wrap.length == n;
        if(alone || static_cast<float>(ops->get_text_width(font_data, wrap.work)) <= limit)
        {
            r += n;
            continue;
        }
        r = _r7f_wrap_break(&wrap, r, n, true);
        limit = max_width - tab;
    }
    if(data->lines < R7F_TEXT_MAX_LINES)
        _r7f_wrap_store(&wrap, wrap.length, r);
}
