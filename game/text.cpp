/* text: shadowed text, word wrapping by whole characters, the text box and the
   name entry. Positions in typed text count whole UTF-8 characters; a byte that
   is no character counts as one. */
#include "game/text.h"
#include "game/instance.h"
#include "game/menu_dialog.h"
#include "modules/nine_patch.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/keyboard.h"
#include "r7f/utf8.h"

#include <cstdlib>
#include <cstring>

#define QB_TEXT_MARGIN      4.0f
#define QB_TEXT_BLINK_TICKS 15
#define QB_CURSOR_SIZE      2

/* ---- UTF-8 helpers -------------------------------------------------------- */

/* Bytes of the character at text, or 1 for a refused byte; never past left. */
static size_t _qb_utf8_size(const char *text, size_t left)
{
    size_t position = 0;
    r7f_utf8_next(text, left, &position);
    return position;
}

size_t qb_text_prefix_size(const char *text, size_t size, size_t limit)
{
    return text ? r7f_utf8_prefix(text, size, limit) : 0;
}

/* ---- drawing -------------------------------------------------------------- */

void qb_draw_text(R7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR, ALLEGRO_COLOR shadow_color, float x, float y,
                  float depth_offset, float, int flags, const char *text)
{
    if(!text)
        return;
    int align = (flags & QB_TEXT_FLAG_CENTRE) ? R7F_FONT_ALIGN_CENTER : 0;
    if(flags & QB_TEXT_FLAG_SHADOW)
        r7f_draw_text(font, shadow_color, x, y, 0.0f, align, text);
    r7f_draw_text(font, color, x, y, -depth_offset, align, text);
}

static void _qb_add_line(QB_TEXT_LINES *lines, const char *text, size_t size)
{
    if(lines->count >= QB_TEXT_MAX_LINES)
        return;
    memcpy(lines->line[lines->count], text, size);
    lines->line[lines->count][size] = 0;
    lines->count++;
}

/* Appends the character to the line buffer when the line still fits with it. A
   line always takes its first character, so a word wider than the line breaks
   between characters. */
static bool _qb_line_takes(char *buffer, size_t used, const char *character, size_t size,
                           QB_TEXT_MEASURE_PROC measure, void *data, float limit)
{
    if(used + size >= QB_TEXT_LINE_SIZE)
        return false;
    memcpy(buffer + used, character, size);
    buffer[used + size] = 0;
    if(used == 0 && character[0] != ' ')
        return true;
    return !measure || measure(buffer, data) <= limit;
}

/* Whole characters are added while the line fits; a line that grows too wide is
   cut at its last space and the word that did not fit starts the next line. Lines
   past the capacity are dropped. */
void qb_wrap_text_lines(QB_TEXT_LINES *lines, const char *text, QB_TEXT_MEASURE_PROC measure, void *data,
                        float width)
{
    if(!lines)
        return;
    memset(lines, 0, sizeof(*lines));
    const char *source = text ? text : "";
    size_t length = strlen(source), position = 0, used = 0;
    float limit = width - 8.0f;
    char buffer[QB_TEXT_LINE_SIZE];
    int last_space = -1;
    while(position < length && lines->count < QB_TEXT_MAX_LINES)
    {
        char byte = source[position];
        if(byte == '\n')
        {
            if(used + 1 < QB_TEXT_LINE_SIZE)
                buffer[used++] = byte;
            _qb_add_line(lines, buffer, used);
            used = 0;
            last_space = -1;
            position++;
            continue;
        }
        size_t size = _qb_utf8_size(source + position, length - position);
        if(_qb_line_takes(buffer, used, source + position, size, measure, data, limit))
        {
            if(byte == ' ')
                last_space = static_cast<int>(used);
            used += size;
            position += size;
            continue;
        }
        if(byte == ' ')
        {
            _qb_add_line(lines, buffer, used);
            position++;
        }
        else if(last_space >= 0)
        {
            position -= used - static_cast<size_t>(last_space) - 1;
            _qb_add_line(lines, buffer, static_cast<size_t>(last_space));
        }
        else
            _qb_add_line(lines, buffer, used);
        used = 0;
        last_space = -1;
    }
    _qb_add_line(lines, buffer, used);
}

static float _qb_measure_font(const char *text, void *data)
{
    return r7f_get_text_width(static_cast<R7F_FONT *>(data), text);
}

void qb_get_text_lines(QB_TEXT_LINES *lines, const char *text, R7F_FONT *font, float width)
{
    qb_wrap_text_lines(lines, text, _qb_measure_font, font, width);
}

void qb_draw_text_box(NINE_PATCH_BITMAP *box, R7F_FONT *font, ALLEGRO_COLOR, ALLEGRO_COLOR text_color, float x,
                      float y, float width, int flags, int tick, const char *text)
{
    QB_TEXT_LINES lines;
    qb_get_text_lines(&lines, text, font, width);
    float lh = r7f_get_font_line_height(font);
    int n = lines.count;
    int h = static_cast<int>(lh * static_cast<float>(n) + 8.0f);
    float left = (flags & QB_TEXT_BOX_CENTRE_X) ? x - width * 0.5f : x;
    float top = (flags & QB_TEXT_BOX_CENTRE_Y) ? y - static_cast<float>(h / 2) : y;
    draw_nine_patch_bitmap(box, r7f_color_white, static_cast<int>(left - 1.0f), static_cast<int>(top - 1.0f),
                           static_cast<int>(width + 1.0f), h + 1);
    for(int i = 0; i < n; i++)
        r7f_draw_text(font, text_color, left + QB_TEXT_MARGIN, top + QB_TEXT_MARGIN + lh * static_cast<float>(i),
                      0.0f, 0, lines.line[i]);
    if(n > 0 && (tick / QB_TEXT_BLINK_TICKS) % 2 == 0)
        r7f_draw_text(font, text_color, left + width - QB_TEXT_MARGIN - r7f_get_text_width(font, "_"),
                      top + QB_TEXT_MARGIN + lh * static_cast<float>(n - 1), 0.0f, 0, "_");
}

/* ---- name entry ----------------------------------------------------------- */

/* Bytes of typed text: everything before the cursor escape. */
static size_t _qb_typed_size(const QB_TEXT_ENTRY *entry)
{
    size_t size = al_ustr_size(entry->edit_string);
    return size >= QB_CURSOR_SIZE ? size - QB_CURSOR_SIZE : 0;
}

static void _qb_refresh_entry_text(QB_TEXT_ENTRY *entry)
{
    size_t size = r7f_utf8_prefix(al_cstr(entry->edit_string), al_ustr_size(entry->edit_string),
                                  QB_TEXT_ENTRY_SIZE - 1);
    memcpy(entry->text, al_cstr(entry->edit_string), size);
    entry->text[size] = 0;
}

QB_TEXT_ENTRY *qb_create_text_entry_data(void)
{
    QB_TEXT_ENTRY *entry = static_cast<QB_TEXT_ENTRY *>(calloc(1, sizeof(QB_TEXT_ENTRY)));
    if(!entry)
        return nullptr;
    entry->edit_string = al_ustr_new(QB_TEXT_ENTRY_CURSOR);
    if(!entry->edit_string)
    {
        free(entry);
        return nullptr;
    }
    return entry;
}

void qb_destroy_text_entry_data(QB_TEXT_ENTRY *entry)
{
    if(!entry)
        return;
    al_ustr_free(entry->edit_string);
    free(entry);
}

/* The initial text is cut at a character boundary so that it and the cursor fit
   the text field. */
void qb_begin_text_entry(QB_TEXT_ENTRY *entry, const char *initial)
{
    if(!entry || entry->active)
        return;
    const char *name = initial ? initial : "";
    size_t size = r7f_utf8_prefix(name, strlen(name), QB_TEXT_ENTRY_SIZE - 1 - QB_CURSOR_SIZE);
    r7f_clear_chars();
    ALLEGRO_USTR_INFO info;
    al_ustr_assign(entry->edit_string, al_ref_buffer(&info, name, size));
    entry->length = static_cast<int32_t>(r7f_utf8_count(name, size));
    al_ustr_append_cstr(entry->edit_string, QB_TEXT_ENTRY_CURSOR);
    _qb_refresh_entry_text(entry);
    entry->active = 1;
}

void qb_end_text_entry(QB_TEXT_ENTRY *entry)
{
    if(!entry || !entry->active)
        return;
    entry->text[_qb_typed_size(entry)] = 0;
    entry->active = 0;
}

/* Control characters (C0, DEL and C1) and UTF-16 surrogates are not text. */
static bool _qb_typeable(int c)
{
    if(c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    return !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

static void _qb_delete_last_character(QB_TEXT_ENTRY *entry)
{
    size_t end = _qb_typed_size(entry);
    size_t start = r7f_utf8_last(al_cstr(entry->edit_string), end);
    al_ustr_remove_range(entry->edit_string, static_cast<int>(start), static_cast<int>(end));
    entry->length--;
}

static void _qb_insert_character(QB_TEXT_ENTRY *entry, int c)
{
    if(entry->length >= QB_TEXT_ENTRY_MAX_LENGTH)
        return;
    if(al_ustr_size(entry->edit_string) + al_utf8_width(c) >= QB_TEXT_ENTRY_SIZE)
        return;
    al_ustr_insert_chr(entry->edit_string, static_cast<int>(_qb_typed_size(entry)), c);
    entry->length++;
}

/* One typed character per call, oldest first: Backspace and Delete remove the last
   character, Enter ends the entry and confirms the name, other control characters
   are ignored. */
void qb_enter_text(QB_TEXT_ENTRY *entry, QB_INSTANCE *instance)
{
    if(!entry || !entry->active)
        return;
    int c = r7f_get_char(0);
    if(c == '\r')
    {
        qb_end_text_entry(entry);
        qb_menu_proc_play_new_ok(instance, 0, nullptr);
        return;
    }
    if(c == '\b' || c == 127)
    {
        if(entry->length <= 0)
            return;
        _qb_delete_last_character(entry);
    }
    else if(_qb_typeable(c))
        _qb_insert_character(entry, c);
    else
        return;
    _qb_refresh_entry_text(entry);
}

bool qb_is_string_empty(const QB_TEXT_ENTRY *entry)
{
    if(!entry)
        return true;
    size_t size = _qb_typed_size(entry);
    const char *typed = al_cstr(entry->edit_string);
    for(size_t i = 0; i < size; i++)
        if(typed[i] != ' ')
            return false;
    return true;
}

bool qb_take_text_entry_name(const QB_TEXT_ENTRY *entry, char *name, int size)
{
    if(!entry || !name || size <= 0 || qb_is_string_empty(entry))
        return false;
    const char *typed = al_cstr(entry->edit_string);
    size_t bytes = r7f_utf8_prefix(typed, _qb_typed_size(entry), static_cast<size_t>(size) - 1);
    memcpy(name, typed, bytes);
    name[bytes] = 0;
    return true;
}
