/* bitmap: image handles with target size, scale and padding; loading, PNG blobs,
   resizing and projected drawing. */
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/atlas.h"
#include "r7f/config.h"
#include "r7f/core.h"
#include "r7f/file.h"
#include "r7f/log.h"
#include "r7f/path.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_opengl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

/* What a load needs once the record's own fields are set. */
struct R7F_BITMAP_REQUEST
{
    char path[R7F_PATH_SIZE];
    int flags;
    ALLEGRO_BITMAP **slot;
    ALLEGRO_BITMAP *image; /* what a worker loaded */
    bool width_given, height_given;
    R7F_BITMAP_COVER cover; /* of the worker's image, measured there while the main thread goes on */
};

ALLEGRO_BITMAP *_r7f_bitmap_placeholder = nullptr;


static const int _r7f_state_draw = ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER | ALLEGRO_STATE_TRANSFORM;

/* ---- helpers ------------------------------------------------------------ */

static void **_r7f_slot(ALLEGRO_BITMAP **bitmap)
{
    return reinterpret_cast<void **>(bitmap);
}

/* Destroys the image in a variable through the resource manager when it tracks
   that variable, else directly; the shared placeholder is never destroyed. */
static void _r7f_release_image(ALLEGRO_BITMAP **variable)
{
    ALLEGRO_BITMAP *image = *variable;
    /* An emptied slot (a failed reload) still has its entry to remove. */
    if(!r7f_destroy_resource(_r7f_slot(variable)) && image && image != _r7f_bitmap_placeholder)
        al_destroy_bitmap(image);
    *variable = nullptr;
}

static void _r7f_target_for_copy(ALLEGRO_BITMAP *target)
{
    ALLEGRO_TRANSFORM identity;
    al_set_target_bitmap(target);
    al_identity_transform(&identity);
    al_use_transform(&identity);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
}

/* The runtime's atof, read in the "C" locale whatever the process locale is. */
float _r7f_atof(const char *text)
{
    float value = 0.0f;
    while(*text == ' ' || *text == '\t')
        text++;
    if(*text == '+')
        text++;
    std::from_chars(text, text + strlen(text), value);
    return value;
}

static bool _r7f_unsafe_component(const char *name)
{
    if(name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
        return true;
    const char *part = name;
    while(*part)
    {
        size_t length = strcspn(part, "/\\");
        if(length == 2 && part[0] == '.' && part[1] == '.')
            return true;
        part += length;
        if(*part)
            part++;
    }
    return false;
}

/* A file named inside a description is relative to the description's directory,
   or to the directory holding "data" when it begins with "data/"; absolute names
   and names that climb out with ".." are refused. */
bool _r7f_resolve_description_path(const char *description, const char *name, char *out, int size)
{
    if(!description || !name || !name[0] || !out || size <= 0 || _r7f_unsafe_component(name))
        return false;
    std::string purpose = std::string("a file named in ") + description;
    if(strncmp(name, "data/", 5) == 0)
        return r7f_format_path(out, static_cast<size_t>(size), purpose.c_str(), "%s", name);
    const char *slash = strrchr(description, '/');
    const char *backslash = strrchr(description, '\\');
    const char *end = std::max(slash, backslash);
    int directory = end ? static_cast<int>(end - description + 1) : 0;
    return r7f_format_path(out, static_cast<size_t>(size), purpose.c_str(), "%.*s%s", directory, description, name);
}

/* ---- padding and plain image files ---------------------------------------- */

/* The transparent pixels the flags add on each side. */
struct R7F_PADDING
{
    int left, right, top, bottom;
};

static R7F_PADDING _r7f_padding(int flags)
{
    return {(flags & R7F_BITMAP_PAD_LEFT) ? 1 : 0, (flags & R7F_BITMAP_PAD_RIGHT) ? 1 : 0,
            (flags & R7F_BITMAP_PAD_TOP) ? 1 : 0, (flags & R7F_BITMAP_PAD_BOTTOM) ? 1 : 0};
}

bool _r7f_pad_bitmap(ALLEGRO_BITMAP **image, int flags)
{
    if(!image || !*image)
        return false;
    if(!(flags & R7F_BITMAP_PAD_ALL))
        return true;
    R7F_PADDING pad = _r7f_padding(flags);
    ALLEGRO_BITMAP *padded = al_create_bitmap(al_get_bitmap_width(*image) + pad.left + pad.right,
                                              al_get_bitmap_height(*image) + pad.top + pad.bottom);
    if(!padded)
        return false;
    ALLEGRO_STATE state;
    al_store_state(&state, _r7f_state_draw);
    _r7f_target_for_copy(padded);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    al_draw_bitmap(*image, pad.left, pad.top, 0);
    al_restore_state(&state);
    al_destroy_bitmap(*image);
    *image = padded;
    return true;
}

/* Whether the texture is the image's own size: a driver without textures of any
   size gives a larger one, and the rows would land elsewhere in it. */
static bool _r7f_texture_fits(ALLEGRO_BITMAP *video)
{
    int width = 0, height = 0;
    return al_get_opengl_texture_size(video, &width, &height) && width == al_get_bitmap_width(video) &&
           height == al_get_bitmap_height(video);
}

/* Whether the OpenGL texture behind a video image takes a memory image's rows as
   they are, padded: the padded size, its own texture, four bytes R, G, B, A per
   pixel, and no mipmaps to remake after the upload. */
static bool _r7f_uploadable(ALLEGRO_BITMAP *memory, ALLEGRO_BITMAP *video, R7F_PADDING pad)
{
    int format = al_get_bitmap_format(video);
    return !(al_get_bitmap_flags(video) & (ALLEGRO_MEMORY_BITMAP | ALLEGRO_MIPMAP)) &&
           (al_get_display_flags(al_get_current_display()) & ALLEGRO_OPENGL) &&
           (format == ALLEGRO_PIXEL_FORMAT_ARGB_8888 || format == ALLEGRO_PIXEL_FORMAT_RGBA_8888 ||
            format == ALLEGRO_PIXEL_FORMAT_ABGR_8888 || format == ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE) &&
           al_get_bitmap_width(memory) + pad.left + pad.right == al_get_bitmap_width(video) &&
           al_get_bitmap_height(memory) + pad.top + pad.bottom == al_get_bitmap_height(video) &&
           al_get_opengl_texture(video) != 0 && _r7f_texture_fits(video);
}

/* The rows of the video image, top to bottom, as uploads of one row each from
   transparent rows and the memory image's rows placed after the left padding. */
static void _r7f_upload_padded_rows(ALLEGRO_LOCKED_REGION *region, int image_width, int image_height,
                                    R7F_PADDING pad, int width, int height)
{
    std::vector<uint32_t> blank(static_cast<size_t>(width), 0), row(blank);
    for(int y = 0; y < height; y++)
    {
        int source_y = y - pad.top;
        const void *pixels = blank.data();
        if(source_y >= 0 && source_y < image_height)
        {
            const unsigned char *source = static_cast<const unsigned char *>(region->data) + source_y * region->pitch;
            if(width == image_width)
                pixels = source;
            else
            {
                memcpy(row.data() + pad.left, source, static_cast<size_t>(image_width) * 4);
                pixels = row.data();
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
}

/* Copies the memory image's pixels, padded, straight into the video image's
   texture, which holds the rows bottom up; false when the driver refused them. */
static bool _r7f_upload_rows(ALLEGRO_BITMAP *memory, ALLEGRO_BITMAP *video, R7F_PADDING pad)
{
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(memory, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    if(!region)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, al_get_opengl_texture(video));
    _r7f_upload_padded_rows(region, al_get_bitmap_width(memory), al_get_bitmap_height(memory), pad,
                            al_get_bitmap_width(video), al_get_bitmap_height(video));
    bool uploaded = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    al_unlock_bitmap(memory);
    return uploaded;
}

/* Whether images made now go to the display without mipmaps to remake, so their
   texture can take decoded rows directly. */
static bool _r7f_new_images_take_uploads(void)
{
    return al_get_current_display() && !(al_get_new_bitmap_flags() & (ALLEGRO_MEMORY_BITMAP | ALLEGRO_MIPMAP));
}

/* A new video image holding the memory image padded, made with the current
   new-bitmap parameters; null where the driver cannot take the rows as they are. */
static ALLEGRO_BITMAP *_r7f_upload_image(ALLEGRO_BITMAP *memory, R7F_PADDING pad)
{
    if(!(al_get_bitmap_flags(memory) & ALLEGRO_MEMORY_BITMAP) || !_r7f_new_images_take_uploads())
        return nullptr;
    ALLEGRO_BITMAP *video = al_create_bitmap(al_get_bitmap_width(memory) + pad.left + pad.right,
                                             al_get_bitmap_height(memory) + pad.top + pad.bottom);
    if(video && _r7f_uploadable(memory, video, pad) && _r7f_upload_rows(memory, video, pad))
        return video;
    if(video)
        al_destroy_bitmap(video);
    return nullptr;
}

/* A padded image loaded into video memory without a second texture to pad it in:
   decoded into memory, then uploaded with its padding. Null where that cannot be
   done, and the image is loaded and padded on the driver instead. */
static ALLEGRO_BITMAP *_r7f_load_padded_in_memory(const char *filename, int flags)
{
    if(!(flags & R7F_BITMAP_PAD_ALL) || !_r7f_new_images_take_uploads())
        return nullptr;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    ALLEGRO_BITMAP *memory = r7f_load_image(filename);
    al_restore_state(&state);
    ALLEGRO_BITMAP *video = memory ? _r7f_upload_image(memory, _r7f_padding(flags)) : nullptr;
    if(memory)
        al_destroy_bitmap(memory);
    return video;
}

/* Decodes as al_load_bitmap does: by the file's contents, else by its extension. */
ALLEGRO_BITMAP *r7f_load_image(const char *filename)
{
    ALLEGRO_FILE *file = r7f_fopen(filename, "rb");
    if(!file)
        return nullptr;
    const char *type = al_identify_bitmap_f(file);
    ALLEGRO_BITMAP *image = al_load_bitmap_flags_f(file, type ? type : r7f_get_path_extension(filename), 0);
    al_fclose(file);
    return image;
}

/* True when Allegro has a saver for the extension: a one-pixel picture saved to memory. */
static bool _r7f_image_saver_exists(const char *extension)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *pixel = al_create_bitmap(1, 1);
    al_restore_state(&state);
    char bytes[4096];
    ALLEGRO_FILE *file = pixel ? al_open_memfile(bytes, sizeof(bytes), "w") : nullptr;
    bool exists = file && al_save_bitmap_f(file, extension, pixel);
    if(file)
        al_fclose(file);
    if(pixel)
        al_destroy_bitmap(pixel);
    return exists;
}

typedef struct
{
    const char *extension;
    ALLEGRO_BITMAP *image;
} R7F_IMAGE_SAVE;

static bool _r7f_write_image(ALLEGRO_FILE *file, const void *data)
{
    const R7F_IMAGE_SAVE *save = static_cast<const R7F_IMAGE_SAVE *>(data);
    return al_save_bitmap_f(file, save->extension, save->image);
}

/* An unknown extension touches no file; the old file is replaced only by a whole new one. */
bool r7f_save_image(const char *filename, ALLEGRO_BITMAP *image)
{
    if(!filename || !image)
        return false;
    R7F_IMAGE_SAVE save = {r7f_get_path_extension(filename), image};
    return _r7f_image_saver_exists(save.extension) && r7f_save_file_atomically(filename, _r7f_write_image, &save);
}

ALLEGRO_BITMAP *_r7f_load_allegro_bitmap_padded(const char *filename, int flags)
{
    ALLEGRO_BITMAP *image = _r7f_load_padded_in_memory(filename, flags);
    if(image)
        return image;
    image = r7f_load_image(filename);
    if(image && !_r7f_pad_bitmap(&image, flags))
    {
        al_destroy_bitmap(image);
        return nullptr;
    }
    return image;
}

/* ---- PNG blobs ------------------------------------------------------------ */

static bool _r7f_saver_path(char *out, int size)
{
    ALLEGRO_PATH *base = r7f_data_path ? al_clone_path(r7f_data_path) : al_get_standard_path(ALLEGRO_TEMP_PATH);
    if(!base)
        return false;
    bool fits = r7f_join_path(base, "r7saver.png", out, static_cast<size_t>(size), "the image saver's temporary file");
    al_destroy_path(base);
    return fits;
}

static bool _r7f_copy_file_bytes(ALLEGRO_FILE *in, ALLEGRO_FILE *out)
{
    char buffer[4096];
    size_t count;
    while((count = al_fread(in, buffer, sizeof(buffer))) > 0)
    {
        if(al_fwrite(out, buffer, count) != count)
            return false;
    }
    return !al_ferror(in);
}

bool r7f_save_allegro_bitmap_f(ALLEGRO_FILE *file, ALLEGRO_BITMAP *image)
{
    char path[R7F_PATH_SIZE];
    if(!file || !image || !_r7f_saver_path(path, sizeof(path)) || !r7f_save_image(path, image))
        return false;
    bool written = false;
    ALLEGRO_FILE *in = r7f_fopen(path, "rb");
    if(in)
    {
        int64_t size = al_fsize(in);
        written = size > 0 && size <= INT32_MAX && al_fwrite32le(file, static_cast<int32_t>(size)) == 4 &&
                  _r7f_copy_file_bytes(in, file);
        al_fclose(in);
    }
    al_remove_filename(path);
    return written;
}

/* Reads exactly n bytes into a new buffer, growing it only as bytes arrive. */
static unsigned char *_r7f_read_exact(ALLEGRO_FILE *file, int32_t n)
{
    unsigned char *buffer = nullptr;
    int32_t have = 0;
    while(have < n)
    {
        int32_t chunk = std::min<int32_t>(n - have, 1 << 16);
        unsigned char *grown = static_cast<unsigned char *>(realloc(buffer, have + chunk));
        if(!grown || al_fread(file, grown + have, chunk) != static_cast<size_t>(chunk))
        {
            free(grown ? grown : buffer);
            return nullptr;
        }
        buffer = grown;
        have += chunk;
    }
    return buffer;
}

ALLEGRO_BITMAP *r7f_load_allegro_bitmap_f(ALLEGRO_FILE *file, int flags)
{
    unsigned char word[4];
    if(!file || al_fread(file, word, 4) != 4)
        return nullptr;
    int32_t n = static_cast<int32_t>(word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24);
    if(n <= 0)
        return nullptr;
    int64_t size = al_fsize(file), position = al_ftell(file);
    if(size >= 0 && position >= 0 && n > size - position)
        return nullptr;
    unsigned char *bytes = _r7f_read_exact(file, n);
    if(!bytes)
        return nullptr;
    ALLEGRO_BITMAP *image = nullptr;
    ALLEGRO_FILE *memory = al_open_memfile(bytes, n, "rb");
    if(memory)
    {
        image = al_load_bitmap_f(memory, ".png");
        al_fclose(memory);
    }
    free(bytes);
    if(image && !_r7f_pad_bitmap(&image, flags))
    {
        al_destroy_bitmap(image);
        image = nullptr;
    }
    return image;
}

/* ---- resource handlers ---------------------------------------------------- */

static ALLEGRO_BITMAP *_r7f_read_bitmap_at(ALLEGRO_FILE *file, int option, uintptr_t flags)
{
    if(option)
        return al_load_bitmap_f(file, ".png");
    return r7f_load_allegro_bitmap_f(file, static_cast<int>(flags));
}

void _r7f_begin_unpreserved(ALLEGRO_STATE *state)
{
    al_store_state(state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_flags(al_get_new_bitmap_flags() | ALLEGRO_NO_PRESERVE_TEXTURE);
}

void _r7f_convert_unpreserved(ALLEGRO_BITMAP *image)
{
    if(!image)
        return;
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    al_convert_bitmap(image);
    al_restore_state(&state);
}

static bool _r7f_destroy_slot_bitmap(void **slot)
{
    if(slot && *slot)
        al_destroy_bitmap(static_cast<ALLEGRO_BITMAP *>(*slot));
    return true;
}

bool r7f_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *file, const char *filename, int option,
                                      uintptr_t data, int offset, bool destroy)
{
    if(destroy)
        return _r7f_destroy_slot_bitmap(slot);
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    if(file)
        *slot = _r7f_read_bitmap_at(file, option, data);
    else if(offset != 0)
    {
        ALLEGRO_FILE *in = r7f_fopen(filename, "rb");
        if(in)
        {
            *slot = al_fseek(in, offset, ALLEGRO_SEEK_SET) ? _r7f_read_bitmap_at(in, option, data) : nullptr;
            al_fclose(in);
        }
    }
    else
        *slot = _r7f_load_allegro_bitmap_padded(filename, static_cast<int>(data));
    al_restore_state(&state);
    return *slot != nullptr;
}

bool r7f_create_bitmap_resource_handler_proc(void **slot, ALLEGRO_FILE *, const char *, int option, uintptr_t data,
                                             int, bool destroy)
{
    if(destroy)
        return _r7f_destroy_slot_bitmap(slot);
    unsigned int packed = static_cast<unsigned int>(option);
    int w = packed & 0xFFFF, h = packed >> 16;
    if(data & R7F_BITMAP_PAD_ALL)
    {
        w += 2;
        h += 2;
    }
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
    al_restore_state(&state);
    if(!image)
        return false;
    *slot = image;
    return true;
}

/* ---- records -------------------------------------------------------------- */

static void _r7f_bitmap_scale_padding(R7F_BITMAP *bitmap)
{
    bitmap->scaled_left = bitmap->left * bitmap->scale_x;
    bitmap->scaled_right = bitmap->right * bitmap->scale_x;
    bitmap->scaled_top = bitmap->top * bitmap->scale_y;
    bitmap->scaled_bottom = bitmap->bottom * bitmap->scale_y;
}

static void _r7f_bitmap_set_padding(R7F_BITMAP *bitmap)
{
    bitmap->left = (bitmap->flags & R7F_BITMAP_PAD_LEFT) ? 1.0f : 0.0f;
    bitmap->right = (bitmap->flags & R7F_BITMAP_PAD_RIGHT) ? 1.0f : 0.0f;
    bitmap->top = (bitmap->flags & R7F_BITMAP_PAD_TOP) ? 1.0f : 0.0f;
    bitmap->bottom = (bitmap->flags & R7F_BITMAP_PAD_BOTTOM) ? 1.0f : 0.0f;
}

/* One axis: a missing target is the unpadded pixel size; the scale maps pixels to units. */
static void _r7f_bitmap_setup_axis(float pixels, float padding, float *target, float *scale)
{
    float inner = pixels - padding;
    if(*target < 0.0f)
        *target = std::max(inner, 0.0f);
    *scale = inner > 0.0f ? *target / inner : 1.0f;
}

static void _r7f_bitmap_setup_variables(R7F_BITMAP *bitmap)
{
    _r7f_bitmap_set_padding(bitmap);
    _r7f_bitmap_setup_axis(al_get_bitmap_width(bitmap->bitmap), bitmap->left + bitmap->right,
                           &bitmap->target_width, &bitmap->scale_x);
    _r7f_bitmap_setup_axis(al_get_bitmap_height(bitmap->bitmap), bitmap->top + bitmap->bottom,
                           &bitmap->target_height, &bitmap->scale_y);
    _r7f_bitmap_scale_padding(bitmap);
}

static R7F_BITMAP *_r7f_new_bitmap_record(int flags, bool with_loader)
{
    R7F_BITMAP *bitmap = static_cast<R7F_BITMAP *>(calloc(1, sizeof(R7F_BITMAP)));
    if(!bitmap)
        return nullptr;
    bitmap->flags = flags;
    bitmap->target_width = bitmap->target_height = -1.0f;
    if(with_loader && !(bitmap->loader = r7f_create_object_loader()))
    {
        free(bitmap);
        return nullptr;
    }
    return bitmap;
}

/* A key of the section, else of the first fallback section that has it. */
static const char *_r7f_description_value(ALLEGRO_CONFIG *config, const char *section, const char *const *fallbacks,
                                          const char *key)
{
    const char *value = al_get_config_value(config, section ? section : "", key);
    for(int i = 0; !value && fallbacks && fallbacks[i]; i++)
        value = al_get_config_value(config, fallbacks[i], key);
    return value;
}

/* the largest side a bitmap of the framework can have */
static const float R7F_MAX_BITMAP_SIDE = 65535.0f;

/* A target size from a description; one that is not finite or larger than any bitmap
   counts as not given, so the image's own size stands. */
static void _r7f_read_target_size(const char *text, float *target)
{
    if(!text)
        return;
    float size = _r7f_atof(text);
    if(std::isfinite(size) && std::fabs(size) <= R7F_MAX_BITMAP_SIDE)
        *target = size;
}

bool _r7f_read_description_name(const char *name, const char *const *fallbacks, char *path, int path_size,
                                 float *target_width, float *target_height)
{
    char file[R7F_PATH_SIZE];
    if(!r7f_format_path(file, sizeof(file), "a picture description", "%s", name))
        return false;
    char *hash = strchr(file, '#');
    const char *section = nullptr;
    if(hash)
    {
        *hash = '\0';
        section = hash + 1;
    }
    if(!strstr(file, ".ini"))
        return r7f_format_path(path, static_cast<size_t>(path_size), "a picture", "%s", file);
    ALLEGRO_CONFIG *config = r7f_load_config_file(file);
    if(!config)
        return false;
    const char *image = _r7f_description_value(config, section, fallbacks, "filename");
    bool found = image && _r7f_resolve_description_path(file, image, path, path_size);
    const char *width = _r7f_description_value(config, section, fallbacks, "target_width");
    const char *height = _r7f_description_value(config, section, fallbacks, "target_height");
    _r7f_read_target_size(width, target_width);
    _r7f_read_target_size(height, target_height);
    al_destroy_config(config);
    return found;
}

bool r7f_get_described_file(const char *name, const char *const *fallbacks, char *buffer, int size)
{
    float width, height;
    if(!name || !buffer || size <= 0)
        return false;
    if(_r7f_read_description_name(name, fallbacks, buffer, size, &width, &height))
        return true;
    const char *hash = strchr(name, '#');
    int length = hash ? static_cast<int>(hash - name) : static_cast<int>(strlen(name));
    return r7f_format_path(buffer, static_cast<size_t>(size), "a described file", "%.*s", length, name);
}

/* Fills the request's path and the record's target size from the name. */
static bool _r7f_read_bitmap_name(const char *name, R7F_BITMAP *bitmap, R7F_BITMAP_REQUEST *request)
{
    static const char *const fallbacks[] = {"Bitmap", nullptr};
    return _r7f_read_description_name(name, fallbacks, request->path, sizeof(request->path), &bitmap->target_width,
                                      &bitmap->target_height);
}

static void *_r7f_load_actual_bitmap(void *data)
{
    if(!data)
        return _r7f_bitmap_placeholder;
    R7F_BITMAP_REQUEST *request = static_cast<R7F_BITMAP_REQUEST *>(data);
    return r7f_load_resource(_r7f_slot(request->slot), r7f_bitmap_resource_handler_proc, request->path, 0,
                             request->flags, 0);
}

/* What the loader holds for a threaded load until the worker is done: the record
   shows the framework's placeholder meanwhile, which the resource manager may
   remake, so the loader is never handed the placeholder itself. */
static char _r7f_pending_bitmap;

/* The entry through which a waiting record shows the placeholder: an unload empties
   the record's slot and a reload points it at the remade placeholder (entered
   before any record), so the record never keeps a destroyed one. */
static bool _r7f_placeholder_view_handler(void **slot, ALLEGRO_FILE *, const char *, int, uintptr_t, int,
                                          bool destroy)
{
    *slot = destroy ? nullptr : _r7f_bitmap_placeholder;
    return destroy || *slot;
}

static void _r7f_show_placeholder(R7F_BITMAP *bitmap)
{
    r7f_load_resource(_r7f_slot(&bitmap->bitmap), _r7f_placeholder_view_handler, "", 0, 0, 0);
    bitmap->bitmap = _r7f_bitmap_placeholder;
}

static void _r7f_stop_showing_placeholder(R7F_BITMAP *bitmap)
{
    r7f_destroy_resource(_r7f_slot(&bitmap->bitmap));
    bitmap->bitmap = nullptr;
}

/* The worker's procedure: loads the image untracked into the request, which it
   returns; the record's update adopts the image on the main thread. */
static void *_r7f_load_bitmap_off_thread(void *data)
{
    if(!data)
        return &_r7f_pending_bitmap;
    R7F_BITMAP_REQUEST *request = static_cast<R7F_BITMAP_REQUEST *>(data);
    void *image = nullptr;
    /* the image here is a memory bitmap: made in the layout the PNG reader writes,
       it needs no second, converting copy of its pixels while they are read */
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_NEW_BITMAP_PARAMETERS);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    r7f_bitmap_resource_handler_proc(&image, nullptr, request->path, 0, request->flags, 0, false);
    al_restore_state(&state);
    request->image = static_cast<ALLEGRO_BITMAP *>(image);
    if(request->image)
        _r7f_measure_image_cover(request->image, &request->cover);
    return request;
}

/* Destroys an image that a worker loaded and no update collected. */
static void _r7f_destroy_uncollected_bitmap(void *object)
{
    if(!object || object == &_r7f_pending_bitmap)
        return;
    R7F_BITMAP_REQUEST *request = static_cast<R7F_BITMAP_REQUEST *>(object);
    if(request->image)
        al_destroy_bitmap(request->image);
    request->image = nullptr;
}

R7F_BITMAP *r7f_load_bitmap(const char *name, int flags, bool threaded)
{
    if(!name)
        return nullptr;
    R7F_BITMAP *bitmap = _r7f_new_bitmap_record(flags, true);
    if(!bitmap)
        return nullptr;
    R7F_BITMAP_REQUEST *request = static_cast<R7F_BITMAP_REQUEST *>(calloc(1, sizeof(R7F_BITMAP_REQUEST)));
    if(!request || !_r7f_read_bitmap_name(name, bitmap, request))
    {
        free(request);
        r7f_destroy_bitmap(bitmap);
        return nullptr;
    }
    request->flags = flags;
    request->slot = &bitmap->bitmap;
    request->width_given = bitmap->target_width >= 0.0f;
    request->height_given = bitmap->target_height >= 0.0f;
    if(threaded)
    {
        bitmap->request = request;
        r7f_load_object(bitmap->loader, _r7f_load_bitmap_off_thread, _r7f_destroy_uncollected_bitmap, request, true);
        _r7f_show_placeholder(bitmap);
    }
    else
    {
        r7f_load_object(bitmap->loader, _r7f_load_actual_bitmap, nullptr, request, false);
        r7f_fetch_object(bitmap->loader);
        free(request);
    }
    if(!bitmap->bitmap)
    {
        r7f_destroy_bitmap(bitmap);
        return nullptr;
    }
    _r7f_bitmap_setup_variables(bitmap);
    return bitmap;
}

/* A worker's memory image moved into video memory, made like the loaders make
   theirs. A converting copy would fill the new texture, then lock it for a second
   buffer of converted pixels and upload those: for a full-screen picture that is
   several fresh megabytes the driver's texture did not need, so the decoded rows
   go into the texture directly where the driver takes them as they are. */
static ALLEGRO_BITMAP *_r7f_video_image(ALLEGRO_BITMAP *image)
{
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    ALLEGRO_BITMAP *video = _r7f_upload_image(image, R7F_PADDING());
    if(video)
        al_destroy_bitmap(image);
    else
        al_convert_bitmap(image);
    al_restore_state(&state);
    return video ? video : image;
}

/* Registers a worker's image with the resource manager in the record's slot. */
static void _r7f_adopt_bitmap(R7F_BITMAP *bitmap, ALLEGRO_BITMAP *image, const R7F_BITMAP_REQUEST *request)
{
    image = _r7f_video_image(image);
    _r7f_adopt_resource(_r7f_slot(&bitmap->bitmap), image, r7f_bitmap_resource_handler_proc, request->path, 0,
                        request->flags, 0);
    if(!request->width_given)
        bitmap->target_width = -1.0f;
    if(!request->height_given)
        bitmap->target_height = -1.0f;
    _r7f_bitmap_setup_variables(bitmap);
}

bool r7f_update_bitmap(R7F_BITMAP *bitmap)
{
    if(!bitmap)
        return false;
    if(!bitmap->request || !bitmap->loader)
        return true;
    if(!r7f_object_ready(bitmap->loader))
    {
        /* Also when the table had no room for the placeholder entry. */
        bitmap->bitmap = _r7f_bitmap_placeholder;
        return true;
    }
    r7f_fetch_object(bitmap->loader);
    R7F_BITMAP_REQUEST *request = bitmap->request;
    ALLEGRO_BITMAP *image = request->image;
    bitmap->request = nullptr;
    _r7f_stop_showing_placeholder(bitmap);
    if(image)
        _r7f_adopt_bitmap(bitmap, image, request);
    free(request);
    return image != nullptr;
}

bool r7f_bitmap_loading(const R7F_BITMAP *bitmap)
{
    return bitmap && bitmap->request && bitmap->loader;
}

bool r7f_finish_bitmap_load(R7F_BITMAP *bitmap, R7F_BITMAP_COVER *cover)
{
    while(r7f_bitmap_loading(bitmap) && !r7f_object_ready(bitmap->loader))
        al_rest(0.001);
    if(cover)
        *cover = R7F_BITMAP_COVER();
    /* the decoded pixels were read on the worker, not back from the display */
    const R7F_BITMAP_REQUEST *request = r7f_bitmap_loading(bitmap) ? bitmap->request : nullptr;
    bool measured = cover && request && request->image && request->cover.known;
    if(measured)
        *cover = request->cover;
    bool finished = r7f_update_bitmap(bitmap) && bitmap->bitmap;
    if(cover && finished && !measured)
        r7f_measure_bitmap_cover(bitmap, cover);
    return finished;
}

R7F_BITMAP *r7f_load_bitmap_f(ALLEGRO_FILE *file, const char *filename, int flags)
{
    R7F_BITMAP *bitmap = _r7f_new_bitmap_record(flags, true);
    if(!bitmap)
        return nullptr;
    if(!file || !r7f_load_resource_f(_r7f_slot(&bitmap->bitmap), r7f_bitmap_resource_handler_proc, file,
                                     filename ? filename : "", 0, 0))
    {
        r7f_destroy_bitmap(bitmap);
        return nullptr;
    }
    _r7f_bitmap_setup_variables(bitmap);
    return bitmap;
}

R7F_BITMAP *r7f_create_bitmap(int w, int h, float target_w, float target_h, int flags)
{
    if(w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return nullptr;
    R7F_BITMAP *bitmap = _r7f_new_bitmap_record(flags, false);
    if(!bitmap)
        return nullptr;
    if(!r7f_load_resource(_r7f_slot(&bitmap->bitmap), r7f_create_bitmap_resource_handler_proc, "", w | h << 16,
                          flags, 0))
    {
        r7f_destroy_bitmap(bitmap);
        return nullptr;
    }
    bitmap->target_width = target_w >= 0.0f ? target_w : w;
    bitmap->target_height = target_h >= 0.0f ? target_h : h;
    _r7f_bitmap_set_padding(bitmap);
    bitmap->scale_x = bitmap->target_width / w;
    bitmap->scale_y = bitmap->target_height / h;
    _r7f_bitmap_scale_padding(bitmap);
    return bitmap;
}

R7F_BITMAP *r7f_encapsulate_bitmap(ALLEGRO_BITMAP *image)
{
    R7F_BITMAP *bitmap = static_cast<R7F_BITMAP *>(calloc(1, sizeof(R7F_BITMAP)));
    if(!bitmap || !image)
        return bitmap;
    bitmap->bitmap = image;
    bitmap->target_width = al_get_bitmap_width(image);
    bitmap->target_height = al_get_bitmap_height(image);
    bitmap->scale_x = bitmap->scale_y = 1.0f;
    return bitmap;
}

void r7f_destroy_bitmap(R7F_BITMAP *bitmap)
{
    if(!bitmap)
        return;
    r7f_remove_bitmap_from_atlas(&bitmap->bitmap);
    /* Joins a running worker and destroys an image that was never collected. */
    if(bitmap->loader)
        r7f_destroy_object_loader(bitmap->loader);
    if(bitmap->request)
    {
        _r7f_stop_showing_placeholder(bitmap);
        free(bitmap->request);
    }
    _r7f_release_image(&bitmap->bitmap);
    free(bitmap);
}

void r7f_reset_bitmap_target_size(R7F_BITMAP *bitmap)
{
    if(!bitmap || !bitmap->bitmap)
        return;
    bitmap->target_width = al_get_bitmap_width(bitmap->bitmap);
    bitmap->target_height = al_get_bitmap_height(bitmap->bitmap);
}

int r7f_get_bitmap_width(const R7F_BITMAP *bitmap)
{
    if(!bitmap || !bitmap->bitmap)
        return 0;
    return al_get_bitmap_width(bitmap->bitmap) + ((bitmap->flags & R7F_BITMAP_PAD_LEFT) ? 1 : 0) +
           ((bitmap->flags & R7F_BITMAP_PAD_RIGHT) ? 1 : 0);
}

int r7f_get_bitmap_height(const R7F_BITMAP *bitmap)
{
    if(!bitmap || !bitmap->bitmap)
        return 0;
    return al_get_bitmap_height(bitmap->bitmap) + ((bitmap->flags & R7F_BITMAP_PAD_TOP) ? 1 : 0) +
           ((bitmap->flags & R7F_BITMAP_PAD_BOTTOM) ? 1 : 0);
}

void r7f_set_bitmap_placeholder(ALLEGRO_BITMAP *image)
{
    _r7f_bitmap_placeholder = image;
}

void r7f_wait_for_drawing(void)
{
    ALLEGRO_DISPLAY *display = al_get_current_display();
    if(display && (al_get_display_flags(display) & ALLEGRO_OPENGL))
        glFinish();
}

/* ---- resizing ------------------------------------------------------------- */

void interpolate(ALLEGRO_COLOR *out, const float a[4], const float b[4], float t)
{
    *out = al_map_rgba_f(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2]),
                         a[3] + t * (b[3] - a[3]));
}

static void _r7f_pixel(ALLEGRO_BITMAP *image, int x, int y, float out[4])
{
    al_unmap_rgba_f(al_get_pixel(image, x, y), &out[0], &out[1], &out[2], &out[3]);
}

static void _r7f_sample_bilinear(ALLEGRO_BITMAP *source, int width, int height, float sx, float sy, ALLEGRO_COLOR *out)
{
    int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
    int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    float fx = sx - x0, fy = sy - y0;
    float p00[4], p10[4], p01[4], p11[4], top[4], bottom[4];
    _r7f_pixel(source, x0, y0, p00);
    _r7f_pixel(source, x1, y0, p10);
    _r7f_pixel(source, x0, y1, p01);
    _r7f_pixel(source, x1, y1, p11);
    ALLEGRO_COLOR mixed;
    interpolate(&mixed, p00, p10, fx);
    al_unmap_rgba_f(mixed, &top[0], &top[1], &top[2], &top[3]);
    interpolate(&mixed, p01, p11, fx);
    al_unmap_rgba_f(mixed, &bottom[0], &bottom[1], &bottom[2], &bottom[3]);
    interpolate(out, top, bottom, fy);
}

static bool resize_bitmap_hq(ALLEGRO_BITMAP **image, int w, int h)
{
    ALLEGRO_BITMAP *source = *image;
    int width = al_get_bitmap_width(source), height = al_get_bitmap_height(source);
    ALLEGRO_BITMAP *result = al_create_bitmap(w, h);
    if(!result)
    {
        r7f_log(R7F_LOG_ERROR, "failed to create return bitmap");
        return false;
    }
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_lock_bitmap(source, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    al_lock_bitmap(result, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    al_set_target_bitmap(result);
    for(int i = 0; i < h; i++)
    {
        float sy = (height - 1) * (static_cast<float>(i) / h);
        for(int j = 0; j < w; j++)
        {
            ALLEGRO_COLOR color;
            _r7f_sample_bilinear(source, width, height, (width - 1) * (static_cast<float>(j) / w), sy, &color);
            al_put_pixel(j, i, color);
        }
    }
    al_unlock_bitmap(result);
    al_unlock_bitmap(source);
    al_restore_state(&state);
    _r7f_release_image(image);
    *image = result;
    return true;
}

static bool resize_bitmap_lq(ALLEGRO_BITMAP **image, int w, int h, int flags)
{
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_NEW_BITMAP_PARAMETERS |
                               ALLEGRO_STATE_TRANSFORM);
    al_set_new_bitmap_flags(flags);
    ALLEGRO_BITMAP *result = al_create_bitmap(w, h);
    if(result)
    {
        ALLEGRO_TRANSFORM identity;
        al_set_target_bitmap(result);
        al_identity_transform(&identity);
        al_use_transform(&identity);
        al_clear_to_color(al_map_rgba(0, 0, 0, 0));
        al_draw_scaled_bitmap(*image, 0, 0, al_get_bitmap_width(*image), al_get_bitmap_height(*image), 0, 0, w, h,
                              0);
    }
    al_restore_state(&state);
    if(!result)
        return false;
    _r7f_release_image(image);
    *image = result;
    return true;
}

bool r7f_resize_bitmap(ALLEGRO_BITMAP **image, int w, int h, bool high_quality, int flags)
{
    if(!image || !*image || w <= 0 || h <= 0)
        return false;
    if(al_get_bitmap_width(*image) == w && al_get_bitmap_height(*image) == h)
        return true;
    return high_quality ? resize_bitmap_hq(image, w, h) : resize_bitmap_lq(image, w, h, flags);
}

bool r7f_squeeze_bitmap(ALLEGRO_BITMAP **image, int *out_w, int *out_h)
{
    if(!image || !*image)
        return false;
    int width = al_get_bitmap_width(*image), height = al_get_bitmap_height(*image);
    if(out_w)
        *out_w = width;
    if(out_h)
        *out_h = height;
    int largest = r7f_display ? al_get_display_option(r7f_display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
    if(largest <= 0 || largest >= std::max(width, height))
        return true;
    return r7f_resize_bitmap(image, std::min(width, largest), std::min(height, largest), true, 0);
}

/* ---- start-up and shutdown ------------------------------------------------ */

bool _r7f_init_bitmap_system(void)
{
    if(!r7f_load_resource(_r7f_slot(&_r7f_bitmap_placeholder), r7f_create_bitmap_resource_handler_proc, "",
                          1 | 1 << 16, 0, 0))
        return false;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(_r7f_bitmap_placeholder);
    al_clear_to_color(r7f_color_white);
    al_restore_state(&state);
    return true;
}

void _r7f_exit_bitmap_system(void)
{
    ALLEGRO_BITMAP *placeholder = _r7f_bitmap_placeholder;
    if(placeholder && !r7f_destroy_resource(_r7f_slot(&_r7f_bitmap_placeholder)))
        al_destroy_bitmap(placeholder);
    _r7f_bitmap_placeholder = nullptr;
}

/* ---- projected drawing ---------------------------------------------------- */

static float _r7f_focal_length(void)
{
    return r7f_current_view ? static_cast<float>(r7f_current_view->virtual_width)
                            : static_cast<float>(r7f_virtual_display_width);
}

static bool _r7f_visible(float z)
{
    return _r7f_focal_length() + z > 0.0f;
}

static bool _r7f_drawable(const R7F_BITMAP *bitmap)
{
    return bitmap && bitmap->bitmap;
}

/* The projected box from (x0, y0) to (x1, y1): lx, ty, rx, by. */
typedef struct
{
    float lx, ty, rx, by;
} R7F_PROJECTED_BOX;

static R7F_PROJECTED_BOX _r7f_project_box(float x0, float y0, float x1, float y1, float z)
{
    R7F_PROJECTED_BOX box;
    box.lx = r7f_project_x(x0, z);
    box.rx = r7f_project_x(x1, z);
    box.ty = r7f_project_y(y0, z);
    box.by = r7f_project_y(y1, z);
    return box;
}

static R7F_PROJECTED_BOX _r7f_padded_box(const R7F_BITMAP *bitmap, float x, float y, float z)
{
    return _r7f_project_box(x - bitmap->scaled_left, y - bitmap->scaled_top,
                            x + bitmap->target_width + bitmap->scaled_right,
                            y + bitmap->target_height + bitmap->scaled_bottom, z);
}

static void _r7f_draw_over_box(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, const R7F_PROJECTED_BOX &box, int flags)
{
    al_draw_tinted_scaled_bitmap(bitmap->bitmap, tint, 0, 0, al_get_bitmap_width(bitmap->bitmap),
                                 al_get_bitmap_height(bitmap->bitmap), box.lx, box.ty, box.rx - box.lx,
                                 box.by - box.ty, flags);
}

void r7f_draw_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float z, int flags)
{
    if(!_r7f_drawable(bitmap))
        return;
    R7F_PROJECTED_BOX box = _r7f_padded_box(bitmap, x, y, z);
    if(_r7f_visible(z))
        _r7f_draw_over_box(bitmap, tint, box, flags);
}

void r7f_draw_scaled_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float x, float y, float z, float w,
                            float h, int flags)
{
    if(!_r7f_drawable(bitmap))
        return;
    float inner_w = al_get_bitmap_width(bitmap->bitmap) - (bitmap->left + bitmap->right);
    float inner_h = al_get_bitmap_height(bitmap->bitmap) - (bitmap->top + bitmap->bottom);
    if(inner_w <= 0.0f || inner_h <= 0.0f)
        return;
    float mx = w / inner_w, my = h / inner_h;
    R7F_PROJECTED_BOX box =
        _r7f_project_box(x - mx * bitmap->left, y - my * bitmap->top, mx * bitmap->right + (w + x),
                         my * bitmap->bottom + (h + y), z);
    if(_r7f_visible(z))
        _r7f_draw_over_box(bitmap, tint, box, flags);
}

/* Cells of at least 32 pixels, no more than the grid holds along each side. */
static void _r7f_size_cover_grid(R7F_BITMAP_COVER *cover, int width, int height)
{
    cover->width = width;
    cover->height = height;
    cover->cell_width = std::max(32, (width + R7F_COVER_CELLS - 1) / R7F_COVER_CELLS);
    cover->cell_height = std::max(32, (height + R7F_COVER_CELLS - 1) / R7F_COVER_CELLS);
    cover->columns = (width + cover->cell_width - 1) / cover->cell_width;
    cover->rows = (height + cover->cell_height - 1) / cover->cell_height;
}

/* A cell counts when it or any of its eight neighbours holds ink: a filtered
   sample, and a target pixel rounded to a cell's edge, reach less than a cell. */
static void _r7f_mark_cells_near_ink(R7F_BITMAP_COVER *cover, const uint64_t inked[R7F_COVER_CELLS])
{
    for(int r = 0; r < cover->rows; r++)
    {
        uint64_t around = 0;
        for(int n = std::max(0, r - 1); n <= std::min(cover->rows - 1, r + 1); n++)
            around |= inked[n];
        cover->near_ink[r] = around | (around << 1) | (around >> 1);
    }
}

bool r7f_measure_bitmap_cover(const R7F_BITMAP *bitmap, R7F_BITMAP_COVER *cover)
{
    *cover = R7F_BITMAP_COVER();
    return _r7f_drawable(bitmap) && _r7f_measure_image_cover(bitmap->bitmap, cover);
}

bool _r7f_measure_image_cover(ALLEGRO_BITMAP *image, R7F_BITMAP_COVER *cover)
{
    *cover = R7F_BITMAP_COVER();
    ALLEGRO_LOCKED_REGION *region = al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    if(!region)
        return false;
    int width = al_get_bitmap_width(image), height = al_get_bitmap_height(image);
    _r7f_size_cover_grid(cover, width, height);
    uint64_t inked[R7F_COVER_CELLS] = {};
    cover->opaque = true;
    cover->first_row = height;
    cover->last_row = -1;
    for(int y = 0; y < height; y++)
    {
        const unsigned char *row = static_cast<const unsigned char *>(region->data) + y * region->pitch;
        bool ink = false;
        for(int x = 0; x < width; x++)
        {
            unsigned char alpha = row[x * 4 + 3];
            if(alpha != 0)
                inked[y / cover->cell_height] |= uint64_t(1) << (x / cover->cell_width);
            ink = ink || alpha != 0;
            cover->opaque = cover->opaque && alpha == 255;
        }
        if(ink)
        {
            cover->first_row = std::min(cover->first_row, y);
            cover->last_row = y;
        }
    }
    al_unlock_bitmap(image);
    _r7f_mark_cells_near_ink(cover, inked);
    cover->known = true;
    return true;
}

/* Whether drawing with blending switched off gives the same pixels as blending. A
   memory target's renderer places an unblended picture by a plain copy that
   rounds a fractional place differently, so there it is always blended. */
static bool _r7f_blending_changes_nothing(const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint)
{
    ALLEGRO_BITMAP *target = al_get_target_bitmap();
    if(!target || (al_get_bitmap_flags(target) & ALLEGRO_MEMORY_BITMAP))
        return false;
    int op, source, destination, alpha_op, alpha_source, alpha_destination;
    al_get_separate_blender(&op, &source, &destination, &alpha_op, &alpha_source, &alpha_destination);
    bool premultiplied = op == ALLEGRO_ADD && source == ALLEGRO_ONE && destination == ALLEGRO_INVERSE_ALPHA &&
                         alpha_op == ALLEGRO_ADD && alpha_source == ALLEGRO_ONE &&
                         alpha_destination == ALLEGRO_INVERSE_ALPHA;
    return cover->opaque && tint.a >= 1.0f && premultiplied;
}

/* Whether the image lands on the target pixel for pixel: unscaled, unturned and on
   whole pixels. A filtered sample then reads exactly one texel. */
static bool _r7f_lands_on_pixels(ALLEGRO_BITMAP *image, const R7F_PROJECTED_BOX &box)
{
    const ALLEGRO_TRANSFORM *t = al_get_current_transform();
    if(!t || t->m[0][0] != 1.0f || t->m[1][1] != 1.0f || t->m[0][1] != 0.0f || t->m[1][0] != 0.0f)
        return false;
    float x = box.lx + t->m[3][0], y = box.ty + t->m[3][1];
    return x == std::floor(x) && y == std::floor(y) && box.rx - box.lx == al_get_bitmap_width(image) &&
           box.by - box.ty == al_get_bitmap_height(image);
}

/* Where a cell boundary (image pixel b of n, spread over [from, to] and taken
   through the transform's scale and shift) falls on the target. Neighbouring cells
   share a boundary, so no target pixel is drawn twice or left out between them;
   the picture's far edge rounds outwards to keep its partly covered pixels. */
static int _r7f_cell_edge(int b, int n, float from, float to, float scale, float shift)
{
    float at = (from + (to - from) * static_cast<float>(b) / static_cast<float>(n)) * scale + shift;
    return b >= n ? static_cast<int>(std::ceil(at)) : static_cast<int>(std::floor(at));
}

/* The transform in use, when it only scales up the axes and shifts, and the target
   is drawn by the driver (a memory target's renderer steps through a clipped
   picture differently). */
static const ALLEGRO_TRANSFORM *_r7f_unturned_transform(void)
{
    const ALLEGRO_TRANSFORM *t = al_get_current_transform();
    ALLEGRO_BITMAP *target = al_get_target_bitmap();
    if(!t || t->m[0][1] != 0.0f || t->m[1][0] != 0.0f || t->m[0][0] <= 0.0f || t->m[1][1] <= 0.0f || !target ||
       (al_get_bitmap_flags(target) & ALLEGRO_MEMORY_BITMAP))
        return nullptr;
    return t;
}

/* Draws the picture once for each run of cells near ink, clipped to where that run
   lands: the same triangles sample the same texels wherever they are drawn, and the
   renderer leaves out what could only receive nothing. Held drawing is drawn with
   the clipping in force when it ends, so it is ended around each change; the
   picture is still drawn held when drawing was held (held and direct drawing
   round their corners differently). */
static void _r7f_draw_cells(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint,
                            const R7F_PROJECTED_BOX &box)
{
    const ALLEGRO_TRANSFORM *t = _r7f_unturned_transform();
    ALLEGRO_BITMAP *image = bitmap->bitmap;
    int width = al_get_bitmap_width(image), height = al_get_bitmap_height(image);
    if(!t || width != cover->width || height != cover->height)
    {
        _r7f_draw_over_box(bitmap, tint, box, 0);
        return;
    }
    bool held = al_is_bitmap_drawing_held();
    al_hold_bitmap_drawing(false);
    int cx, cy, cw, ch;
    al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
    for(int r = 0; r < cover->rows;)
    {
        int end_row = r + 1;
        while(end_row < cover->rows && cover->near_ink[end_row] == cover->near_ink[r])
            end_row++;
        int y0 = _r7f_cell_edge(std::min(height, r * cover->cell_height), height, box.ty, box.by, t->m[1][1], t->m[3][1]);
        int y1 = _r7f_cell_edge(std::min(height, end_row * cover->cell_height), height, box.ty, box.by, t->m[1][1],
                                t->m[3][1]);
        for(int c = 0; c < cover->columns;)
        {
            if(!(cover->near_ink[r] >> c & 1))
            {
                c++;
                continue;
            }
            int end_column = c + 1;
            while(end_column < cover->columns && (cover->near_ink[r] >> end_column & 1))
                end_column++;
            int x0 = _r7f_cell_edge(std::min(width, c * cover->cell_width), width, box.lx, box.rx, t->m[0][0],
                                    t->m[3][0]);
            int x1 = _r7f_cell_edge(std::min(width, end_column * cover->cell_width), width, box.lx, box.rx,
                                    t->m[0][0], t->m[3][0]);
            int left = std::max(cx, x0), top = std::max(cy, y0);
            int right = std::min(cx + cw, x1), bottom = std::min(cy + ch, y1);
            if(right > left && bottom > top)
            {
                al_set_clipping_rectangle(left, top, right - left, bottom - top);
                al_hold_bitmap_drawing(held);
                _r7f_draw_over_box(bitmap, tint, box, 0);
                al_hold_bitmap_drawing(false);
            }
            c = end_column;
        }
        r = end_row;
    }
    al_set_clipping_rectangle(cx, cy, cw, ch);
    al_hold_bitmap_drawing(held);
}

/* Draws through nearest sampling, which on a pixel-for-pixel placement gives what
   filtering gives at a fraction of the renderer's work. Held drawing is drawn with
   the texture settings in force when it ends: what was held before is drawn first,
   and the picture is drawn before the settings come back. */
static void _r7f_draw_cells_nearest(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint,
                                    const R7F_PROJECTED_BOX &box)
{
    GLuint texture = al_get_opengl_texture(bitmap->bitmap);
    GLint bound = 0, minify = 0, magnify = 0;
    if(!texture)
    {
        _r7f_draw_cells(bitmap, cover, tint, box);
        return;
    }
    bool held = al_is_bitmap_drawing_held();
    al_hold_bitmap_drawing(false);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minify);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    al_hold_bitmap_drawing(held);
    _r7f_draw_cells(bitmap, cover, tint, box);
    al_hold_bitmap_drawing(false);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    al_hold_bitmap_drawing(held);
}

static void _r7f_draw_covered_cells(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint,
                                   const R7F_PROJECTED_BOX &box)
{
    if(_r7f_lands_on_pixels(bitmap->bitmap, box))
        _r7f_draw_cells_nearest(bitmap, cover, tint, box);
    else
        _r7f_draw_cells(bitmap, cover, tint, box);
}

/* Draws with blending switched off. Held drawing is drawn under the blender set
   when it ends: what was held before is drawn first, and the picture is still
   drawn held when drawing was held (held and direct drawing round their corners
   differently). */
static void _r7f_draw_covered_unblended(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint,
                                        const R7F_PROJECTED_BOX &box)
{
    bool held = al_is_bitmap_drawing_held();
    if(held)
        al_hold_bitmap_drawing(false);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_BLENDER);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    al_hold_bitmap_drawing(held);
    _r7f_draw_covered_cells(bitmap, cover, tint, box);
    al_hold_bitmap_drawing(false);
    al_restore_state(&state);
    al_hold_bitmap_drawing(held);
}

void r7f_draw_covered_bitmap(const R7F_BITMAP *bitmap, const R7F_BITMAP_COVER *cover, ALLEGRO_COLOR tint, float x,
                             float y, float z)
{
    if(!cover || !cover->known)
    {
        r7f_draw_bitmap(bitmap, tint, x, y, z, 0);
        return;
    }
    if(cover->first_row > cover->last_row || !_r7f_drawable(bitmap) || !_r7f_visible(z))
        return;
    R7F_PROJECTED_BOX box = _r7f_padded_box(bitmap, x, y, z);
    if(_r7f_blending_changes_nothing(cover, tint))
        _r7f_draw_covered_unblended(bitmap, cover, tint, box);
    else
        _r7f_draw_covered_cells(bitmap, cover, tint, box);
}

static bool _r7f_rotatable(const R7F_BITMAP *bitmap)
{
    return _r7f_drawable(bitmap) && bitmap->target_width != 0.0f && bitmap->target_height != 0.0f &&
           bitmap->scale_x != 0.0f && bitmap->scale_y != 0.0f;
}

static void _r7f_draw_rotated_in_box(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float cx, float cy, float x,
                                     float y, float z, float angle, const R7F_PROJECTED_BOX &box, int flags)
{
    float dx = r7f_project_x(x, z), dy = r7f_project_y(y, z);
    if(!_r7f_visible(z))
        return;
    al_draw_tinted_scaled_rotated_bitmap(bitmap->bitmap, tint, cx / bitmap->scale_x + bitmap->left,
                                         cy / bitmap->scale_y + bitmap->top, dx, dy,
                                         bitmap->scale_x * (box.rx - box.lx) / bitmap->target_width,
                                         bitmap->scale_y * (box.by - box.ty) / bitmap->target_height, angle, flags);
}

void r7f_draw_rotated_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float cx, float cy, float x, float y,
                             float z, float angle, int flags)
{
    if(!_r7f_rotatable(bitmap))
        return;
    _r7f_draw_rotated_in_box(bitmap, tint, cx, cy, x, y, z, angle, _r7f_padded_box(bitmap, x, y, z), flags);
}

void r7f_draw_scaled_rotated_bitmap(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float cx, float cy, float x,
                                    float y, float z, float angle, float scale_x, float scale_y, int flags)
{
    if(!_r7f_rotatable(bitmap))
        return;
    R7F_PROJECTED_BOX box =
        _r7f_project_box(x - scale_x * bitmap->scaled_left, y - scale_y * bitmap->scaled_top,
                         x + scale_x * bitmap->target_width + scale_x * bitmap->scaled_right,
                         y + scale_y * bitmap->target_height + scale_y * bitmap->scaled_bottom, z);
    _r7f_draw_rotated_in_box(bitmap, tint, cx, cy, x, y, z, angle, box, flags);
    al_hold_bitmap_drawing(false);
}

/* Whether the point lies inside the convex quadrilateral, corners in order. */
static bool _r7f_inside_quad(const float quad[4][2], float x, float y)
{
    bool negative = false, positive = false;
    for(int i = 0; i < 4; i++)
    {
        const float *a = quad[i], *b = quad[(i + 1) % 4];
        float cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        negative = negative || cross < 0.0f;
        positive = positive || cross > 0.0f;
    }
    return !(negative && positive);
}

bool r7f_scaled_rotated_bitmap_covers_clip(const R7F_BITMAP *bitmap, float cx, float cy, float x, float y, float z,
                                           float angle, float scale_x, float scale_y)
{
    if(!_r7f_rotatable(bitmap) || !_r7f_visible(z))
        return false;
    R7F_PROJECTED_BOX box =
        _r7f_project_box(x - scale_x * bitmap->scaled_left, y - scale_y * bitmap->scaled_top,
                         x + scale_x * bitmap->target_width + scale_x * bitmap->scaled_right,
                         y + scale_y * bitmap->target_height + scale_y * bitmap->scaled_bottom, z);
    float dx = r7f_project_x(x, z), dy = r7f_project_y(y, z);
    float xs = bitmap->scale_x * (box.rx - box.lx) / bitmap->target_width;
    float ys = bitmap->scale_y * (box.by - box.ty) / bitmap->target_height;
    float pu = cx / bitmap->scale_x + bitmap->left, pv = cy / bitmap->scale_y + bitmap->top;
    /* the image's own pixels; with padding, or neighbours on an atlas page, less
       the outermost, which a filtered sample mixes with what lies beyond */
    bool bordered = bitmap->left != 0.0f || bitmap->top != 0.0f || bitmap->right != 0.0f ||
                    bitmap->bottom != 0.0f || al_is_sub_bitmap(bitmap->bitmap);
    float inset = bordered ? 1.0f : 0.0f;
    float u0 = bitmap->left + inset, v0 = bitmap->top + inset;
    float u1 = al_get_bitmap_width(bitmap->bitmap) - bitmap->right - inset;
    float v1 = al_get_bitmap_height(bitmap->bitmap) - bitmap->bottom - inset;
    if(u1 <= u0 || v1 <= v0)
        return false;
    const float corner[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    float c = std::cos(angle), s = std::sin(angle);
    float quad[4][2];
    for(int i = 0; i < 4; i++)
    {
        float u = (corner[i][0] - pu) * xs, v = (corner[i][1] - pv) * ys;
        quad[i][0] = dx + c * u - s * v;
        quad[i][1] = dy + s * u + c * v;
        al_transform_coordinates(al_get_current_transform(), &quad[i][0], &quad[i][1]);
    }
    int l, t, w, h;
    al_get_clipping_rectangle(&l, &t, &w, &h);
    /* a pixel is drawn when its centre lies inside: the outermost centres, a
       little further out to absorb rounding */
    float x0 = l + 0.49f, y0 = t + 0.49f, x1 = l + w - 0.49f, y1 = t + h - 0.49f;
    return _r7f_inside_quad(quad, x0, y0) && _r7f_inside_quad(quad, x1, y0) && _r7f_inside_quad(quad, x1, y1) &&
           _r7f_inside_quad(quad, x0, y1);
}

void r7f_draw_scaled_rotated_bitmap_region(const R7F_BITMAP *bitmap, float sx, float sy, float sw, float sh,
                                           ALLEGRO_COLOR tint, float cx, float cy, float x, float y, float z,
                                           float scale, float angle, int flags)
{
    if(!_r7f_drawable(bitmap) || bitmap->scale_x == 0.0f || bitmap->scale_y == 0.0f)
        return;
    al_draw_tinted_scaled_rotated_bitmap_region(
        bitmap->bitmap, sx / bitmap->scale_x + bitmap->left, sy / bitmap->scale_y + bitmap->top,
        sw / bitmap->scale_x, sh / bitmap->scale_y, tint, cx / bitmap->scale_x, cy / bitmap->scale_y,
        r7f_project_x(x, z), r7f_project_y(y, z), scale * bitmap->scale_x, scale * bitmap->scale_y, angle, flags);
}

void r7f_draw_bitmap_region(const R7F_BITMAP *bitmap, ALLEGRO_COLOR tint, float sx, float sy, float sw, float sh,
                            float x, float y, float z, int flags)
{
    if(!_r7f_drawable(bitmap))
        return;
    float half_w = bitmap->target_width / 2, half_h = bitmap->target_height / 2;
    r7f_draw_scaled_rotated_bitmap_region(bitmap, sx, sy, sw, sh, tint, half_w, half_h, x + half_w, y + half_h, z,
                                          1.0f, 0.0f, flags);
}
