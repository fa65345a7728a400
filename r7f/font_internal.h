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

#endif
