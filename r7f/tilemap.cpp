/* tilemap: tiles, tilesets and layered tile maps, their files and their drawing.
   Files are outside input: counts beyond the capacities or the bytes left, sizes
   outside 1..32767, tile or frame numbers beyond the tileset, NaN floats and short
   reads all fail the load and free what was made. */
#include "r7f/tilemap_internal.h"

#include "r7f/core.h"
#include "r7f/file_internal.h"
#include "r7f/log.h"
#include "r7f/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Eleven letters and the terminating zero fill the 12 bytes, so the zero is written and compared
// as part of the magic.
static const char R7F_TILESET_MAGIC[12] = "R7F_TILESET";
static const char R7F_TILEMAP_MAGIC[12] = "R7F_TILEMAP";
// Bytes 0 to 11 hold the magic and byte 15 the version; bytes 12 to 14 are written as 0 and not
// looked at when reading.
static constexpr int R7F_TILE_FILE_HEADER_SIZE = 16;
static constexpr int R7F_TILE_FILE_VERSION_BYTE = 15;
static constexpr int R7F_TILESET_ATLAS_SIZE = 1024;
static constexpr int R7F_TILESET_ATLAS_BORDERS = 15;

/* ---- small helpers -------------------------------------------------------- */

static int _r7f_positive_mod(int value, int span)
{
    // C++ gives a remainder the sign of the dividend, so a negative one is moved up by the span:
    // -1 over 5 becomes 4, and -5 stays 0. The span must be above 0.
    int rest = value % span;
    return rest < 0 ? rest + span : rest;
}

// Checks tile sizes in a tileset as well as a layer's width and height in tiles. The files store
// the latter in 16 bits, so the upper bound also keeps the casts in the writers lossless.
static bool _r7f_tile_size_ok(int size)
{
    return size >= 1 && size <= R7F_TILEMAP_MAX_SIZE;
}

/* a framework float that must be there and be a number */
static bool _r7f_read_float(ALLEGRO_FILE *fp, float *value)
{
    *value = r7f_fread_float(fp);
    // Infinity passes here; a NaN does not, and the writers refuse it too.
    return !al_feof(fp) && !al_ferror(fp) && !std::isnan(*value);
}

/* false for a wrong magic, a short header or an unknown version */
static bool _r7f_read_tile_file_header(ALLEGRO_FILE *fp, const char magic[12])
{
    uint8_t header[R7F_TILE_FILE_HEADER_SIZE];
    // The null test here is what lets r7f_load_tileset_f and r7f_load_tilemap_f be called with no
    // file, as both read the header before anything else.
    if(!fp || !_r7f_fread_exact(fp, header, sizeof(header)))
        return false;
    return memcmp(header, magic, 12) == 0 && header[R7F_TILE_FILE_VERSION_BYTE] == 0;
}

static bool _r7f_write_tile_file_header(ALLEGRO_FILE *fp, const char magic[12])
{
    uint8_t header[R7F_TILE_FILE_HEADER_SIZE] = {0};
    // The version byte and the three unused bytes keep the 0 from the initializer.
    memcpy(header, magic, 12);
    return al_fwrite(fp, header, sizeof(header)) == sizeof(header);
}

static int64_t _r7f_bytes_left(ALLEGRO_FILE *fp)
{
    // A stream that cannot tell its size reports a negative one. It then counts as endless, so the
    // size check in _r7f_read_layer lets it through and a short read has to end the load.
    int64_t total = al_fsize(fp);
    return total < 0 ? INT64_MAX : total - al_ftell(fp);
}

/* ---- tiles ----------------------------------------------------------------- */

R7F_TILE *r7f_create_tile(void)
{
    // The zeroed tile has no flags and no frames, which makes r7f_get_tile show the tile itself
    // until someone fills them in.
    return static_cast<R7F_TILE *>(calloc(1, sizeof(R7F_TILE)));
}

void r7f_destroy_tile(R7F_TILE *tile)
{
    if(!tile)
        return;
    // The tile owns its animation, so whoever handed it to r7f_add_tile must not destroy it as
    // well.
    r7f_destroy_animation(tile->animation);
    free(tile);
}

static bool _r7f_tile_exists(const R7F_TILESET *tileset, int n)
{
    // The count is a plain field that may be out of step with the array, so the number is held
    // against the capacity too before the slot is read.
    return tileset && n >= 0 && n < tileset->tiles && n < R7F_TILESET_MAX_TILES && tileset->tile[n];
}

// Turns a tile number into the number of the tile to draw at this tick. With frames 4, 5, 6 and
// tick 7, a looping tile gives frame[7 mod 3], which is 5, while a tile flagged to run once stays
// on 6 from tick 3 on. The result is not resolved again, so a frame that names another animated
// tile shows that tile as it is.
int r7f_get_tile(const R7F_TILESET *tileset, int n, int tick)
{
    if(!_r7f_tile_exists(tileset, n))
        return R7F_TILE_NONE;
    const R7F_TILE *tile = tileset->tile[n];
    // Keeps the index within the frame array even when the tile's own count is larger.
    int frames = std::min<int>(tile->frames, R7F_TILE_MAX_FRAMES);
    if(!(tile->flags & R7F_TILE_FLAG_ANIMATED) || frames <= 0)
        return n;
    // A negative tick wraps backwards in both modes: with three frames, tick -1 shows the last
    // one.
    int shown = tick >= frames && (tile->flags & R7F_TILE_FLAG_ONCE) ? tile->frame[frames - 1]
                                                                     : tile->frame[_r7f_positive_mod(tick, frames)];
    // A frame may name a tile that the set does not have; drawing then skips it.
    return _r7f_tile_exists(tileset, shown) ? shown : R7F_TILE_NONE;
}

/* ---- tilesets -------------------------------------------------------------- */

R7F_TILESET *r7f_create_tileset(int tile_width, int tile_height)
{
    R7F_TILESET *tileset = static_cast<R7F_TILESET *>(calloc(1, sizeof(R7F_TILESET)));
    if(tileset)
    {
        // The sizes are taken unchecked, since r7f_load_tileset_f starts from 0 by 0 and fills
        // them in later. Saving refuses a tileset whose sizes are out of range.
        tileset->tile_width = tile_width;
        tileset->tile_height = tile_height;
    }
    return tileset;
}

void r7f_destroy_tileset(R7F_TILESET *tileset)
{
    if(!tileset)
        return;
    for(int i = 0; i < tileset->tiles; i++)
        r7f_destroy_tile(tileset->tile[i]);
    r7f_destroy_atlas(tileset->atlas);
    free(tileset);
}

bool r7f_add_tile(R7F_TILESET *tileset, R7F_ANIMATION *animation)
{
    // On failure the animation still belongs to the caller; on success it belongs to the new tile,
    // whose number is the tile count from before the call.
    if(!tileset || tileset->tiles >= R7F_TILESET_MAX_TILES)
        return false;
    R7F_TILE *tile = r7f_create_tile();
    if(!tile)
        return false;
    tile->animation = animation;
    tileset->tile[tileset->tiles++] = tile;
    return true;
}

bool r7f_atlas_tileset(R7F_TILESET *tileset)
{
    if(!tileset)
        return false;
    // The new atlas is made before the old one is destroyed, so a failure here leaves the tileset
    // with the atlas it had.
    R7F_ATLAS *atlas = r7f_create_atlas(R7F_TILESET_ATLAS_SIZE, R7F_TILESET_ATLAS_SIZE);
    if(!atlas)
        return false;
    r7f_destroy_atlas(tileset->atlas);
    tileset->atlas = atlas;
    // An animation that cannot be added costs only a warning: the rest are still tried and the
    // result stays true.
    for(int i = 0; i < tileset->tiles; i++)
        if(tileset->tile[i]->animation &&
           !r7f_add_animation_to_atlas(atlas, tileset->tile[i]->animation, R7F_TILESET_ATLAS_BORDERS))
            r7f_log(R7F_LOG_WARNING, "sprite sheet failed");
    return true;
}

// Reads in the order _r7f_write_tile writes: animation, flags, user data, frame count, frames. On
// failure the half-read tile is left to the caller, which already has it in the tileset.
static bool _r7f_read_tile(ALLEGRO_FILE *fp, const char *path, R7F_TILE *tile)
{
    tile->animation = r7f_load_animation_f(fp, path, 0);
    if(!tile->animation)
    {
        r7f_log(R7F_LOG_ERROR, "load animation failed");
        return false;
    }
    if(!_r7f_fread32(fp, &tile->flags))
        return false;
    // The user data is in the file only when its flag is set, so the flags must be read first;
    // without it the zeros from creation stay.
    if(tile->flags & R7F_TILE_FLAG_USER_DATA)
        for(int32_t &value : tile->data)
            if(!_r7f_fread32(fp, &value))
                return false;
    // The count is checked at its full 32 bits before it is narrowed and used as the bound of the
    // loop into the fixed frame array.
    int32_t frames = 0;
    if(!_r7f_fread32(fp, &frames) || frames < 0 || frames > R7F_TILE_MAX_FRAMES)
        return false;
    tile->frames = static_cast<int16_t>(frames);
    for(int i = 0; i < frames; i++)
        if(!_r7f_fread16(fp, &tile->frame[i]))
            return false;
    return true;
}

/* every frame names a tile of the set */
static bool _r7f_frames_in_range(const R7F_TILESET *tileset)
{
    // Each tile is dereferenced without a null test, so callers make sure beforehand that the
    // slots up to the count are filled.
    for(int i = 0; i < tileset->tiles; i++)
        for(int f = 0; f < tileset->tile[i]->frames; f++)
            if(tileset->tile[i]->frame[f] < 0 || tileset->tile[i]->frame[f] >= tileset->tiles)
                return false;
    return true;
}

static bool _r7f_read_tileset_body(ALLEGRO_FILE *fp, const char *path, R7F_TILESET *tileset)
{
    int16_t count = 0;
    if(!_r7f_fread16(fp, &count) || count < 0 || count > R7F_TILESET_MAX_TILES)
        return false;
    for(int i = 0; i < count; i++)
    {
        R7F_TILE *tile = r7f_create_tile();
        if(!tile)
            return false;
        // The tile joins the set before it is read, so that r7f_destroy_tileset also frees one
        // that fails halfway.
        tileset->tile[tileset->tiles++] = tile;
        if(!_r7f_read_tile(fp, path, tile))
            return false;
    }
    // The tile sizes and flags follow the tiles in the file. The frame check has to wait until the
    // tiles are in, because a frame may name a later tile: in a set of three, tile 0 may use frame
    // 2.
    return _r7f_fread32(fp, &tileset->tile_width) && _r7f_fread32(fp, &tileset->tile_height) &&
           _r7f_fread32(fp, &tileset->flags) && _r7f_tile_size_ok(tileset->tile_width) &&
           _r7f_tile_size_ok(tileset->tile_height) && _r7f_frames_in_range(tileset);
}

// Leaves the file open whatever the result; the path is only passed on to the animation loader.
R7F_TILESET *r7f_load_tileset_f(ALLEGRO_FILE *fp, const char *path)
{
    if(!_r7f_read_tile_file_header(fp, R7F_TILESET_MAGIC))
        return nullptr;
    R7F_TILESET *tileset = r7f_create_tileset(0, 0);
    if(tileset && !_r7f_read_tileset_body(fp, path, tileset))
    {
        r7f_destroy_tileset(tileset);
        return nullptr;
    }
    return tileset;
}

R7F_TILESET *r7f_load_tileset(const char *path)
{
    ALLEGRO_FILE *fp = r7f_fopen(path, "rb");
    if(!fp)
        return nullptr;
    R7F_TILESET *tileset = r7f_load_tileset_f(fp, path);
    al_fclose(fp);
    return tileset;
}

// Holds the tileset to the limits the loader enforces on counts, sizes and frame numbers, so that
// a save does not produce a file the loader would refuse on those grounds.
static bool _r7f_tileset_is_writable(const R7F_TILESET *tileset)
{
    if(!tileset || tileset->tiles < 0 || tileset->tiles > R7F_TILESET_MAX_TILES ||
       !_r7f_tile_size_ok(tileset->tile_width) || !_r7f_tile_size_ok(tileset->tile_height))
        return false;
    for(int i = 0; i < tileset->tiles; i++)
    {
        const R7F_TILE *tile = tileset->tile[i];
        if(!tile || !tile->animation || tile->frames < 0 || tile->frames > R7F_TILE_MAX_FRAMES)
            return false;
    }
    // Comes last because it relies on the loop above having ruled out null tiles and frame counts
    // beyond the array.
    return _r7f_frames_in_range(tileset);
}

static bool _r7f_write_tile(ALLEGRO_FILE *fp, const R7F_TILE *tile)
{
    // Allegro's write calls return the number of bytes written, so anything but 4 is a failed
    // write; once ok is false, the remaining steps write nothing.
    bool ok = r7f_save_animation_f(tile->animation, fp) && al_fwrite32le(fp, tile->flags) == 4;
    if(tile->flags & R7F_TILE_FLAG_USER_DATA)
        for(int i = 0; ok && i < R7F_TILE_DATA_COUNT; i++)
            ok = al_fwrite32le(fp, tile->data[i]) == 4;
    // Written as 32 bits although the field has 16, as _r7f_read_tile expects.
    ok = ok && al_fwrite32le(fp, tile->frames) == 4;
    for(int i = 0; ok && i < tile->frames; i++)
        ok = al_fwrite16le(fp, tile->frame[i]) == 2;
    return ok;
}

bool r7f_save_tileset_f(const R7F_TILESET *tileset, ALLEGRO_FILE *fp)
{
    // Checked before the first byte, so a refused tileset leaves nothing in the stream.
    if(!fp || !_r7f_tileset_is_writable(tileset))
        return false;
    bool ok = _r7f_write_tile_file_header(fp, R7F_TILESET_MAGIC) &&
              al_fwrite16le(fp, static_cast<int16_t>(tileset->tiles)) == 2;
    for(int i = 0; ok && i < tileset->tiles; i++)
        ok = _r7f_write_tile(fp, tileset->tile[i]);
    return ok && al_fwrite32le(fp, tileset->tile_width) == 4 && al_fwrite32le(fp, tileset->tile_height) == 4 &&
           al_fwrite32le(fp, tileset->flags) == 4;
}

bool r7f_save_tileset(const R7F_TILESET *tileset, const char *path)
{
    // Checked before the file is opened, because opening with "wb" empties an existing file; a
    // tileset that cannot be written thus leaves the old file alone.
    if(!_r7f_tileset_is_writable(tileset))
        return false;
    ALLEGRO_FILE *fp = r7f_fopen(path, "wb");
    if(!fp)
        return false;
    bool ok = r7f_save_tileset_f(tileset, fp);
    // The close comes first in the expression so that it runs even after a failed write. Its
    // result counts too, since buffered bytes may only reach the disk then.
    return al_fclose(fp) && ok;
}

/* ---- tile maps ------------------------------------------------------------- */

R7F_TILEMAP_LAYER *r7f_create_tilemap_layer(int width, int height)
{
    if(!_r7f_tile_size_ok(width) || !_r7f_tile_size_ok(height))
        return nullptr;
    R7F_TILEMAP_LAYER *layer = static_cast<R7F_TILEMAP_LAYER *>(calloc(1, sizeof(R7F_TILEMAP_LAYER)));
    if(!layer)
        return nullptr;
    layer->width = width;
    layer->height = height;
    // Scale 1 and speed 1 make a new layer keep its tile size and move one to one with the camera;
    // a speed of 0.5 would make it scroll half as far.
    layer->scale = 1.0f;
    layer->speed_x = layer->speed_y = 1.0f;
    // The row pointers start out null, which lets r7f_destroy_tilemap_layer free a layer whose
    // rows were only partly allocated.
    layer->data = static_cast<int16_t **>(calloc(height, sizeof(int16_t *)));
    for(int row = 0; layer->data && row < height; row++)
        if(!(layer->data[row] = static_cast<int16_t *>(calloc(width, sizeof(int16_t)))))
            break;
    // The loop stops at the first row that fails, so the last row pointer tells whether they were
    // all made: with height 3 and a failure at row 1, rows 1 and 2 are both null. The height is at
    // least 1 here.
    if(!layer->data || !layer->data[height - 1])
    {
        r7f_destroy_tilemap_layer(layer);
        return nullptr;
    }
    return layer;
}

void r7f_destroy_tilemap_layer(R7F_TILEMAP_LAYER *layer)
{
    if(!layer)
        return;
    for(int row = 0; layer->data && row < layer->height; row++)
        free(layer->data[row]);
    free(layer->data);
    free(layer);
}

R7F_TILEMAP *r7f_create_tilemap(int width, int height, int layers)
{
    // 0 layers is allowed and gives an empty map; the width and height are then not looked at,
    // which r7f_load_tilemap_f makes use of.
    if(layers < 0 || layers > R7F_TILEMAP_MAX_LAYERS)
        return nullptr;
    R7F_TILEMAP *map = static_cast<R7F_TILEMAP *>(calloc(1, sizeof(R7F_TILEMAP)));
    for(int i = 0; map && i < layers; i++)
    {
        map->layer[i] = r7f_create_tilemap_layer(width, height);
        if(!map->layer[i])
        {
            r7f_destroy_tilemap(map);
            return nullptr;
        }
        // Counts only finished layers, so the destroy on failure touches no empty slot.
        map->layers++;
    }
    return map;
}

void r7f_destroy_tilemap(R7F_TILEMAP *map)
{
    if(!map)
        return;
    for(int i = 0; i < map->layers; i++)
        r7f_destroy_tilemap_layer(map->layer[i]);
    free(map);
}

static R7F_TILEMAP_LAYER *_r7f_read_layer(ALLEGRO_FILE *fp)
{
    int16_t width = 0, height = 0;
    // The tile numbers take 2 bytes each, so a layer of 100 by 50 needs 10000 bytes still in the
    // file. Comparing before allocating keeps a few header bytes from claiming gigabytes.
    if(!_r7f_fread16(fp, &width) || !_r7f_fread16(fp, &height) || !_r7f_tile_size_ok(width) ||
       !_r7f_tile_size_ok(height) || static_cast<int64_t>(width) * height * 2 > _r7f_bytes_left(fp))
        return nullptr;
    R7F_TILEMAP_LAYER *layer = r7f_create_tilemap_layer(width, height);
    if(!layer)
        return nullptr;
    bool ok = true;
    // Only negative numbers are refused, as the map does not know which tileset it will be drawn
    // with. A number beyond that tileset is skipped by r7f_get_tile when drawing.
    for(int row = 0; ok && row < height; row++)
        for(int column = 0; ok && column < width; column++)
            ok = _r7f_fread16(fp, &layer->data[row][column]) && layer->data[row][column] >= 0;
    // The order is the file's order and must match the array in _r7f_write_layer.
    float *values[6] = {&layer->x, &layer->y, &layer->z, &layer->scale, &layer->speed_x, &layer->speed_y};
    for(int i = 0; ok && i < 6; i++)
        ok = _r7f_read_float(fp, values[i]);
    if(!ok || !_r7f_fread32(fp, &layer->flags))
    {
        r7f_destroy_tilemap_layer(layer);
        return nullptr;
    }
    return layer;
}

R7F_TILEMAP *r7f_load_tilemap_f(ALLEGRO_FILE *fp)
{
    int16_t count = 0;
    // The header must be read first, as the layer count follows it directly in the file.
    if(!_r7f_read_tile_file_header(fp, R7F_TILEMAP_MAGIC) || !_r7f_fread16(fp, &count) || count < 0 ||
       count > R7F_TILEMAP_MAX_LAYERS)
        return nullptr;
    R7F_TILEMAP *map = r7f_create_tilemap(1, 1, 0);
    bool ok = map != nullptr;
    for(int i = 0; ok && i < count; i++)
    {
        map->layer[i] = _r7f_read_layer(fp);
        // The layer is counted only once it was read whole, so the destroy below sees just
        // complete layers.
        ok = map->layer[i] != nullptr;
        if(ok)
            map->layers++;
    }
    if(!ok || !_r7f_fread32(fp, &map->flags))
    {
        r7f_destroy_tilemap(map);
        return nullptr;
    }
    return map;
}

R7F_TILEMAP *r7f_load_tilemap(const char *path)
{
    ALLEGRO_FILE *fp = r7f_fopen(path, "rb");
    if(!fp)
        return nullptr;
    R7F_TILEMAP *map = r7f_load_tilemap_f(fp);
    al_fclose(fp);
    return map;
}

static bool _r7f_layer_is_writable(const R7F_TILEMAP_LAYER *layer)
{
    // The sizes are checked before the rows are walked, and the tests follow what _r7f_read_layer
    // refuses: sizes out of range, NaN floats and negative tile numbers.
    if(!layer || !layer->data || !_r7f_tile_size_ok(layer->width) || !_r7f_tile_size_ok(layer->height))
        return false;
    const float values[6] = {layer->x, layer->y, layer->z, layer->scale, layer->speed_x, layer->speed_y};
    for(float value : values)
        if(std::isnan(value))
            return false;
    for(int row = 0; row < layer->height; row++)
        for(int column = 0; column < layer->width; column++)
            if(layer->data[row][column] < 0)
                return false;
    return true;
}

static bool _r7f_tilemap_is_writable(const R7F_TILEMAP *map)
{
    if(!map || map->layers < 0 || map->layers > R7F_TILEMAP_MAX_LAYERS)
        return false;
    for(int i = 0; i < map->layers; i++)
        if(!_r7f_layer_is_writable(map->layer[i]))
            return false;
    return true;
}

static bool _r7f_write_layer(ALLEGRO_FILE *fp, const R7F_TILEMAP_LAYER *layer)
{
    // Both sizes were checked against the 16-bit range by _r7f_tilemap_is_writable, so the casts
    // lose nothing.
    bool ok = al_fwrite16le(fp, static_cast<int16_t>(layer->width)) == 2 &&
              al_fwrite16le(fp, static_cast<int16_t>(layer->height)) == 2;
    for(int row = 0; ok && row < layer->height; row++)
        for(int column = 0; ok && column < layer->width; column++)
            ok = al_fwrite16le(fp, layer->data[row][column]) == 2;
    const float values[6] = {layer->x, layer->y, layer->z, layer->scale, layer->speed_x, layer->speed_y};
    for(int i = 0; ok && i < 6; i++)
        ok = r7f_fwrite_float(fp, values[i]);
    return ok && al_fwrite32le(fp, layer->flags) == 4;
}

bool r7f_save_tilemap_f(const R7F_TILEMAP *map, ALLEGRO_FILE *fp)
{
    if(!fp || !_r7f_tilemap_is_writable(map))
        return false;
    bool ok = _r7f_write_tile_file_header(fp, R7F_TILEMAP_MAGIC) &&
              al_fwrite16le(fp, static_cast<int16_t>(map->layers)) == 2;
    for(int i = 0; ok && i < map->layers; i++)
        ok = _r7f_write_layer(fp, map->layer[i]);
    return ok && al_fwrite32le(fp, map->flags) == 4;
}

bool r7f_save_tilemap(const R7F_TILEMAP *map, const char *path)
{
    // As with tilesets, this must precede the open, which would already have emptied the old file.
    if(!_r7f_tilemap_is_writable(map))
        return false;
    ALLEGRO_FILE *fp = r7f_fopen(path, "wb");
    if(!fp)
        return false;
    bool ok = r7f_save_tilemap_f(map, fp);
    return al_fclose(fp) && ok;
}

/* ---- drawing --------------------------------------------------------------- */

/* first drawn index along one axis: one tile before the one at the screen's edge */
static int _r7f_first_index(float position)
{
    // The cast cuts towards zero, so a negative position needs one step more to land at or before
    // its tile: 2.7 gives 2 and then 1, -0.3 gives 0, -1 and then -2. A whole negative position
    // such as -2.0 starts one tile earlier still, at -4.
    int first = static_cast<int>(position);
    if(position < 0.0f)
        first--;
    return first - 1;
}

// Works out which columns and rows of the endlessly repeated layer cover the view. On false the
// index fields of the range are not set and must not be used.
bool _r7f_tilemap_layer_range(const R7F_TILEMAP_LAYER *layer, int tile_width, int tile_height, float camera_x,
                              float camera_y, float camera_z, float view_width, float view_height,
                              R7F_TILEMAP_RANGE *range)
{
    float depth = layer->z - camera_z;
    // The length on screen of one world unit at this depth; taking the difference cancels the
    // projection's own offset, which is handled separately below.
    float unit = r7f_project_x(1.0f, depth) - r7f_project_x(0.0f, depth);
    range->depth = depth;
    range->tile_width = tile_width * layer->scale;
    range->tile_height = tile_height * layer->scale;
    float projected_width = range->tile_width * unit;
    float projected_height = range->tile_height * unit;
    // The column, with its fraction, that lies at screen x 0: the draw position in
    // _r7f_render_normal_tilemap solved for the column. With a unit of 1, no offset, 32-wide tiles
    // at scale 1, layer x 0 and camera x 96, speed 1 gives 3 and speed 0.5 gives 1.5.
    float u = ((camera_x * layer->speed_x - layer->x) * unit) / projected_width -
              r7f_project_x(0.0f, depth) / projected_width;
    float v = ((camera_y * layer->speed_y - layer->y) * unit) / projected_height -
              r7f_project_y(0.0f, depth) / projected_height;
    // The test that follows negates its comparisons so that a NaN is refused as well. Its bounds
    // keep the casts to int and the sums for the last column and row far from overflow.
    float across = view_width / projected_width, down = view_height / projected_height;
    /* a layer at or behind the eye, of scale 0 or with a runaway camera cannot be drawn */
    if(!(projected_width > 0.0f) || !(projected_height > 0.0f) || !std::isfinite(u) || !std::isfinite(v) ||
       std::fabs(u) > 1e9f || std::fabs(v) > 1e9f || !(across < 65536.0f) || !(down < 65536.0f))
        return false;
    range->first_column = _r7f_first_index(u);
    range->first_row = _r7f_first_index(v);
    // The 2 makes up for starting one tile early and for a tile cut by the far edge: at u 2.7 with
    // 10.5 tiles across, the columns run from 1 to 13, and the edge lies at 13.2.
    range->last_column = range->first_column + 2 + static_cast<int>(across);
    range->last_row = range->first_row + 2 + static_cast<int>(down);
    // The first column stays unwrapped for placing tiles, while this one indexes the data: column
    // -2 of a layer 10 wide reads data column 8.
    range->start_column = _r7f_positive_mod(range->first_column, layer->width);
    range->start_row = _r7f_positive_mod(range->first_row, layer->height);
    return true;
}

static void _r7f_draw_tile(const R7F_TILESET *tileset, int number, int tick, ALLEGRO_COLOR tint, float x, float y,
                           float z, float scale)
{
    int shown = r7f_get_tile(tileset, number, tick);
    if(shown == R7F_TILE_NONE)
        return;
    // The tick has chosen the tile and is also handed on to that tile's animation.
    r7f_draw_scaled_animation(tileset->tile[shown]->animation, tint, tick, x, y, z, scale, 0);
}

static void _r7f_render_normal_tilemap(const R7F_TILEMAP_LAYER *layer, const R7F_TILESET *tileset, int tick,
                                       float camera_x, float camera_y, float camera_z, ALLEGRO_COLOR tint)
{
    R7F_TILEMAP_RANGE range;
    if(!_r7f_tilemap_layer_range(layer, tileset->tile_width, tileset->tile_height, camera_x, camera_y, camera_z,
                                 static_cast<float>(r7f_virtual_display_width),
                                 static_cast<float>(r7f_virtual_display_height), &range))
        return;
    // Tile number 0 stands for an empty cell unless the layer is solid, in which case tile 0 is
    // drawn like the others.
    bool solid = layer->flags & R7F_TILEMAP_LAYER_SOLID;
    int row_index = range.start_row;
    for(int row = range.first_row; row <= range.last_row; row++)
    {
        int column_index = range.start_column;
        for(int column = range.first_column; column <= range.last_column; column++)
        {
            int number = layer->data[row_index][column_index];
            // The unwrapped column and row give the place, so repeats of the layer lie side by
            // side. _r7f_tilemap_layer_range inverts this same formula; change the two together or
            // the visible range no longer fits what is drawn.
            if(number != 0 || solid)
                _r7f_draw_tile(tileset, number, tick, tint,
                               column * range.tile_width + layer->x - camera_x * layer->speed_x,
                               row * range.tile_height + layer->y - camera_y * layer->speed_y, range.depth,
                               layer->scale);
            // Runs beside the unwrapped column and starts over at the layer's edge, which is what
            // repeats the layer.
            column_index = column_index + 1 < layer->width ? column_index + 1 : 0;
        }
        row_index = row_index + 1 < layer->height ? row_index + 1 : 0;
    }
}

/* a static layer smaller than the screen repeats, as scrolled layers do */
static void _r7f_render_static_tilemap(const R7F_TILEMAP_LAYER *layer, const R7F_TILESET *tileset, int tick,
                                       ALLEGRO_COLOR tint)
{
    int tw = tileset->tile_width, th = tileset->tile_height;
    // Guards the divisions below, since r7f_create_tileset accepts a size of 0.
    if(tw <= 0 || th <= 0)
        return;
    // The loops include the end value, which covers a remainder: 330 over 32 is 10, and columns 0
    // to 10 are drawn. The camera and the layer's own offset play no part here.
    int columns = r7f_virtual_display_width / tw, rows = r7f_virtual_display_height / th;
    for(int row = 0; row <= rows; row++)
        for(int column = 0; column <= columns; column++)
            _r7f_draw_tile(tileset, layer->data[row % layer->height][column % layer->width], tick, tint,
                           (tw * column) * layer->scale, (th * row) * layer->scale, 0.0f, layer->scale);
}

void r7f_render_tilemap(const R7F_TILEMAP *map, const R7F_TILESET *tileset, int layer, int tick, float camera_x,
                        float camera_y, float camera_z, ALLEGRO_COLOR tint)
{
    if(!map || !tileset || layer < 0 || layer >= map->layers || !map->layer[layer])
        return;
    const R7F_TILEMAP_LAYER *drawn = map->layer[layer];
    bool solid = drawn->flags & R7F_TILEMAP_LAYER_SOLID;
    // The hold state and the blender belong to the caller; both are noted here and put back at the
    // end.
    bool was_held = al_is_bitmap_drawing_held();
    int op, src, dst, alpha_op, alpha_src, alpha_dst;
    al_get_separate_blender(&op, &src, &dst, &alpha_op, &alpha_src, &alpha_dst);
    if(solid)
    {
        // Ending the hold draws what the caller has batched so far, so that it still gets the
        // caller's blender and not the one set next.
        if(was_held)
            al_hold_bitmap_drawing(false);
        // One times the source plus zero times the target: a solid layer overwrites what is
        // beneath it, alpha included.
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    }
    // Holding lets Allegro batch tiles that share a parent bitmap, which is where the atlas from
    // r7f_atlas_tileset pays off.
    al_hold_bitmap_drawing(true);
    if(drawn->flags & R7F_TILEMAP_LAYER_STATIC)
        _r7f_render_static_tilemap(drawn, tileset, tick, tint);
    else
        _r7f_render_normal_tilemap(drawn, tileset, tick, camera_x, camera_y, camera_z, tint);
    // The batched tiles must be drawn before the old blender returns, or they would be blended
    // with it.
    if(solid)
        al_hold_bitmap_drawing(false);
    al_hold_bitmap_drawing(was_held);
    al_set_separate_blender(op, src, dst, alpha_op, alpha_src, alpha_dst);
}
