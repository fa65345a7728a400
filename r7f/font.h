/* font: the framework's font handle and its text functions. One of three engines
   does the work behind a handle: library fonts (TrueType files and font images
   through Allegro), glyph-sheet fonts (a font description "file.ini#Section" whose
   source font is pre-rendered with an optional outline and at a size multiplier
   into the cells of one sheet bitmap, drawn cell by cell at a depth through the
   view projection) and a no-op engine that measures 0 and draws nothing while a
   font is not loaded. Font data is tracked by the resource manager. Text is
   measured, word-wrapped and drawn through the handle's engine. */
#ifndef R7F_FONT_H
#define R7F_FONT_H

#include "r7f/async_loader.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <cstdint>

#define R7F_FONT_ENGINE_ALLEGRO 0
#define R7F_FONT_ENGINE_R7F     1
#define R7F_FONT_ENGINE_NONE    2
#define R7F_FONT_ENGINES        3

#define R7F_FONT_ALIGN_RIGHT  1
#define R7F_FONT_ALIGN_CENTER 2

#define R7F_SHEET_GLYPHS       256
#define R7F_TEXT_MAX_LINES     64
#define R7F_TEXT_LINE_SIZE     256
#define R7F_TEXT_FORMAT_SIZE   1024

#define R7F_PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(printf, format_index, first_argument)))

typedef struct R7F_FONT R7F_FONT;
typedef struct R7F_FONT_REQUEST R7F_FONT_REQUEST;

/* Operations of one engine; each takes the engine's font data first. */
typedef struct R7F_FONT_ENGINE
{
    void *(*load_font_f)(const char *filename, ALLEGRO_FILE *file, int size, int flags);
    void (*update)(R7F_FONT *font);
    void (*destroy_font)(void *data);
    int (*get_text_width)(const void *data, const char *text);
    int (*get_font_height)(const void *data);
    void (*draw_glyph)(const void *data, ALLEGRO_COLOR color, float x, float y, float z, int codepoint);
    int (*get_glyph_width)(const void *data, int codepoint);
    bool (*get_glyph_dimensions)(const void *data, int codepoint, int *bbx, int *bby, int *bbw, int *bbh);
    int (*get_glyph_advance)(const void *data, int codepoint1, int codepoint2);
    void (*draw_text)(const void *data, ALLEGRO_COLOR color, float x, float y, float z, float scale, int flags,
                      const char *text);
    void (*draw_textf)(const void *data, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                       const char *format, ...) R7F_PRINTF_FORMAT(7, 8);
} R7F_FONT_ENGINE;

extern const R7F_FONT_ENGINE font_engine[R7F_FONT_ENGINES];

struct R7F_FONT
{
    R7F_OBJECT_LOADER *loader;
    int32_t engine;              /* R7F_FONT_ENGINE_R7F when the name holds ".ini", else the library engine */
    const R7F_FONT_ENGINE *ops;  /* the no-op row until the data is loaded */
    void *data;                  /* ALLEGRO_FONT or R7F_SHEET_FONT; tracked in this field */
    R7F_FONT_REQUEST *request;   /* a threaded load waiting for its update */
};

typedef struct R7F_SHEET_GLYPH
{
    ALLEGRO_BITMAP *bitmap; /* sub-bitmap of the sheet */
    int32_t x, y, width, height;
} R7F_SHEET_GLYPH;

typedef struct R7F_SHEET_FONT
{
    ALLEGRO_FONT *font;     /* the source, rendered at size x size_multiplier */
    ALLEGRO_BITMAP *sheet;
    R7F_SHEET_GLYPH glyph[R7F_SHEET_GLYPHS]; /* cell n holds code point n */
    float size_multiplier;
    float scale;            /* drawing scale of the cells */
    float outline;          /* in source pixels before the multiplier */
    struct R7F_FONT_BYTES *source_bytes; /* a TrueType source's file, read whole and shared by its fonts */
    bool bordered_glyphs;   /* a TrueType source: its glyph pictures have a clear one-pixel border */
    bool advances_known;    /* the source kerns no pair: text with cells is measured from advance[] */
    int32_t advance[R7F_SHEET_GLYPHS]; /* the source's advance of each code point */
} R7F_SHEET_FONT;

typedef struct R7F_TEXT_LINE_DATA
{
    const R7F_FONT *font;   /* not owned */
    char line[R7F_TEXT_MAX_LINES][R7F_TEXT_LINE_SIZE];
    int32_t lines;
    float tab;              /* indent of every line after the first */
} R7F_TEXT_LINE_DATA;

/* handles and font data */
/* a handle for a font file or "file.ini#Section", loaded on a worker when threaded; unreadable, it draws nothing */
R7F_FONT *r7f_load_font(const char *filename, int unused1, int size, int unused2, bool threaded);
/* a handle for a font no early picture shows: its data is made on the thread of its first
   drawing or measuring, or of an r7f_update_font before that */
R7F_FONT *r7f_load_font_when_used(const char *filename, int size);
/* takes over a threaded load's font data once it is done, or makes a when-used handle's data now; false when
   that load failed */
bool r7f_update_font(R7F_FONT *font);
/* frees the handle and its font data, first waiting for a load still running; null is ignored */
void r7f_destroy_font(R7F_FONT *font);
/* untracked font data for the file with the engine (-1: chosen by the name); null when unreadable */
void *r7f_load_font_data(const char *filename, int engine, int size, int flags);
/* untracked font data for the named file made by the engine; null when unreadable */
void *r7f_load_font_data_with_engine(const R7F_FONT_ENGINE *engine, const char *filename, int size, int flags);
/* untracked font data read from the open file by the engine; null when unreadable */
void *r7f_load_font_data_with_engine_f(const R7F_FONT_ENGINE *engine, const char *filename, ALLEGRO_FILE *file,
                                       int size, int flags);
/* always null: font data is read from named files only */
void *r7f_load_font_data_f(const char *filename, ALLEGRO_FILE *file, int engine, int size, int flags);
/* frees font data that the engine made */
void r7f_destroy_font_data(void *data, int engine);
/* writes the glyph sheet as an image and its layout as the .ini beside it; false when either fails */
bool r7f_save_font(const R7F_SHEET_FONT *font, const char *filename);
/* from now on a glyph sheet renders from the glyphs the last one rendered when both have one source and size */
void r7f_begin_font_batch(void);
/* ends the batch r7f_begin_font_batch began and frees the glyphs it kept */
void r7f_end_font_batch(void);
/* a glyph-sheet font rendered from the source font, outlined and at a size multiplier; null on failure */
R7F_SHEET_FONT *generate_font(const char *source, int size, float size_multiplier, float outline,
                              ALLEGRO_COLOR outline_color);
/* makes magenta pixels transparent and every other visible one but yellow white at the opacity of its red */
void convert_grey_to_alpha(ALLEGRO_BITMAP *image);
/* the text's width in a glyph-sheet font, measured on its source font */
float old_get_text_width(const R7F_SHEET_FONT *font, const char *text);
/* the line height of a glyph-sheet font, measured on its source font */
float old_get_font_line_height(const R7F_SHEET_FONT *font);

/* resource handlers: the option word is the font size */
/* resource handler that makes glyph-sheet font data in the slot, or destroys it */
bool r7f_font_r7f_resource_handler_proc(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                        uintptr_t data, int offset, bool destroy);
/* resource handler that makes library font data in the slot, or destroys it */
bool r7f_font_allegro_resource_handler_proc(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                            uintptr_t data, int offset, bool destroy);

/* measuring */
/* the width of the text in the font; 0 without text or font */
float r7f_get_text_width(const R7F_FONT *font, const char *text);
/* the font's line height; 0 while it is not loaded */
float r7f_get_font_line_height(const R7F_FONT *font);
/* the distance from one code point to the next; 0 while the font is not loaded */
int r7f_get_glyph_advance(const R7F_FONT *font, int codepoint1, int codepoint2);

/* drawing at depth z; outside text goes in as text, never as a format */
/* draws one code point at (x, y) at depth z */
void r7f_draw_glyph(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int codepoint);
/* draws a line of text at (x, y), depth z, aligned as the flags say */
void r7f_draw_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                   const char *text);
/* draws a line of text scaled at (x, y), depth z, aligned as the flags say */
void r7f_draw_scaled_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float scale,
                          int flags, const char *text);
/* draws a formatted line of text at (x, y), depth z, aligned as the flags say */
void r7f_draw_textf(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, int flags,
                    const char *format, ...) R7F_PRINTF_FORMAT(7, 8);
/* draws text wrapped at max_width (0: not wrapped), later lines indented by tab */
void r7f_draw_multiline_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float max_width,
                             float tab, int flags, const char *text);
/* draws formatted text wrapped at max_width (0: not wrapped), later lines indented by tab */
void r7f_draw_multiline_textf(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z, float max_width,
                              float tab, int flags, const char *format, ...) R7F_PRINTF_FORMAT(9, 10);
/* draws text wrapped at max_width (0: one scaled line), later lines indented by tab */
void r7f_draw_scaled_multiline_text(const R7F_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                    float scale, float max_width, float tab, int flags, const char *text);

/* word wrap */
/* wraps the text into lines no wider than max_width (later lines max_width - tab) in data */
void r7f_create_text_line_data(R7F_TEXT_LINE_DATA *data, const R7F_FONT *font, float max_width, float tab,
                               const char *text);
/* draws wrapped lines one line height apart from (x, y) at depth z */
void r7f_draw_text_lines(const R7F_TEXT_LINE_DATA *data, ALLEGRO_COLOR color, float x, float y, float z);

#endif
