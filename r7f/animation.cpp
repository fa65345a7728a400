/* animation: handles, the animation file, frame lists and drawing. Files and images
   are always read untracked first and registered with the resource manager by the
   thread that owns the handle, so a worker never touches the resource table. */
#include "r7f/animation.h"
#include "r7f/animation_internal.h"
#include "r7f/atlas.h"
#include "r7f/core.h"
#include "r7f/log.h"
#include "r7f/file.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/view.h"
#include "r7f/bitmap_internal.h"
#include "r7f/config.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Where each image came from, for its resource entry: a blob at an offset inside
   the named file, or (offset 0) the named file is the image itself. */
typedef struct
{
    // Runs parallel to the data's bitmap array: offset[i] belongs to bitmap[i]. In an animation
    // file the 12-byte header and the 2-byte count come before the first image, so 0 is free to
    // mean a whole file.
    int32_t offset[R7F_ANIMATION_MAX_BITMAPS];
} R7F_ANIMATION_ORIGIN;

// Carries one load from the name to the finished data. A direct load frees it at once; in a
// threaded load the handle owns it until r7f_update_animation or r7f_destroy_animation frees it.
struct R7F_ANIMATION_REQUEST
{
    char path[R7F_PATH_SIZE];
    int flags;
    R7F_ANIMATION_DATA *data; /* what a worker read, untracked */
    R7F_ANIMATION_ORIGIN origin;
};

// Made by _r7f_init_animation_system and destroyed by _r7f_exit_animation_system; placeholder data
// reaches it through _r7f_placeholder_bitmaps.
R7F_BITMAP *_r7f_animation_placeholder = nullptr;

/* The placeholder data's bitmaps: never freed, since that data shares them. */
static R7F_ANIMATION_BITMAPS _r7f_placeholder_bitmaps;

/* "VUKRE", six zero bytes and the version written. */
static const unsigned char ani_header[12] = {'V', 'U', 'K', 'R', 'E', 0, 0, 0, 0, 0, 0, 1};

/* Smallest sizes on file of one blob and one frame record. */
#define R7F_ANIMATION_MIN_BLOB  5
// The bitmap index takes 2 bytes, ticks and flags 4 each, which leaves one byte for each of the
// six floats.
#define R7F_ANIMATION_MIN_FRAME 16

/* ---- helpers ------------------------------------------------------------ */

static void **_r7f_slot(ALLEGRO_BITMAP **bitmap)
{
    return reinterpret_cast<void **>(bitmap);
}

/* An untracked record for an image whose flagged sides are one pixel of padding
   each; its target size is the unpadded pixel size. */
static R7F_BITMAP *_r7f_bitmap_record(ALLEGRO_BITMAP *image, int flags)
{
    R7F_BITMAP *bitmap = static_cast<R7F_BITMAP *>(calloc(1, sizeof(R7F_BITMAP)));
    // The image is not destroyed here when memory runs out; it stays with the caller, who has to
    // dispose of it.
    if(!bitmap)
        return nullptr;
    bitmap->bitmap = image;
    bitmap->flags = flags;
    bitmap->left = (flags & R7F_BITMAP_PAD_LEFT) ? 1.0f : 0.0f;
    bitmap->right = (flags & R7F_BITMAP_PAD_RIGHT) ? 1.0f : 0.0f;
    bitmap->top = (flags & R7F_BITMAP_PAD_TOP) ? 1.0f : 0.0f;
    bitmap->bottom = (flags & R7F_BITMAP_PAD_BOTTOM) ? 1.0f : 0.0f;
    // An image 34 pixels wide with padding left and right gets the target width 34 - 1 - 1 = 32.
    // The lower limit 0 catches an image smaller than its padding.
    bitmap->target_width = std::fmax(al_get_bitmap_width(image) - bitmap->left - bitmap->right, 0.0f);
    bitmap->target_height = std::fmax(al_get_bitmap_height(image) - bitmap->top - bitmap->bottom, 0.0f);
    bitmap->scale_x = bitmap->scale_y = 1.0f;
    bitmap->scaled_left = bitmap->left;
    bitmap->scaled_right = bitmap->right;
    bitmap->scaled_top = bitmap->top;
    bitmap->scaled_bottom = bitmap->bottom;
    return bitmap;
}

/* Registers every image of freshly read data in its record's slot. */
static void _r7f_track_animation_bitmaps(R7F_ANIMATION_DATA *data, const R7F_ANIMATION_ORIGIN *origin,
                                         const char *filename, int flags)
{
    for(int i = 0; i < data->bitmaps->count; i++)
    {
        R7F_BITMAP *bitmap = data->bitmaps->bitmap[i];
        int offset = origin->offset[i];
        // A blob is registered with flags 0 because that is how it was loaded from the file; a
        // plain image keeps the flags its padded load was given.
        _r7f_adopt_resource(_r7f_slot(&bitmap->bitmap), bitmap->bitmap, r7f_bitmap_resource_handler_proc, filename,
                            0, offset ? 0 : flags, offset);
    }
}

/* ---- data ----------------------------------------------------------------- */

static R7F_ANIMATION_DATA *_r7f_create_animation_data(void)
{
    // Zeroed memory gives counts of 0 and null pointers, so _r7f_destroy_animation_data can take
    // the data at any stage of being filled.
    R7F_ANIMATION_DATA *data = static_cast<R7F_ANIMATION_DATA *>(calloc(1, sizeof(R7F_ANIMATION_DATA)));
    if(!data)
        return nullptr;
    data->bitmaps = static_cast<R7F_ANIMATION_BITMAPS *>(calloc(1, sizeof(R7F_ANIMATION_BITMAPS)));
    if(!data->bitmaps)
    {
        free(data);
        return nullptr;
    }
    return data;
}

// Frees what the counters cover, so a reader that stops halfway can hand its partial data here. An
// item must therefore be in its array before its counter includes it.
void _r7f_destroy_animation_data(R7F_ANIMATION_DATA *data)
{
    if(!data)
        return;
    for(int i = 0; i < data->frames; i++)
        free(data->frame[i]);
    // Shared data points at the static placeholder array, which must be neither freed nor emptied
    // by one animation among several.
    if(!(data->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS) && data->bitmaps)
    {
        for(int i = 0; i < data->bitmaps->count; i++)
            r7f_destroy_bitmap(data->bitmaps->bitmap[i]);
        free(data->bitmaps);
    }
    free(data);
}

// A frame with zero or negative ticks takes no time: it stays in the frame array but gets no place
// in the cycle.
static int _r7f_positive_ticks(int ticks)
{
    return ticks > 0 ? ticks : 0;
}

/* Every tick of one cycle gets the index of the frame shown then; ticks beyond
   the list's capacity are never stored. */
static void _r7f_animation_data_build_frame_list(R7F_ANIMATION_DATA *data)
{
    int total = 0;
    for(int i = 0; i < data->frames; i++)
    {
        int ticks = _r7f_positive_ticks(data->frame[i]->ticks);
        // Comparing with the room left, and not adding first, keeps a huge tick count from
        // overflowing the sum.
        if(ticks > R7F_ANIMATION_MAX_TICKS - total)
            ticks = R7F_ANIMATION_MAX_TICKS - total;
        // Frames of 2, 0 and 3 ticks fill the list with 0, 0, 2, 2, 2 and make the total 5.
        for(int t = 0; t < ticks; t++)
            data->frame_list[total + t] = i;
        total += ticks;
    }
    data->frame_list_total = total;
}

// Frames may name a bitmap that does not exist, so code that follows a frame's index to its bitmap
// asks here first.
static bool _r7f_valid_bitmap_index(const R7F_ANIMATION_DATA *data, int index)
{
    return data->bitmaps && index >= 0 && index < data->bitmaps->count && data->bitmaps->bitmap[index];
}

/* Appends a frame; a negative width or height becomes the named bitmap's target
   size. Refused when the frames or the cycle's ticks would exceed the capacity. */
static bool _r7f_animation_data_add_frame(R7F_ANIMATION_DATA *data, int bitmap, int ticks, float x, float y, float z,
                                          float width, float height, float angle, int flags)
{
    // Relies on frame_list_total matching the present frames. The refusal comes before the
    // allocation, so the data is unchanged.
    if(data->frames >= R7F_ANIMATION_MAX_FRAMES ||
       _r7f_positive_ticks(ticks) > R7F_ANIMATION_MAX_TICKS - data->frame_list_total)
        return false;
    R7F_ANIMATION_FRAME *frame = static_cast<R7F_ANIMATION_FRAME *>(malloc(sizeof(R7F_ANIMATION_FRAME)));
    if(!frame)
        return false;
    // Without a valid bitmap there is no target size to take, and a negative width or height is
    // stored as it is.
    bool named = _r7f_valid_bitmap_index(data, bitmap);
    if(width < 0.0f && named)
        width = data->bitmaps->bitmap[bitmap]->target_width;
    if(height < 0.0f && named)
        height = data->bitmaps->bitmap[bitmap]->target_height;
    *frame = {bitmap, x, y, z, width, height, angle, ticks, flags};
    data->frame[data->frames++] = frame;
    // Rebuilt on every append because the capacity check of the next call reads the new total.
    _r7f_animation_data_build_frame_list(data);
    return true;
}

/* One white frame over the shared placeholder bitmap. */
static R7F_ANIMATION_DATA *_r7f_create_placeholder_data(void)
{
    R7F_ANIMATION_DATA *data = static_cast<R7F_ANIMATION_DATA *>(calloc(1, sizeof(R7F_ANIMATION_DATA)));
    if(!data)
        return nullptr;
    data->bitmaps = &_r7f_placeholder_bitmaps;
    // The flag has to be set along with the borrowed array, or destroying this data would free
    // static memory.
    data->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    if(!_r7f_animation_data_add_frame(data, 0, 1, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0))
    {
        // The record itself is the one thing owned at this point, so a plain free is enough.
        free(data);
        return nullptr;
    }
    return data;
}

/* Data of one frame showing one image, sized by its bitmap's target size. */
static R7F_ANIMATION_DATA *_r7f_image_animation_data(ALLEGRO_BITMAP *image, int flags)
{
    // Takes over the image in every case: on success it belongs to the data, on failure it is
    // destroyed.
    R7F_ANIMATION_DATA *data = _r7f_create_animation_data();
    R7F_BITMAP *bitmap = data ? _r7f_bitmap_record(image, flags) : nullptr;
    if(!bitmap)
    {
        // No record holds the image yet, so destroying the data would not reach it.
        al_destroy_bitmap(image);
        _r7f_destroy_animation_data(data);
        return nullptr;
    }
    // From here on the image goes with the data, and the failure below needs no destroy of its own
    // for it.
    data->bitmaps->bitmap[data->bitmaps->count++] = bitmap;
    // The sizes of -1 make _r7f_animation_data_add_frame take the bitmap's target size, which
    // leaves out the padding.
    if(!_r7f_animation_data_add_frame(data, 0, 1, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 0))
    {
        _r7f_destroy_animation_data(data);
        return nullptr;
    }
    return data;
}

/* ---- reading the file ------------------------------------------------------ */

static bool _r7f_read_int16(ALLEGRO_FILE *file, int16_t *out)
{
    // Low byte first and signed: the bytes 44 and 1 give 300, and 255 with 255 gives -1, which
    // _r7f_count_fits refuses as a count.
    unsigned char b[2];
    if(al_fread(file, b, 2) != 2)
        return false;
    *out = static_cast<int16_t>(b[0] | b[1] << 8);
    return true;
}

static bool _r7f_read_int32(ALLEGRO_FILE *file, int32_t *out)
{
    // Low byte first. The top byte is made unsigned before its shift, since a value of 128 or more
    // moved up 24 bits does not fit a signed int.
    unsigned char b[4];
    if(al_fread(file, b, 4) != 4)
        return false;
    *out = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

/* Whether a count of records of at least min_size bytes each fits the capacity
   and the bytes left in the file (when the file knows its size). */
static bool _r7f_count_fits(ALLEGRO_FILE *file, int count, int capacity, int min_size)
{
    // A bad count is turned away before anything is allocated or read for it.
    if(count < 0 || count > capacity)
        return false;
    int64_t size = al_fsize(file), position = al_ftell(file);
    // A hundred frames need at least 1600 bytes after the count. The product is taken in 64 bits,
    // and when size or position is unknown the check passes and the single reads have to find the
    // end.
    return size < 0 || position < 0 || static_cast<int64_t>(count) * min_size <= size - position;
}

static bool _r7f_read_frame(ALLEGRO_FILE *file, R7F_ANIMATION_FRAME *frame)
{
    int16_t bitmap;
    if(!_r7f_read_int16(file, &bitmap))
        return false;
    float value[6];
    for(float &v : value)
    {
        // NaN counts as a failed read, so a stored NaN is refused as well; _r7f_frame_savable
        // keeps such values from being written.
        v = r7f_fread_float(file);
        if(std::isnan(v))
            return false;
    }
    *frame = {bitmap, value[0], value[1], value[2], value[3], value[4], value[5], 0, 0};
    return _r7f_read_int32(file, &frame->ticks) && _r7f_read_int32(file, &frame->flags);
}

// On failure the images read so far stay in the data, and the caller destroys them with it.
static bool _r7f_read_animation_bitmaps(ALLEGRO_FILE *file, R7F_ANIMATION_DATA *data, int flags,
                                        R7F_ANIMATION_ORIGIN *origin)
{
    int16_t count;
    if(!_r7f_read_int16(file, &count) ||
       !_r7f_count_fits(file, count, R7F_ANIMATION_MAX_BITMAPS, R7F_ANIMATION_MIN_BLOB))
        return false;
    for(int i = 0; i < count; i++)
    {
        // The position is taken before the image is read, because reading moves it on.
        int64_t offset = al_ftell(file);
        // Zero is reserved for a plain image file, and the origin keeps 32 bits, so a position
        // outside that range cannot be recorded.
        if(offset <= 0 || offset > INT32_MAX)
            return false;
        origin->offset[i] = static_cast<int32_t>(offset);
        ALLEGRO_BITMAP *image = r7f_load_allegro_bitmap_f(file, 0);
        // The flags describe padding already present in the stored pixels; they shape the record,
        // not the loading of the blob.
        R7F_BITMAP *bitmap = image ? _r7f_bitmap_record(image, flags) : nullptr;
        if(!bitmap)
        {
            // An image without a record is in no array yet and would be lost if it were not
            // destroyed here.
            if(image)
                al_destroy_bitmap(image);
            return false;
        }
        data->bitmaps->bitmap[data->bitmaps->count++] = bitmap;
    }
    return true;
}

// The bitmaps must have been read already, as each frame's index is checked against them.
static bool _r7f_read_animation_frames(ALLEGRO_FILE *file, R7F_ANIMATION_DATA *data)
{
    int16_t count;
    if(!_r7f_read_int16(file, &count) ||
       !_r7f_count_fits(file, count, R7F_ANIMATION_MAX_FRAMES, R7F_ANIMATION_MIN_FRAME))
        return false;
    int total = 0;
    for(int i = 0; i < count; i++)
    {
        R7F_ANIMATION_FRAME *frame = static_cast<R7F_ANIMATION_FRAME *>(malloc(sizeof(R7F_ANIMATION_FRAME)));
        if(!frame)
            return false;
        // Added to the array before it is filled, so that a failed read below leaves it where the
        // destroy finds it.
        data->frame[data->frames++] = frame;
        if(!_r7f_read_frame(file, frame) || !_r7f_valid_bitmap_index(data, frame->bitmap))
            return false;
        int ticks = _r7f_positive_ticks(frame->ticks);
        // A cycle that is too long makes the file invalid here, whereas the frame list builder
        // would cut it short.
        if(ticks > R7F_ANIMATION_MAX_TICKS - total)
            return false;
        total += ticks;
    }
    return true;
}

/* Reads an animation file untracked; none for anything that is not a whole,
   consistent animation of version 0 or 1. */
static R7F_ANIMATION_DATA *_r7f_read_animation_data(ALLEGRO_FILE *file, int flags, R7F_ANIMATION_ORIGIN *origin)
{
    unsigned char header[12];
    // Just the first 11 bytes must match; the twelfth is the version and is judged by itself.
    if(!file || al_fread(file, header, 12) != 12 || memcmp(header, ani_header, 11) != 0)
        return nullptr;
    // Read as signed, so a byte of 255 becomes -1 and is refused.
    int version = static_cast<int8_t>(header[11]);
    if(version < 0 || version > 1)
        return nullptr;
    R7F_ANIMATION_DATA *data = _r7f_create_animation_data();
    if(!data)
        return nullptr;
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    // The order is the order in the file, and the first failure stops the rest. The result is kept
    // in a variable because the state stored above must be restored on failure too.
    bool read = _r7f_read_animation_bitmaps(file, data, flags, origin) && _r7f_read_animation_frames(file, data) &&
                _r7f_read_int32(file, &data->flags);
    al_restore_state(&state);
    /* Bitmaps read from a file are always the animation's own. */
    data->flags &= ~R7F_ANIMATION_FLAG_SHARED_BITMAPS;
    if(!read)
    {
        _r7f_destroy_animation_data(data);
        return nullptr;
    }
    // The frame reader fills the frame array alone; without this step the total would stay 0 and
    // no tick would find a frame.
    _r7f_animation_data_build_frame_list(data);
    return data;
}

// Reads and registers in one go, so it belongs on the thread that owns the handle. The file stays
// open and remains the caller's.
R7F_ANIMATION_DATA *_r7f_load_animation_data_f(ALLEGRO_FILE *file, const char *filename, int bitmap_flags)
{
    // Needs no initial values: an offset is set for each image read, and registering visits just
    // the images counted in the data.
    R7F_ANIMATION_ORIGIN origin;
    R7F_ANIMATION_DATA *data = _r7f_read_animation_data(file, bitmap_flags, &origin);
    if(data)
        _r7f_track_animation_bitmaps(data, &origin, filename ? filename : "", bitmap_flags);
    return data;
}

/* ---- loading -------------------------------------------------------------- */

/* Fills the request's path and the handle's target size from the name. */
static bool _r7f_read_animation_name(const char *name, R7F_ANIMATION *animation, R7F_ANIMATION_REQUEST *request)
{
    static const char *const fallbacks[] = {"Animation", "Bitmap", nullptr};
    return _r7f_read_description_name(name, fallbacks, request->path, sizeof(request->path),
                                      &animation->target_width, &animation->target_height);
}

/* The request's file as an animation file, else as a plain image; untracked. */
static R7F_ANIMATION_DATA *_r7f_read_animation_source(R7F_ANIMATION_REQUEST *request)
{
    ALLEGRO_FILE *file = r7f_fopen(request->path, "rb");
    // Any failure of the animation reader leads to the attempt as a plain image, so a file need
    // not tell its kind by its name.
    R7F_ANIMATION_DATA *data = file ? _r7f_read_animation_data(file, request->flags, &request->origin) : nullptr;
    if(file)
        al_fclose(file);
    if(data)
        return data;
    ALLEGRO_STATE state;
    _r7f_begin_unpreserved(&state);
    ALLEGRO_BITMAP *image = _r7f_load_allegro_bitmap_padded(request->path, request->flags);
    al_restore_state(&state);
    if(!image)
        return nullptr;
    // The failed attempt as an animation may have left an offset here, such as 14 for a first
    // blob, which would register the plain image as part of a file.
    request->origin.offset[0] = 0;
    return _r7f_image_animation_data(image, request->flags);
}

// The procedure for direct loads. It runs on the owner's thread and so registers the images
// itself, unlike _r7f_load_animation_off_thread.
static void *_r7f_load_actual_animation_data(void *data)
{
    if(!data)
        return _r7f_create_placeholder_data();
    R7F_ANIMATION_REQUEST *request = static_cast<R7F_ANIMATION_REQUEST *>(data);
    R7F_ANIMATION_DATA *result = _r7f_read_animation_source(request);
    if(result)
        _r7f_track_animation_bitmaps(result, &request->origin, request->path, request->flags);
    return result;
}

/* What the loader holds for a threaded load until its worker is done; the
   handle shows placeholder data of its own meanwhile. */
static char _r7f_pending_animation;

/* The worker reads untracked into the request; the update adopts the data. */
static void *_r7f_load_animation_off_thread(void *data)
{
    if(!data)
        return &_r7f_pending_animation;
    R7F_ANIMATION_REQUEST *request = static_cast<R7F_ANIMATION_REQUEST *>(data);
    // The request is returned even if reading failed, with null data in it; r7f_update_animation
    // learns of the failure from that field.
    request->data = _r7f_read_animation_source(request);
    return request;
}

/* Destroys data that a worker read and no update collected. */
static void _r7f_destroy_uncollected_animation(void *object)
{
    // The marker is a static byte and not a request, so it must not be cast to one.
    if(!object || object == &_r7f_pending_animation)
        return;
    R7F_ANIMATION_REQUEST *request = static_cast<R7F_ANIMATION_REQUEST *>(object);
    // Destroys the data alone. The request belongs to the handle, which frees it after the loader
    // has gone.
    _r7f_destroy_animation_data(request->data);
    request->data = nullptr;
}

// Applies the size asked for in the name to each frame, one axis at a time. With a target width of
// 64 and no height, a frame of 32 x 32 becomes 64 x 32.
static void _r7f_fix_animation_frames(R7F_ANIMATION *animation)
{
    R7F_ANIMATION_DATA *data = animation->data;
    for(int i = 0; data && i < data->frames; i++)
    {
        if(animation->target_width > 0.0f)
            data->frame[i]->width = animation->target_width;
        if(animation->target_height > 0.0f)
            data->frame[i]->height = animation->target_height;
    }
}

// A threaded load returns at once with placeholder data, and r7f_update_animation has to be called
// until it brings in the real data. Null means that the load could not start or, when direct, that
// it failed.
R7F_ANIMATION *r7f_load_animation(const char *name, int bitmap_flags, bool threaded)
{
    if(!name)
        return nullptr;
    R7F_ANIMATION *animation = static_cast<R7F_ANIMATION *>(calloc(1, sizeof(R7F_ANIMATION)));
    R7F_ANIMATION_REQUEST *request = static_cast<R7F_ANIMATION_REQUEST *>(calloc(1, sizeof(R7F_ANIMATION_REQUEST)));
    if(!animation || !request || !(animation->loader = r7f_create_object_loader()) ||
       !_r7f_read_animation_name(name, animation, request))
    {
        // The handle does not hold the request yet, so it is freed separately. Either pointer may
        // be null here.
        free(request);
        r7f_destroy_animation(animation);
        return nullptr;
    }
    request->flags = bitmap_flags;
    if(threaded)
    {
        // Handed to the handle before the worker starts, so that r7f_destroy_animation finds it at
        // any later moment.
        animation->request = request;
        animation->data = _r7f_create_placeholder_data();
        // The worker starts only when the placeholder data exists; otherwise the handle is
        // destroyed below with nothing running.
        if(animation->data)
            r7f_load_object(animation->loader, _r7f_load_animation_off_thread, _r7f_destroy_uncollected_animation,
                            request, true);
    }
    else
    {
        animation->data = static_cast<R7F_ANIMATION_DATA *>(
            r7f_load_object(animation->loader, _r7f_load_actual_animation_data, nullptr, request, false));
        r7f_fetch_object(animation->loader);
        // A direct load is done with its request. The handle's request field stays null, which
        // tells r7f_update_animation that nothing is pending.
        free(request);
    }
    if(!animation->data)
    {
        r7f_destroy_animation(animation);
        return nullptr;
    }
    // Placeholder data gets the target size too, so a handle with a size in its name already draws
    // at that size while loading.
    _r7f_fix_animation_frames(animation);
    return animation;
}

// Call it on the thread that owns the handle. True means nothing to do, still loading or just
// completed; false means a null handle or a load that failed, and the failure is told once.
bool r7f_update_animation(R7F_ANIMATION *animation)
{
    if(!animation)
        return false;
    if(!animation->request || !animation->loader || !r7f_object_ready(animation->loader))
        return true;
    // Comes before the request is freed, since the object the loader holds is that very request.
    r7f_fetch_object(animation->loader);
    R7F_ANIMATION_REQUEST *request = animation->request;
    // With the field cleared, later updates return early and r7f_destroy_animation does not free
    // the request again.
    animation->request = nullptr;
    // The placeholder data goes even when the load failed. The handle then has null data, and the
    // lookups find no frame to draw.
    _r7f_destroy_animation_data(animation->data);
    animation->data = request->data;
    R7F_ANIMATION_DATA *data = request->data;
    if(data)
    {
        // Converting is left to this thread and done before the images are registered.
        for(int i = 0; i < data->bitmaps->count; i++)
            _r7f_convert_unpreserved(data->bitmaps->bitmap[i]->bitmap);
        _r7f_track_animation_bitmaps(data, &request->origin, request->path, request->flags);
        // The size given to the placeholder frame went with its data, so the new frames need it
        // applied again.
        _r7f_fix_animation_frames(animation);
    }
    free(request);
    return data != nullptr;
}

// An empty animation without loader or request. Bitmaps should be added before frames that take
// their size from them with a negative width or height.
R7F_ANIMATION *r7f_create_animation(void)
{
    R7F_ANIMATION *animation = static_cast<R7F_ANIMATION *>(calloc(1, sizeof(R7F_ANIMATION)));
    if(!animation)
        return nullptr;
    animation->data = _r7f_create_animation_data();
    if(!animation->data)
    {
        free(animation);
        return nullptr;
    }
    return animation;
}

// When the file cannot be read the handle is still returned, but with null data; null comes back
// only for a lack of memory.
R7F_ANIMATION *r7f_load_animation_f(ALLEGRO_FILE *file, const char *filename, int bitmap_flags)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    if(!animation)
        return nullptr;
    _r7f_destroy_animation_data(animation->data);
    animation->data = _r7f_load_animation_data_f(file, filename, bitmap_flags);
    return animation;
}

void r7f_destroy_animation(R7F_ANIMATION *animation)
{
    if(!animation)
        return;
    /* Joins a running worker and destroys data it read that was never collected. */
    if(animation->loader)
        r7f_destroy_object_loader(animation->loader);
    // Must follow the loader's end, because a running worker reads the path in the request and
    // writes its data there.
    free(animation->request);
    _r7f_destroy_animation_data(animation->data);
    free(animation);
}

/* A record of its own for a copy of the source's image. */
static R7F_BITMAP *_r7f_clone_bitmap(const R7F_BITMAP *source)
{
    R7F_BITMAP *copy = static_cast<R7F_BITMAP *>(malloc(sizeof(R7F_BITMAP)));
    if(!copy)
        return nullptr;
    *copy = *source;
    // The loader and request belong to the source; sharing them would have two records dispose of
    // the same objects.
    copy->loader = nullptr;
    copy->request = nullptr;
    copy->bitmap = nullptr;
    // A source without an image, for instance one not loaded yet, cannot be cloned. On success the
    // copied image is held through the copy's own slot.
    if(!source->bitmap || !r7f_clone_resource(_r7f_slot(&copy->bitmap), source->bitmap))
    {
        free(copy);
        return nullptr;
    }
    return copy;
}

// The copy must be fresh data with an empty bitmap array. On failure it keeps the bitmaps cloned
// so far, and the caller destroys it.
static bool _r7f_clone_bitmaps(const R7F_ANIMATION_DATA *source, R7F_ANIMATION_DATA *copy)
{
    if(source->flags & R7F_ANIMATION_FLAG_SHARED_BITMAPS)
    {
        // The clone's own array is replaced by the borrowed one, and the flag is set at once, so a
        // later failure does not free the placeholder.
        free(copy->bitmaps);
        copy->bitmaps = source->bitmaps;
        copy->flags = R7F_ANIMATION_FLAG_SHARED_BITMAPS;
        return true;
    }
    // Copying in order without gaps keeps the indexes equal, so the frames' bitmap numbers hold in
    // the clone.
    for(int i = 0; i < source->bitmaps->count; i++)
    {
        R7F_BITMAP *bitmap = source->bitmaps->bitmap[i] ? _r7f_clone_bitmap(source->bitmaps->bitmap[i]) : nullptr;
        if(!bitmap)
        {
            r7f_log(R7F_LOG_ERROR, "failed to clone bitmap");
            return false;
        }
        copy->bitmaps->bitmap[copy->bitmaps->count++] = bitmap;
    }
    return true;
}

// The loader and request are not carried over: the clone of a handle that is still loading keeps
// its placeholder data for good.
R7F_ANIMATION *r7f_clone_animation(const R7F_ANIMATION *animation)
{
    if(!animation || !animation->data)
        return nullptr;
    R7F_ANIMATION *clone = r7f_create_animation();
    if(!clone)
        return nullptr;
    const R7F_ANIMATION_DATA *source = animation->data;
    bool copied = _r7f_clone_bitmaps(source, clone->data);
    for(int i = 0; copied && i < source->frames; i++)
    {
        const R7F_ANIMATION_FRAME *f = source->frame[i];
        copied = _r7f_animation_data_add_frame(clone->data, f->bitmap, f->ticks, f->x, f->y, f->z, f->width,
                                               f->height, f->angle, f->flags);
    }
    if(!copied)
    {
        r7f_destroy_animation(clone);
        return nullptr;
    }
    // Brings over the remaining flags, such as R7F_ANIMATION_FLAG_ONCE. The shared flag already
    // agrees, as _r7f_clone_bitmaps followed the source in it.
    clone->data->flags = source->flags;
    return clone;
}

/* ---- writing the file ------------------------------------------------------ */

static bool _r7f_frame_savable(const R7F_ANIMATION_DATA *data, const R7F_ANIMATION_FRAME *frame)
{
    // The reader takes NaN for a failed read, so one such value would make the whole file
    // unreadable.
    const float value[6] = {frame->x, frame->y, frame->z, frame->width, frame->height, frame->angle};
    for(float v : value)
    {
        if(std::isnan(v))
            return false;
    }
    return _r7f_valid_bitmap_index(data, frame->bitmap);
}

/* Only what the reader reads back as it was written. */
static bool _r7f_animation_savable(const R7F_ANIMATION_DATA *data)
{
    // The same limits as in _r7f_count_fits, so the counts written are ones the reader accepts.
    if(!data->bitmaps || data->bitmaps->count < 0 || data->bitmaps->count > R7F_ANIMATION_MAX_BITMAPS ||
       data->frames < 0 || data->frames > R7F_ANIMATION_MAX_FRAMES)
        return false;
    for(int i = 0; i < data->bitmaps->count; i++)
    {
        if(!data->bitmaps->bitmap[i] || !data->bitmaps->bitmap[i]->bitmap)
            return false;
    }
    int total = 0;
    for(int i = 0; i < data->frames; i++)
    {
        int ticks = _r7f_positive_ticks(data->frame[i]->ticks);
        // Matches the tick limit of _r7f_read_animation_frames; a longer cycle would be written
        // but refused on loading.
        if(!_r7f_frame_savable(data, data->frame[i]) || ticks > R7F_ANIMATION_MAX_TICKS - total)
            return false;
        total += ticks;
    }
    return true;
}

static bool _r7f_write_frame(ALLEGRO_FILE *file, const R7F_ANIMATION_FRAME *frame)
{
    // The order and widths must mirror _r7f_read_frame: index, six floats, ticks, flags. A change
    // here needs the same change there.
    bool written = al_fwrite16le(file, static_cast<int16_t>(frame->bitmap)) == 2;
    const float value[6] = {frame->x, frame->y, frame->z, frame->width, frame->height, frame->angle};
    for(float v : value)
        written = written && r7f_fwrite_float(file, v);
    return written && al_fwrite32le(file, frame->ticks) == 4 && al_fwrite32le(file, frame->flags) == 4;
}

// The checks come before the first byte, so an animation that cannot be saved leaves the file
// untouched. A write that fails later leaves a partial file.
bool r7f_save_animation_f(const R7F_ANIMATION *animation, ALLEGRO_FILE *file)
{
    if(!animation || !animation->data || !file || !_r7f_animation_savable(animation->data))
        return false;
    const R7F_ANIMATION_DATA *data = animation->data;
    if(al_fwrite(file, ani_header, sizeof(ani_header)) != sizeof(ani_header) ||
       al_fwrite16le(file, static_cast<int16_t>(data->bitmaps->count)) != 2)
        return false;
    for(int i = 0; i < data->bitmaps->count; i++)
    {
        // The image is written whole, padding included, but its padding flags are not stored.
        // Loading must be given the same bitmap flags to get the same target sizes.
        if(!r7f_save_allegro_bitmap_f(file, data->bitmaps->bitmap[i]->bitmap))
        {
            r7f_log(R7F_LOG_ERROR, "failed to save bitmap");
            return false;
        }
    }
    if(al_fwrite16le(file, static_cast<int16_t>(data->frames)) != 2)
        return false;
    for(int i = 0; i < data->frames; i++)
    {
        if(!_r7f_write_frame(file, data->frame[i]))
            return false;
    }
    /* Who owns the bitmaps is no property of the file. */
    return al_fwrite32le(file, data->flags & ~R7F_ANIMATION_FLAG_SHARED_BITMAPS) == 4;
}

bool r7f_save_animation(const R7F_ANIMATION *animation, const char *filename)
{
    ALLEGRO_FILE *file = r7f_fopen(filename, "wb");
    if(!file)
        return false;
    bool saved = r7f_save_animation_f(animation, file);
    // The close comes first in the expression so that it happens even after a failed save. Its
    // result counts, since buffered data may fail to reach the disk only then.
    return al_fclose(file) && saved;
}

/* ---- editing and lookup ---------------------------------------------------- */

bool r7f_animation_add_bitmap(R7F_ANIMATION *animation, R7F_BITMAP *bitmap)
{
    // For an animation with bitmaps of its own, true means that it takes the bitmap over and
    // destroys it later; after false the bitmap is still the caller's.
    if(!animation || !animation->data || !animation->data->bitmaps || !bitmap)
        return false;
    R7F_ANIMATION_BITMAPS *bitmaps = animation->data->bitmaps;
    if(bitmaps->count >= R7F_ANIMATION_MAX_BITMAPS)
        return false;
    bitmaps->bitmap[bitmaps->count++] = bitmap;
    return true;
}

// The later bitmaps move down by one while the frames keep their numbers: after deleting bitmap 1,
// a frame naming 2 shows what was bitmap 3.
bool r7f_animation_delete_bitmap(R7F_ANIMATION *animation, int index)
{
    if(!animation || !animation->data || !animation->data->bitmaps)
        return false;
    R7F_ANIMATION_BITMAPS *bitmaps = animation->data->bitmaps;
    if(index < 0 || index >= bitmaps->count)
        return false;
    r7f_destroy_bitmap(bitmaps->bitmap[index]);
    // The ranges overlap, hence memmove. For the last bitmap the length is 0.
    memmove(&bitmaps->bitmap[index], &bitmaps->bitmap[index + 1],
            (bitmaps->count - index - 1) * sizeof(R7F_BITMAP *));
    bitmaps->count--;
    return true;
}

// ticks stands after angle here but after bitmap in the internal function. The bitmap index is not
// checked: a frame naming a missing bitmap is accepted, takes its ticks and draws nothing.
bool r7f_animation_add_frame(R7F_ANIMATION *animation, int bitmap, float x, float y, float z, float width,
                             float height, float angle, int ticks, int flags)
{
    if(!animation || !animation->data)
        return false;
    return _r7f_animation_data_add_frame(animation->data, bitmap, ticks, x, y, z, width, height, angle, flags);
}

bool r7f_animation_delete_frame(R7F_ANIMATION *animation, int index)
{
    if(!animation || !animation->data)
        return false;
    R7F_ANIMATION_DATA *data = animation->data;
    if(index < 0 || index >= data->frames)
        return false;
    free(data->frame[index]);
    memmove(&data->frame[index], &data->frame[index + 1], (data->frames - index - 1) * sizeof(R7F_ANIMATION_FRAME *));
    data->frames--;
    // The frames after the deleted one have new indexes and the cycle is shorter, so the old list
    // no longer fits.
    _r7f_animation_data_build_frame_list(data);
    return true;
}

// Needed after the ticks of a frame got from r7f_animation_get_frame were changed directly, since
// the list holds the old durations until then. True even for a null animation.
bool r7f_animation_build_frame_list(R7F_ANIMATION *animation)
{
    if(animation && animation->data)
        _r7f_animation_data_build_frame_list(animation->data);
    return true;
}

R7F_ANIMATION_FRAME *r7f_animation_get_frame(const R7F_ANIMATION *animation, int tick)
{
    const R7F_ANIMATION_DATA *data = animation ? animation->data : nullptr;
    // A total of 0, as with frames that all have no ticks, would otherwise be a division by zero
    // below.
    if(!data || data->frames <= 0 || data->frame_list_total <= 0)
        return nullptr;
    int total = data->frame_list_total;
    int index;
    // A one-shot animation stays on its last shown frame. Otherwise the tick wraps, also below
    // zero: with a total of 5, tick 7 finds entry 2 and tick -1 finds entry 4.
    if(tick >= total && (data->flags & R7F_ANIMATION_FLAG_ONCE))
        index = data->frame_list[total - 1];
    else
        index = data->frame_list[(tick % total + total) % total];
    return index >= 0 && index < data->frames ? data->frame[index] : nullptr;
}

R7F_BITMAP *r7f_animation_get_bitmap(const R7F_ANIMATION *animation, int tick)
{
    const R7F_ANIMATION_FRAME *frame = r7f_animation_get_frame(animation, tick);
    if(!frame || !_r7f_valid_bitmap_index(animation->data, frame->bitmap))
        return nullptr;
    return animation->data->bitmaps->bitmap[frame->bitmap];
}

bool r7f_add_animation_to_atlas(R7F_ATLAS *atlas, R7F_ANIMATION *animation, int border_flags)
{
    if(!animation || !animation->data || !animation->data->bitmaps)
        return false;
    // A bitmap that cannot be added does not stop the others; false tells that at least one
    // failed.
    bool all = true;
    for(int i = 0; i < animation->data->bitmaps->count; i++)
    {
        if(!r7f_add_bitmap_to_atlas(atlas, &animation->data->bitmaps->bitmap[i]->bitmap, border_flags))
            all = false;
    }
    return all;
}

/* ---- start-up and shutdown ------------------------------------------------ */

bool _r7f_init_animation_system(void)
{
    // Must run before the first threaded load, whose placeholder data points at this bitmap.
    _r7f_animation_placeholder = r7f_create_bitmap(1, 1, -1, -1, 0);
    if(!_r7f_animation_placeholder)
        return false;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(_r7f_animation_placeholder->bitmap);
    // White, so that a tint shows as its own colour. The target bitmap is stored before and
    // restored after, as painting needs to change it.
    al_clear_to_color(r7f_color_white);
    al_restore_state(&state);
    _r7f_placeholder_bitmaps.bitmap[0] = _r7f_animation_placeholder;
    _r7f_placeholder_bitmaps.count = 1;
    return true;
}

void _r7f_exit_animation_system(void)
{
    r7f_destroy_bitmap(_r7f_animation_placeholder);
    _r7f_animation_placeholder = nullptr;
    // Data that still borrows this array now finds no valid bitmap, so drawing it does nothing,
    // and destroying it leaves the array alone.
    _r7f_placeholder_bitmaps.bitmap[0] = nullptr;
    _r7f_placeholder_bitmaps.count = 0;
}

/* ---- drawing -------------------------------------------------------------- */

/* The frame shown at the tick with its bitmap record; false when either is missing. */
static bool _r7f_frame_to_draw(const R7F_ANIMATION *animation, int tick, const R7F_ANIMATION_FRAME **frame,
                               const R7F_BITMAP **bitmap)
{
    *frame = r7f_animation_get_frame(animation, tick);
    if(!*frame || !_r7f_valid_bitmap_index(animation->data, (*frame)->bitmap))
        return false;
    *bitmap = animation->data->bitmaps->bitmap[(*frame)->bitmap];
    // A record may exist without an image; such a frame is not drawn.
    return (*bitmap)->bitmap != nullptr;
}

/* The flip in effect and the offsets that mirror the frame about the box of the
   animation's first frame. */
static int handle_vh_flip(const R7F_ANIMATION *animation, const R7F_ANIMATION_FRAME *frame, int flags, float *dx,
                          float *dy)
{
    // A flip asked for by both the caller and the frame cancels out. Flag bits other than the two
    // flips are dropped.
    int effective = (flags ^ frame->flags) & (ALLEGRO_FLIP_HORIZONTAL | ALLEGRO_FLIP_VERTICAL);
    // Exists because the callers found a frame first. With a first frame at x 0 and width 32, a
    // frame at x 4 and width 8 gets dx = 32 - 8 - 8 = 16 and lands at 20, 4 from the right edge
    // instead of the left.
    const R7F_ANIMATION_FRAME *first = animation->data->frame[0];
    *dx = (effective & ALLEGRO_FLIP_HORIZONTAL) ? 2 * first->x + first->width - 2 * frame->x - frame->width : 0.0f;
    *dy = (effective & ALLEGRO_FLIP_VERTICAL) ? 2 * first->y + first->height - 2 * frame->y - frame->height : 0.0f;
    return effective;
}

/* The frame's size relative to its bitmap's target size; false when either is 0. */
static bool _r7f_frame_ratio(const R7F_ANIMATION_FRAME *frame, const R7F_BITMAP *bitmap, float *kx, float *ky)
{
    // A frame 64 wide over a target width of 32 gives the ratio 2. Zero ratios are refused because
    // the callers divide by them.
    if(bitmap->target_width == 0.0f || bitmap->target_height == 0.0f)
        return false;
    *kx = frame->width / bitmap->target_width;
    *ky = frame->height / bitmap->target_height;
    return *kx != 0.0f && *ky != 0.0f;
}

void r7f_draw_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z,
                        int flags)
{
    r7f_draw_scaled_animation(animation, tint, tick, x, y, z, 1.0f, flags);
}

void r7f_draw_scaled_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y,
                               float z, float scale, int flags)
{
    const R7F_ANIMATION_FRAME *frame;
    const R7F_BITMAP *bitmap;
    if(!_r7f_frame_to_draw(animation, tick, &frame, &bitmap))
        return;
    float dx, dy;
    int effective = handle_vh_flip(animation, frame, flags, &dx, &dy);
    // The frame's place and its mirror offset grow with the scale, so the frames keep their
    // positions relative to each other; the depth is added unscaled.
    r7f_draw_scaled_bitmap(bitmap, tint, x + scale * (frame->x + dx), y + scale * (frame->y + dy), z + frame->z,
                           scale * frame->width, scale * frame->height, effective);
}

void r7f_draw_rotated_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx, float cy,
                                float x, float y, float z, float angle, int flags)
{
    r7f_draw_rotated_scaled_animation(animation, tint, tick, cx, cy, x, y, z, angle, 1.0f, flags);
}

void r7f_draw_rotated_scaled_animation(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float cx,
                                       float cy, float x, float y, float z, float angle, float scale, int flags)
{
    const R7F_ANIMATION_FRAME *frame;
    const R7F_BITMAP *bitmap;
    float kx, ky;
    if(!_r7f_frame_to_draw(animation, tick, &frame, &bitmap) || !_r7f_frame_ratio(frame, bitmap, &kx, &ky))
        return;
    float dx, dy;
    int effective = handle_vh_flip(animation, frame, flags, &dx, &dy);
    // The bitmap call expects the centre in the bitmap's own target units: with kx 2, a cx of 32
    // becomes 16, and the scale kx * scale enlarges it again.
    r7f_draw_scaled_rotated_bitmap(bitmap, tint, cx / kx - frame->x, cy / ky - frame->y, x + dx, y + dy,
                                   z + frame->z, angle, kx * scale, ky * scale, effective);
}

bool r7f_rotated_scaled_animation_covers_clip(const R7F_ANIMATION *animation, int tick, float cx, float cy, float x,
                                              float y, float z, float angle, float scale)
{
    const R7F_ANIMATION_FRAME *frame;
    const R7F_BITMAP *bitmap;
    float kx, ky, dx, dy;
    if(!_r7f_frame_to_draw(animation, tick, &frame, &bitmap) || !_r7f_frame_ratio(frame, bitmap, &kx, &ky))
        return false;
    // No flags come from the caller, so just the frame's own flip counts. The offsets are what is
    // needed here, not the returned flip.
    handle_vh_flip(animation, frame, 0, &dx, &dy);
    // These position and scale arguments must stay equal to those in
    // r7f_draw_rotated_scaled_animation, or the answer would not fit what is drawn.
    return r7f_scaled_rotated_bitmap_covers_clip(bitmap, cx / kx - frame->x, cy / ky - frame->y, x + dx, y + dy,
                                                 z + frame->z, angle, kx * scale, ky * scale);
}

bool r7f_measure_animation_cover(const R7F_ANIMATION *animation, int tick, R7F_BITMAP_COVER *cover)
{
    const R7F_ANIMATION_FRAME *frame;
    const R7F_BITMAP *bitmap;
    *cover = R7F_BITMAP_COVER();
    // The cover was reset first, so without a frame to draw the caller gets the default value
    // along with false.
    return _r7f_frame_to_draw(animation, tick, &frame, &bitmap) && r7f_measure_bitmap_cover(bitmap, cover);
}

/* The region is in frame units; the position is projected at z and the depth
   factor scales both axes. */
void r7f_draw_scaled_rotated_animation_region(const R7F_ANIMATION *animation, float sx, float sy, float sw, float sh,
                                              ALLEGRO_COLOR tint, int tick, float cx, float cy, float x, float y,
                                              float z, float scale, float angle, int flags)
{
    const R7F_ANIMATION_FRAME *frame;
    const R7F_BITMAP *bitmap;
    float d, e;
    // The two scales are divisors below, so a zero in either means there is nothing to draw.
    if(!_r7f_frame_to_draw(animation, tick, &frame, &bitmap) || !_r7f_frame_ratio(frame, bitmap, &d, &e) ||
       bitmap->scale_x == 0.0f || bitmap->scale_y == 0.0f)
        return;
    // The distance between two projected points one unit apart is the enlargement at depth z.
    float k = r7f_project_x(1.0f, z) - r7f_project_x(0.0f, z);
    float px = 1.0f / bitmap->scale_x, py = 1.0f / bitmap->scale_y;
    // Dividing by d and e leads to target units, px and py lead on to image pixels, and left and
    // top skip the padding. With d 2, scale_x 0.5 and left 1, an sx of 16 becomes 16 / 2 * 2 + 1 =
    // 17. The drawing scale multiplies by the same factors, so the region keeps its size in frame
    // units.
    al_draw_tinted_scaled_rotated_bitmap_region(
        bitmap->bitmap, sx / d * px + bitmap->left, sy / e * py + bitmap->top, sw / d * px, sh / e * py, tint,
        (cx / d - frame->x) * px, (cy / e - frame->y) * py, r7f_project_x(x, z), r7f_project_y(y, z),
        k * scale * d * bitmap->scale_x, k * scale * e * bitmap->scale_y, angle, flags);
}
