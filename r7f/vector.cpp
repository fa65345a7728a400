/* vector: vector objects and fonts, their files, their drawing in projection and
   the measuring of vector text. Text bytes are read unsigned, so every value from 0
   to 255 selects its own slot. */
#include "r7f/vector_internal.h"

#include "r7f/file_internal.h"
#include "r7f/view.h"

#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Keeps line drawings as lists of segments, groups them into fonts with one slot per byte value,
// reads and writes both as binary files, and draws them through the view projection. Ownership
// runs downwards: a font owns its characters, a character its object and an object its segments,
// so destroying the top frees the rest. Loading uses the same add calls as building in memory and
// so obeys the same limits. Object and text drawing both end in _r7f_draw_vector_lines, which
// projects the segments one by one and hands the visible ones to Allegro.
static const char R7F_VECTOR_OBJECT_MAGIC[5] = {'R', '7', 'F', 'V', 0};
static const char R7F_VECTOR_FONT_MAGIC[6] = {'R', '7', 'F', 'V', 'F', 0};
// Both kinds of file open with this many bytes: the magic, zero padding, and the version in the
// last byte.
static constexpr int R7F_VECTOR_HEADER_SIZE = 16;
static constexpr int R7F_VECTOR_VERSION_BYTE = 15;
/* six coordinates and a thickness of at least their length byte, and four colour bytes */
static constexpr int64_t R7F_VECTOR_SEGMENT_MIN_BYTES = 7 + 4;

/* ---- objects ------------------------------------------------------------------ */

R7F_VECTOR_OBJECT *r7f_create_vector_object(void)
{
    // Zeroed memory means no segments, so the new object can be drawn, saved or added to at once.
    return static_cast<R7F_VECTOR_OBJECT *>(calloc(1, sizeof(R7F_VECTOR_OBJECT)));
}

void r7f_destroy_vector_object(R7F_VECTOR_OBJECT *object)
{
    if(!object)
        return;
    for(int i = 0; i < object->segments; i++)
        free(object->segment[i]);
    free(object);
}

// Appends a copy of the values, so the order of adding is the order of drawing and saving.
// Coordinates are not checked here, but an infinite or NaN value makes a later save fail.
bool r7f_add_vector_segment(R7F_VECTOR_OBJECT *object, float x1, float y1, float z1, float x2, float y2, float z2,
                            ALLEGRO_COLOR color, float thickness)
{
    // A full object is refused before anything is allocated, and it stays unchanged.
    if(!object || object->segments < 0 || object->segments >= R7F_VECTOR_MAX_SEGMENTS)
        return false;
    R7F_VECTOR_SEGMENT *segment = static_cast<R7F_VECTOR_SEGMENT *>(malloc(sizeof(R7F_VECTOR_SEGMENT)));
    if(!segment)
        return false;
    *segment = {x1, y1, z1, x2, y2, z2, color, thickness};
    object->segment[object->segments++] = segment;
    return true;
}

bool r7f_remove_vector_segment(R7F_VECTOR_OBJECT *object, int index)
{
    if(!object || index < 0 || index >= object->segments)
        return false;
    free(object->segment[index]);
    // Closes the gap and keeps the order: removing index 1 of 5 moves the 3 pointers behind it
    // down by one. Removing the last one moves nothing.
    memmove(&object->segment[index], &object->segment[index + 1],
            sizeof(object->segment[0]) * static_cast<size_t>(object->segments - index - 1));
    object->segments--;
    // After the move the old last entry still repeats its neighbour's pointer, or the freed one if
    // the last was removed, so it is cleared.
    object->segment[object->segments] = nullptr;
    return true;
}

/* ---- fonts -------------------------------------------------------------------- */

R7F_VECTOR_FONT *r7f_create_vector_font(void)
{
    return static_cast<R7F_VECTOR_FONT *>(calloc(1, sizeof(R7F_VECTOR_FONT)));
}

// Accepts an empty slot, which lets the callers pass font entries without testing them.
static void _r7f_destroy_vector_character(R7F_VECTOR_CHARACTER *character)
{
    if(!character)
        return;
    r7f_destroy_vector_object(character->object);
    free(character);
}

void r7f_destroy_vector_font(R7F_VECTOR_FONT *font)
{
    if(!font)
        return;
    for(R7F_VECTOR_CHARACTER *character : font->character)
        _r7f_destroy_vector_character(character);
    free(font);
}

static bool _r7f_vector_byte_ok(int byte)
{
    return byte >= 0 && byte < R7F_VECTOR_FONT_CHARACTERS;
}

// On success the font owns the object and will free it, so one object must not be put in two
// slots. On false the caller still owns it.
bool r7f_add_vector_character(R7F_VECTOR_FONT *font, int byte, R7F_VECTOR_OBJECT *object, float width)
{
    if(!font || !object || !_r7f_vector_byte_ok(byte))
        return false;
    // Allocated before the old character is destroyed, so that running out of memory leaves the
    // slot as it was.
    R7F_VECTOR_CHARACTER *character = static_cast<R7F_VECTOR_CHARACTER *>(malloc(sizeof(R7F_VECTOR_CHARACTER)));
    if(!character)
        return false;
    character->object = object;
    character->width = width;
    _r7f_destroy_vector_character(font->character[byte]);
    font->character[byte] = character;
    return true;
}

// Removing from an empty slot also counts as success; false is only for no font or a byte out of
// range.
bool r7f_remove_vector_character(R7F_VECTOR_FONT *font, int byte)
{
    if(!font || !_r7f_vector_byte_ok(byte))
        return false;
    _r7f_destroy_vector_character(font->character[byte]);
    font->character[byte] = nullptr;
    return true;
}

/* ---- files -------------------------------------------------------------------- */

/* a framework float that must be there and be finite */
static bool _r7f_read_vector_float(ALLEGRO_FILE *fp, float *value)
{
    *value = r7f_fread_float(fp);
    // Allegro reports end of file only after a read has gone past it, so a float that ends exactly
    // at the last byte is accepted.
    return !al_feof(fp) && !al_ferror(fp) && std::isfinite(*value);
}

static bool _r7f_write_vector_float(ALLEGRO_FILE *fp, float value)
{
    // Refuses what _r7f_read_vector_float would refuse, so a finished save holds no value that the
    // loader rejects as infinite or NaN.
    return std::isfinite(value) && r7f_fwrite_float(fp, value);
}

/* false for a short header, a wrong magic or a version other than 0 */
static bool _r7f_read_vector_header(ALLEGRO_FILE *fp, const char *magic, size_t magic_size)
{
    uint8_t header[R7F_VECTOR_HEADER_SIZE];
    if(!fp || !_r7f_fread_exact(fp, header, sizeof(header)))
        return false;
    // The readers pass a size that includes the magic's closing zero. Without it the object magic
    // R7FV would also match the first four bytes of a font file, R7FVF.
    return memcmp(header, magic, magic_size) == 0 && header[R7F_VECTOR_VERSION_BYTE] == 0;
}

static bool _r7f_write_vector_header(ALLEGRO_FILE *fp, const char *magic, size_t magic_size)
{
    // The zeroed buffer supplies the magic's closing zero, the padding and version 0, which is why
    // the writers can pass the magic without its last byte.
    uint8_t header[R7F_VECTOR_HEADER_SIZE] = {0};
    memcpy(header, magic, magic_size);
    return fp && al_fwrite(fp, header, sizeof(header)) == sizeof(header);
}

static int64_t _r7f_vector_bytes_left(ALLEGRO_FILE *fp)
{
    int64_t total = al_fsize(fp);
    // When the size is unknown the limit is lifted; a file that is too short then fails at the
    // segment reads instead.
    return total < 0 ? INT64_MAX : total - al_ftell(fp);
}

// The order in the file is six coordinates, four colour bytes, then the thickness, and it must
// stay the same as in _r7f_write_vector_segment.
static bool _r7f_read_vector_segment(ALLEGRO_FILE *fp, R7F_VECTOR_OBJECT *object)
{
    float point[6], thickness;
    uint8_t rgba[4];
    for(float &value : point)
        if(!_r7f_read_vector_float(fp, &value))
            return false;
    if(!_r7f_fread_exact(fp, rgba, sizeof(rgba)) || !_r7f_read_vector_float(fp, &thickness))
        return false;
    return r7f_add_vector_segment(object, point[0], point[1], point[2], point[3], point[4], point[5],
                                  al_map_rgba(rgba[0], rgba[1], rgba[2], rgba[3]), thickness);
}

static bool _r7f_read_vector_object_body(ALLEGRO_FILE *fp, R7F_VECTOR_OBJECT *object)
{
    int32_t count = 0;
    if(!_r7f_fread32(fp, &count))
        return false;
    // A count of zero or less leaves the object empty and is not an error.
    if(count <= 0)
        return true;
    // Stops a damaged count before any segment is allocated: 1000 segments need at least 11000
    // more bytes. The product is 64 bits wide, so a large count cannot overflow it.
    if(count > R7F_VECTOR_MAX_SEGMENTS || count * R7F_VECTOR_SEGMENT_MIN_BYTES > _r7f_vector_bytes_left(fp))
        return false;
    for(int i = 0; i < count; i++)
        if(!_r7f_read_vector_segment(fp, object))
            return false;
    return true;
}

// Reads from the current position and stops after the last segment, which lets the font loader
// call it for objects embedded in its own file.
R7F_VECTOR_OBJECT *r7f_load_vector_object_f(ALLEGRO_FILE *fp)
{
    if(!_r7f_read_vector_header(fp, R7F_VECTOR_OBJECT_MAGIC, sizeof(R7F_VECTOR_OBJECT_MAGIC)))
        return nullptr;
    R7F_VECTOR_OBJECT *object = r7f_create_vector_object();
    if(object && !_r7f_read_vector_object_body(fp, object))
    {
        // Also frees the segments read before the failure, so a damaged file never gives a partial
        // object.
        r7f_destroy_vector_object(object);
        return nullptr;
    }
    return object;
}

R7F_VECTOR_OBJECT *r7f_load_vector_object(const char *filename)
{
    ALLEGRO_FILE *fp = r7f_fopen(filename, "rb");
    if(!fp)
        return nullptr;
    R7F_VECTOR_OBJECT *object = r7f_load_vector_object_f(fp);
    al_fclose(fp);
    return object;
}

static bool _r7f_write_vector_segment(ALLEGRO_FILE *fp, const R7F_VECTOR_SEGMENT *segment)
{
    for(float value : {segment->x1, segment->y1, segment->z1, segment->x2, segment->y2, segment->z2})
        if(!_r7f_write_vector_float(fp, value))
            return false;
    uint8_t rgba[4];
    // The file keeps 8 bits per channel, so a colour with finer steps comes back rounded.
    al_unmap_rgba(segment->color, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    return al_fwrite(fp, rgba, sizeof(rgba)) == sizeof(rgba) && _r7f_write_vector_float(fp, segment->thickness);
}

bool r7f_save_vector_object_f(const R7F_VECTOR_OBJECT *object, ALLEGRO_FILE *fp)
{
    // A count above the maximum would be refused on loading, so it is not written.
    if(!object || object->segments < 0 || object->segments > R7F_VECTOR_MAX_SEGMENTS)
        return false;
    if(!_r7f_write_vector_header(fp, R7F_VECTOR_OBJECT_MAGIC, sizeof(R7F_VECTOR_OBJECT_MAGIC) - 1))
        return false;
    if(al_fwrite32le(fp, object->segments) != 4)
        return false;
    for(int i = 0; i < object->segments; i++)
        if(!_r7f_write_vector_segment(fp, object->segment[i]))
            return false;
    return true;
}

bool r7f_save_vector_object(const R7F_VECTOR_OBJECT *object, const char *filename)
{
    ALLEGRO_FILE *fp = r7f_fopen(filename, "wb");
    if(!fp)
        return false;
    bool ok = r7f_save_vector_object_f(object, fp);
    // The close comes first so that it happens even after a failed write. Its result counts
    // because buffered data may only reach the disk there.
    return al_fclose(fp) && ok;
}

/* the largest y of any end point, or 0 when all are lower or there are none */
static float _r7f_vector_font_top(const R7F_VECTOR_FONT *font)
{
    float top = 0.0f;
    // An object can be used without a test because r7f_add_vector_character refuses a character
    // that has none.
    for(const R7F_VECTOR_CHARACTER *character : font->character)
        for(int i = 0; character && i < character->object->segments; i++)
            top = std::fmax(top, std::fmax(character->object->segment[i]->y1, character->object->segment[i]->y2));
    return top;
}

// Each slot in byte order has a marker: 0 for an empty slot, anything else for an object with its
// own header followed by the character's width.
static bool _r7f_read_vector_font_body(ALLEGRO_FILE *fp, R7F_VECTOR_FONT *font)
{
    for(int byte = 0; byte < R7F_VECTOR_FONT_CHARACTERS; byte++)
    {
        int marker = al_fgetc(fp);
        if(marker == EOF)
            return false;
        if(marker == 0)
            continue;
        R7F_VECTOR_OBJECT *object = r7f_load_vector_object_f(fp);
        float width = 0.0f;
        // The steps run left to right, and the object passes to the font only when the last one
        // succeeds.
        if(!object || !_r7f_read_vector_float(fp, &width) || !r7f_add_vector_character(font, byte, object, width))
        {
            // The font has not taken the object on any of these failures, so it is freed here; it
            // may be none. The characters already added are freed with the font by the caller.
            r7f_destroy_vector_object(object);
            return false;
        }
    }
    // The height is not stored in the file, so it is worked out once all characters are in.
    font->height = _r7f_vector_font_top(font);
    return true;
}

R7F_VECTOR_FONT *r7f_load_vector_font_f(ALLEGRO_FILE *fp)
{
    if(!_r7f_read_vector_header(fp, R7F_VECTOR_FONT_MAGIC, sizeof(R7F_VECTOR_FONT_MAGIC)))
        return nullptr;
    R7F_VECTOR_FONT *font = r7f_create_vector_font();
    if(font && !_r7f_read_vector_font_body(fp, font))
    {
        r7f_destroy_vector_font(font);
        return nullptr;
    }
    return font;
}

R7F_VECTOR_FONT *r7f_load_vector_font(const char *filename)
{
    ALLEGRO_FILE *fp = r7f_fopen(filename, "rb");
    if(!fp)
        return nullptr;
    R7F_VECTOR_FONT *font = r7f_load_vector_font_f(fp);
    al_fclose(fp);
    return font;
}

bool r7f_save_vector_font_f(const R7F_VECTOR_FONT *font, ALLEGRO_FILE *fp)
{
    if(!font || !_r7f_write_vector_header(fp, R7F_VECTOR_FONT_MAGIC, sizeof(R7F_VECTOR_FONT_MAGIC) - 1))
        return false;
    for(const R7F_VECTOR_CHARACTER *character : font->character)
    {
        if(al_fputc(fp, character ? 1 : 0) == EOF)
            return false;
        // Object first, then width, as the loader expects them. A width that is not finite fails
        // the save.
        if(character && (!r7f_save_vector_object_f(character->object, fp) ||
                         !_r7f_write_vector_float(fp, character->width)))
            return false;
    }
    return true;
}

bool r7f_save_vector_font(const R7F_VECTOR_FONT *font, const char *filename)
{
    ALLEGRO_FILE *fp = r7f_fopen(filename, "wb");
    if(!fp)
        return false;
    bool ok = r7f_save_vector_font_f(font, fp);
    return al_fclose(fp) && ok;
}

/* ---- drawing ------------------------------------------------------------------ */

/* one point of an object placed at (x, y, z) and scaled, seen through the projection */
static bool _r7f_vector_project(float x, float y, float z, float *px, float *py)
{
    *px = r7f_project_x(x, z);
    *py = r7f_project_y(y, z);
    // Has to be tested before the half pixel is added, since the comparison is with the exact
    // marker value.
    if(*px == R7F_PROJECT_BEHIND_EYE || *py == R7F_PROJECT_BEHIND_EYE)
        return false;
    *px += 0.5f;
    *py += 0.5f;
    return true;
}

// Scales the segment about the object's origin and then places it: x 100, sx 2 and x1 5 give 110
// before projection. If either end is behind the eye the whole segment is dropped, not clipped,
// and the line's contents are then not to be used.
bool _r7f_vector_segment_line(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float sx, float sy,
                              float sz, R7F_VECTOR_LINE *line)
{
    return _r7f_vector_project(x + sx * segment->x1, y + sy * segment->y1, z + sz * segment->z1, &line->x1,
                               &line->y1) &&
           _r7f_vector_project(x + sx * segment->x2, y + sy * segment->y2, z + sz * segment->z2, &line->x2,
                               &line->y2);
}

// Joins the segment's first end point to the same point pushed back by depth, which sz does not
// scale: z 10, sz 2, z1 3 and depth 4 give a line from 16 to 20. The second end gets no line of
// its own; in a closed outline it is the next segment's first.
bool _r7f_vector_extrusion_line(const R7F_VECTOR_SEGMENT *segment, float x, float y, float z, float sx, float sy,
                                float sz, float depth, R7F_VECTOR_LINE *line)
{
    float px = x + sx * segment->x1, py = y + sy * segment->y1, d = z + sz * segment->z1;
    return _r7f_vector_project(px, py, d, &line->x1, &line->y1) &&
           _r7f_vector_project(px, py, d + depth, &line->x2, &line->y2);
}

/* draws every segment; tint is none for the segments' own colours */
static void _r7f_draw_vector_lines(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx, float sy,
                                   float sz, const float *depth, float thickness_scale, const ALLEGRO_COLOR *tint)
{
    if(!object)
        return;
    for(int i = 0; i < object->segments; i++)
    {
        const R7F_VECTOR_SEGMENT *segment = object->segment[i];
        R7F_VECTOR_LINE line;
        // A depth switches from the segments themselves to their connecting lines. An extrusion
        // call therefore draws no outline; the front and back faces need draw calls of their own.
        bool visible = depth ? _r7f_vector_extrusion_line(segment, x, y, z, sx, sy, sz, *depth, &line)
                             : _r7f_vector_segment_line(segment, x, y, z, sx, sy, sz, &line);
        // Thickness comes from the segment and the scale alone, so distance does not thin the
        // lines.
        if(visible)
            al_draw_line(line.x1, line.y1, line.x2, line.y2, tint ? *tint : segment->color,
                         thickness_scale * segment->thickness);
    }
}

void r7f_draw_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx, float sy,
                                    float sz, float thickness_scale)
{
    _r7f_draw_vector_lines(object, x, y, z, sx, sy, sz, nullptr, thickness_scale, nullptr);
}

void r7f_draw_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float thickness_scale)
{
    _r7f_draw_vector_lines(object, x, y, z, 1.0f, 1.0f, 1.0f, nullptr, thickness_scale, nullptr);
}

void r7f_draw_tinted_morphed_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                           float sy, float sz, float thickness_scale, ALLEGRO_COLOR color)
{
    // The tint replaces the segments' colours and is not multiplied with them.
    _r7f_draw_vector_lines(object, x, y, z, sx, sy, sz, nullptr, thickness_scale, &color);
}

void r7f_draw_tinted_vector_object(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                   float thickness_scale, ALLEGRO_COLOR color)
{
    _r7f_draw_vector_lines(object, x, y, z, 1.0f, 1.0f, 1.0f, nullptr, thickness_scale, &color);
}

void r7f_draw_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y, float z, float sx,
                                              float sy, float sz, float depth, float thickness_scale)
{
    _r7f_draw_vector_lines(object, x, y, z, sx, sy, sz, &depth, thickness_scale, nullptr);
}

void r7f_draw_tinted_morphed_vector_object_extrusion(const R7F_VECTOR_OBJECT *object, float x, float y, float z,
                                                     float sx, float sy, float sz, float depth,
                                                     float thickness_scale, ALLEGRO_COLOR color)
{
    _r7f_draw_vector_lines(object, x, y, z, sx, sy, sz, &depth, thickness_scale, &color);
}

/* ---- text ----------------------------------------------------------------------- */

static const R7F_VECTOR_CHARACTER *_r7f_vector_character(const R7F_VECTOR_FONT *font, char byte)
{
    return font->character[static_cast<unsigned char>(byte)];
}

float r7f_get_vector_text_width(const R7F_VECTOR_FONT *font, const char *text)
{
    return r7f_get_morphed_vector_text_width(font, 1.0f, text);
}

// Adds up the advance widths, so widths 8 and 6 at scale 2 give 28. Bytes without a character add
// nothing, just as they take no space when drawn, so the result matches the drawn advance when
// scale equals sx. No font or no text gives 0.
float r7f_get_morphed_vector_text_width(const R7F_VECTOR_FONT *font, float scale, const char *text)
{
    float width = 0.0f;
    for(const char *at = text; font && at && *at; at++)
        if(const R7F_VECTOR_CHARACTER *character = _r7f_vector_character(font, *at))
            width += character->width * scale;
    return width;
}

float r7f_get_vector_text_height(const R7F_VECTOR_FONT *font)
{
    return font ? font->height : 0.0f;
}

float r7f_get_morphed_vector_text_height(const R7F_VECTOR_FONT *font, float scale)
{
    // Scaled by the same kind of factor as sy in the drawing calls, so passing sy gives the height
    // of the morphed text.
    return font ? font->height * scale : 0.0f;
}

/* draws each character tinted, advancing by its width times sx */
static void _r7f_draw_vector_characters(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                        float sx, float sy, float sz, const float *depth, float thickness_scale,
                                        const char *text)
{
    for(const char *at = text; font && at && *at; at++)
    {
        const R7F_VECTOR_CHARACTER *character = _r7f_vector_character(font, *at);
        if(!character)
            continue;
        _r7f_draw_vector_lines(character->object, x, y, z, sx, sy, sz, depth, thickness_scale, &color);
        // The advance happens before projection, so characters farther away also move closer
        // together on the screen. The position is a local copy, and the caller measures the text
        // to continue after it.
        x += character->width * sx;
    }
}

void r7f_draw_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                          float thickness_scale, const char *text)
{
    // Text is always drawn in the given colour; the colours stored in the characters' segments are
    // not used.
    _r7f_draw_vector_characters(font, color, x, y, z, 1.0f, 1.0f, 1.0f, nullptr, thickness_scale, text);
}

void r7f_draw_morphed_vector_text(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y, float z,
                                  float sx, float sy, float sz, float thickness_scale, const char *text)
{
    _r7f_draw_vector_characters(font, color, x, y, z, sx, sy, sz, nullptr, thickness_scale, text);
}

void r7f_draw_morphed_vector_text_extrusion(const R7F_VECTOR_FONT *font, ALLEGRO_COLOR color, float x, float y,
                                            float z, float sx, float sy, float sz, float depth,
                                            float thickness_scale, const char *text)
{
    // Gives only the depth lines of the characters, to be combined with
    // r7f_draw_morphed_vector_text for their faces.
    _r7f_draw_vector_characters(font, color, x, y, z, sx, sy, sz, &depth, thickness_scale, text);
}
