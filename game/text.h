/* text: the game's text drawing outside the letter-tile menus (a text with a depth
   shadow, word wrapping into a block of lines, a wrapped text in a nine-patch box
   with a blinking prompt) and the one-line entry in which a profile name is typed.
   Text is always drawn as given, never used as a format. */
#ifndef QB_TEXT_H
#define QB_TEXT_H

#include <allegro5/allegro.h>
#include <cstddef>
#include <cstdint>

#define QB_TEXT_FLAG_CENTRE 1
#define QB_TEXT_FLAG_SHADOW 2

#define QB_TEXT_BOX_CENTRE_X 1
#define QB_TEXT_BOX_CENTRE_Y 2

#define QB_TEXT_MAX_LINES 20
#define QB_TEXT_LINE_SIZE 256

#define QB_TEXT_ENTRY_SIZE       256
#define QB_TEXT_ENTRY_MAX_LENGTH 18
#define QB_TEXT_ENTRY_CURSOR     "\\_"

struct R7F_FONT;
struct NINE_PATCH_BITMAP;
struct QB_INSTANCE;

typedef struct QB_TEXT_LINES
{
    char line[QB_TEXT_MAX_LINES][QB_TEXT_LINE_SIZE];
    int32_t count;
} QB_TEXT_LINES;

typedef struct QB_TEXT_ENTRY
{
    ALLEGRO_USTR *edit_string;  /* the typed text followed by the cursor escape */
    char text[QB_TEXT_ENTRY_SIZE]; /* copy of the edit string; the name once ended */
    int32_t length;             /* typed characters, where the next one goes */
    int32_t active;
} QB_TEXT_ENTRY;

/* Width of a text in units; wrapping measures through it. */
typedef float (*QB_TEXT_MEASURE_PROC)(const char *text, void *data);

/* Bytes of the longest prefix of text (size bytes) of at most limit bytes that
   does not split a UTF-8 character. */
size_t qb_text_prefix_size(const char *text, size_t size, size_t limit);

void qb_draw_text(R7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR outline_color, ALLEGRO_COLOR shadow_color,
                  float x, float y, float depth_offset, float second_offset, int flags, const char *text);
void qb_get_text_lines(QB_TEXT_LINES *lines, const char *text, R7F_FONT *font, float width);
/* the wrapping of qb_get_text_lines with any measure */
void qb_wrap_text_lines(QB_TEXT_LINES *lines, const char *text, QB_TEXT_MEASURE_PROC measure, void *data,
                        float width);
void qb_draw_text_box(NINE_PATCH_BITMAP *box, R7F_FONT *font, ALLEGRO_COLOR first_color, ALLEGRO_COLOR text_color,
                      float x, float y, float width, int flags, int tick, const char *text);

QB_TEXT_ENTRY *qb_create_text_entry_data(void);
void qb_destroy_text_entry_data(QB_TEXT_ENTRY *entry);
void qb_begin_text_entry(QB_TEXT_ENTRY *entry, const char *initial);
void qb_end_text_entry(QB_TEXT_ENTRY *entry);
void qb_enter_text(QB_TEXT_ENTRY *entry, QB_INSTANCE *instance);
/* true when no character was typed or all typed characters are spaces */
bool qb_is_string_empty(const QB_TEXT_ENTRY *entry);
/* Copies the typed name into name (size bytes, cut at a character boundary) unless
   it is empty or blank; false leaves name as it was. */
bool qb_take_text_entry_name(const QB_TEXT_ENTRY *entry, char *name, int size);

#endif
