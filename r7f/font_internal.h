/* font internals: the glyph-sheet layout step and the earlier cell-by-cell sheet
   generation, kept so that tests and benchmarks can compare the batched generation
   with it. */
#ifndef R7F_FONT_INTERNAL_H
#define R7F_FONT_INTERNAL_H

#include "r7f/font.h"

/* Lays out the 256 cells of a sheet for the source font with padding e: their
   rectangles (no bitmaps) and the sheet side; false when no sheet up to the
   largest side holds them. */
bool _r7f_plan_sheet(const ALLEGRO_FONT *font, int e, R7F_SHEET_GLYPH cell[R7F_SHEET_GLYPHS], int *side);

/* generate_font as it was: every cell rendered alone through a scratch bitmap of
   its own, the sheet made anew each time it proves too small. */
R7F_SHEET_FONT *_r7f_generate_font_per_cell(const char *source, int size, float size_multiplier, float outline,
                                            ALLEGRO_COLOR outline_color);

/* generate_font with the outline passes drawn by the renderer through a scratch
   sheet, as before they were computed on the processor. */
R7F_SHEET_FONT *_r7f_generate_font_drawn_outline(const char *source, int size, float size_multiplier, float outline,
                                                 ALLEGRO_COLOR outline_color);

/* Grows the outline of the font's cells on its sheet: passes of one pixel, then
   one of the fraction when it is above 0; computed on the processor or drawn by
   the renderer. False when the sheet could not be read or a scratch made. */
bool _r7f_grow_sheet_outline(R7F_SHEET_FONT *font, int passes, float fraction, bool computed);

/* Whether a TrueType file has a kerning table, the only kerning the library
   applies; true too for a collection or a table directory that cannot be read. */
bool _r7f_truetype_kerns(const uint8_t *bytes, int64_t size);

/* The source's width of the text, read as the library reads it: from the kept
   advances when every code point up to the end or the first invalid sequence has
   one, else measured by the library. */
int _r7f_source_text_width(const R7F_SHEET_FONT *font, const char *text);

/* RGBA bytes of a sheet, premultiplied alpha. */
typedef struct R7F_SHEET_PIXELS
{
    uint8_t *data; /* pixel (0, 0) */
    int pitch;     /* bytes from a row to the next, negative when rows go upwards */
    int width, height;
} R7F_SHEET_PIXELS;

/* Grows the outline of the cells as the drawn passes do: passes of one pixel,
   then one of the fraction when it is above 0, each cell spread out nine ways
   onto a scratch of its size (sampled linearly, blended premultiplied) and the
   scratch blended back. A cell is written only inside its rectangle and read
   only there and in the clear pixel around it, so cells may grow side by side. */
void _r7f_grow_outline_pixels(R7F_SHEET_PIXELS *pixels, const R7F_SHEET_GLYPH *cell, int cells, int passes,
                              float fraction);

#endif
