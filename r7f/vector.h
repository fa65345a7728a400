/* vector: line-art objects made of coloured 3-D segments, drawn through the view's
   depth projection, and vector fonts that map each byte value to such an object and
   an advance width. Both are kept in binary files ("R7FV" objects, "R7FVF" fonts).
   Files are outside input: a short read, a wrong header or version byte, a count
   beyond the capacity or the bytes left and a non-finite number fail the load and
   free what was made. */
#ifndef R7F_VECTOR_H
#define R7F_VECTOR_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_VECTOR_MAX_SEGMENTS   256
#define R7F_VECTOR_FONT_CHARACTERS 256

typedef struct R7F_VECTOR_SEGMENT
{
    float x1, y1, z1;
    float x2, y2, z2;
    ALLEGRO_COLOR color;
    float thickness;
} R7F_VECTOR_SEGMENT;

typedef struct R7F_VECTOR_OBJECT
{
    R7F_VECTOR_SEGMENT *segment[R7F_VECTOR_MAX_SEGMENTS]; /* each owned */
    int32_t segments;
} R7F_VECTOR_OBJECT;

typedef struct R7F_VECTOR_CHARACTER
{
    R7F_VECTOR_OBJECT *object; /* owned */
    float width;               /* the advance */
} R7F_VECTOR_CHARACTER;

typedef struct R7F_VECTOR_FONT
{
    R7F_VECTOR_CHARACTER *character[R7F_VECTOR_FONT_CHARACTERS]; /* by byte value; owned or none */
    float height; /* 0 for a built font; the tallest end point for a loaded one */
} R7F_VECTOR_FONT;

/* ---- objects ------------------------------------------------------------------ */

/* An empty object, or none when memory runs out. */
R7F_VECTOR_OBJECT *r7f_create_vector_object(void);
/* Frees every segment and the object (none does nothing). */
void r7f_destroy_vector_object(R7F_VECTOR_OBJECT *object);
/* Appends a segment; false when the object is full or memory runs out. */
bool r7f_add_vector_segment(R7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2, float z2,
                            ALLEGRO_COLOR color, float thickness);
/* Frees segment index and moves the later ones down; false for an index not in use. */
bool r7f_remove_vector_segment(R7F_VECTOR_OBJECT *object, int index);

/* ---- fonts -------------------------------------------------------------------- */

/* A font with no characters and height 0, or none. */
R7F_VECTOR_FONT *r7f_create_vector_font(void);
/* Frees every character with its object, and the font (none does nothing). */
void r7f_destroy_vector_font(R7F_VECTOR_FONT *font);
/* Stores a character for a byte value (0..255), taking over the object and freeing
   the character it replaces; false (the object stays the caller's) for a byte out
   of range, no object or no memory. */
bool r7f_add_vector_character(R7F_VECTOR_FONT *font, int byte, R7F_VECTOR_OBJECT *object, float width);
/* Frees the character of a byte value and empties its slot; false out of range. */
bool r7f_remove_vector_character(R7F_VECTOR_FONT *font, int byte);

/* ---- files -------------------------------------------------------------------- */

/* Reads an "R7FV" object from an open file; none when it is damaged. */
R7F_VECTOR_OBJECT *r7f_load_vector_object_f(ALLEGRO_FILE *fp);
/* Reads an "R7FV" object file; none when it is missing or damaged. */
R7F_VECTOR_OBJECT *r7f_load_vector_object(const char *filename);
/* Writes an object to an open file; false when a write fails or a value is not finite. */
bool r7f_save_vector_object_f(const R7F_VECTOR_OBJECT *object, ALLEGRO_FILE *fp);
/* Writes an object file; false when it cannot be written. */
bool r7f_save_vector_object(const R7F_VECTOR_OBJECT *object, const char *filename);
/* Reads an "R7FVF" font from an open file; none when it is damaged. */
R7F_VECTOR_FONT *r7f_load_vector_font_f(ALLEGRO_FILE *fp);
/* Reads an "R7FVF" font file; none when it is missing or damaged. */
R7F_VECTOR_FONT *r7f_load_vector_font(const char *filename);
/* Writes a font to an open file; false when a write fails or a value is not finite. */
bool r7f_save_vector_font_f(const R7F_VECTOR_FONT *font, ALLEGRO_FILE *fp);
/* Writes a font file; false when it cannot be written. */
bool r7f_save_vector_font(const R7F_VECTOR_FONT *font, const char *filename);

/* ---- drawing ------------------------------------------------------------------ */

/* Draws the object at (x, y, z) scaled per axis; line thickness times thickness_scale.
   Segments with an end at or behind the eye are skipped. */
void r7f_draw_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx, float sy,
                                    float sz, float thickness_scale);
/* Draws the object at (x, y, z) unscaled. */
void r7f_draw_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness_scale);
/* Draws the object scaled per axis with every segment in one colour. */
void r7f_draw_tinted_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                           float sy, float sz, float thickness_scale, ALLEGRO_COLOR color);
/* Draws the object unscaled with every segment in one colour. */
void r7f_draw_tinted_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                   float thickness_scale, ALLEGRO_COLOR color);
/* Draws, for each segment's first end, the line from its depth to depth more; with the
   object drawn at z and at z + depth this makes a wire-frame solid. */
void r7f_draw_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                              float sy, float sz, float depth, float thickness_scale);
/* The extrusion lines in one colour. */
void r7f_draw_tinted_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                                     float sx, float sy, float sz, float depth,
                                                     float thickness_scale, ALLEGRO_COLOR color);

/* ---- text ----------------------------------------------------------------------- */

/* Sum of the advances of the text's bytes that have a character. */
float r7f_get_vector_text_width(const R7F_VECTOR_FONT *font, const char *text);
/* The width times scale. */
float r7f_get_morphed_vector_text_width(const R7F_VECTOR_FONT *font, float scale, const char *text);
/* The font's height. */
float r7f_get_vector_text_height(const R7F_VECTOR_FONT *font);
/* The font's height times scale. */
float r7f_get_morphed_vector_text_height(const R7F_VECTOR_FONT *font, float scale);
/* Draws the text from (x, y, z) in one colour; bytes without a character are skipped. */
void r7f_draw_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness_scale, const char *text);
/* Draws the text scaled per axis; each advance is scaled by sx. */
void r7f_draw_morphed_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float sx, float sy, float sz, float thickness_scale, const char *text);
/* Draws the extrusion lines of the text scaled per axis. */
void r7f_draw_morphed_vector_text_extrusion(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y,
                                            float z, float sx, float sy, float sz, float depth,
                                            float thickness_scale, const char *text);

#endif
