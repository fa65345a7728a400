/* collision_tilemap: wrapping collision tile grids, the side, floor and slope tests of
   a collision box against them, position corrections, and the map file.
   Tile arithmetic is floor-based, so a negative coordinate lies in the tile to its
   left or above (tile top of -1 is -16 for 16-pixel tiles), and every lookup wraps. */
#include "r7f/collision_tilemap.h"

#include "r7f/file_internal.h"
#include "r7f/platform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Finds where a moving box meets a wrapping grid of tiles, and loads, saves and frees that grid.
// The box must be moved first: the crossing tests compare a sample point's old and new offset
// within a tile and see a crossing where the offset jumps against the motion. Flat sides are
// settled by tile flags, while a fall is also tried against slope bytes, the surface's depth below
// the tile top for a pixel column. After a hit, the correction functions use the same old and new
// positions, so they must run before the next move.
static const char R7F_CTILEMAP_MAGIC[13] = "R7F_CTILEMAP";
// The magic with its ending zero fills bytes 0 to 12, bytes 13 and 14 are written as zero, and
// byte 15 is the version.
static constexpr int R7F_CTILEMAP_HEADER_SIZE = 16;
static constexpr int R7F_CTILEMAP_VERSION_BYTE = 15;

// While true, the load and bottom tests report the branch they took through r7f_debug_message;
// results do not depend on it.
bool r7f_collision_tilemap_trace = false;

/* ---- geometry ------------------------------------------------------------ */

static void _r7f_trace(const char *word)
{
    if(r7f_collision_tilemap_trace)
        r7f_debug_message("%s\n", word);
}

/* value brought into [0, span); 0 for values that are not finite */
static float _r7f_wrap(float value, float span)
{
    if(!std::isfinite(value))
        return 0.0f;
    // fmod keeps the sign of the value, so -1 in a span of 64 gives -1 and is lifted to 63.
    float wrapped = std::fmod(value, span);
    if(wrapped < 0.0f)
        wrapped += span;
    // Adding the span to a tiny negative value can round to the span itself, which would lie one
    // past the last tile, so that case becomes 0.
    return wrapped < span ? wrapped : 0.0f;
}

/* Top (or left) edge of the tile holding a coordinate. Worked in doubles, which hold
   every whole float exactly, so no coordinate overflows on the way. */
static float _r7f_tile_start(float value, int size)
{
    if(!std::isfinite(value))
        return 0.0f;
    double whole = std::floor(static_cast<double>(value));
    // For 20.7 and size 16 the rest is 4 and the start is 16; for -0.5 the floor is -1, the rest
    // becomes 15 and the start is -16. The result is not wrapped to the map, so it can be compared
    // with box coordinates.
    double rest = std::fmod(whole, static_cast<double>(size));
    if(rest < 0.0)
        rest += size;
    return static_cast<float>(whole - rest);
}

static int _r7f_slope_index(float value, int size)
{
    return static_cast<int>(_r7f_wrap(value, static_cast<float>(size))) % size;
}

/* a tile's slope byte along one of its sides; 0 for a tile without slope bytes */
static int _r7f_slope_byte(const R7F_COLLISION_TILE *tile, float along, int size)
{
    return tile->slope ? tile->slope[_r7f_slope_index(along, size)] : 0;
}

// One array serves lookups along x and along y, so it is as long as the longer side: a 16 x 32
// tile has 32 slope bytes.
static int _r7f_slope_size(int tile_width, int tile_height)
{
    return std::max(tile_width, tile_height);
}

// The lower bound of 1 also protects the divisions by a tile size and the index of the last row.
static bool _r7f_size_ok(int size)
{
    return size >= 1 && size <= R7F_COLLISION_TILEMAP_MAX_SIZE;
}

/* ---- creation ------------------------------------------------------------ */

R7F_COLLISION_TILEMAP *r7f_create_collision_tilemap(int width, int height, int tile_width, int tile_height)
{
    if(!_r7f_size_ok(width) || !_r7f_size_ok(height) || !_r7f_size_ok(tile_width) || !_r7f_size_ok(tile_height))
        return nullptr;
    R7F_COLLISION_TILEMAP *map = static_cast<R7F_COLLISION_TILEMAP *>(calloc(1, sizeof(R7F_COLLISION_TILEMAP)));
    if(!map)
        return nullptr;
    map->width = width;
    map->height = height;
    map->tile_width = tile_width;
    map->tile_height = tile_height;
    // Zeroed rows and tiles mean null pointers and no flags, which lets
    // r7f_destroy_collision_tilemap free a map that is only partly built.
    map->tile = static_cast<R7F_COLLISION_TILE **>(calloc(height, sizeof(R7F_COLLISION_TILE *)));
    for(int row = 0; map->tile && row < height; row++)
    {
        map->tile[row] = static_cast<R7F_COLLISION_TILE *>(calloc(width, sizeof(R7F_COLLISION_TILE)));
        if(!map->tile[row])
            break;
    }
    // Rows are filled in order and the loop stops at the first failure, so a last row that is
    // present proves that all rows are.
    if(!map->tile || !map->tile[height - 1])
    {
        r7f_destroy_collision_tilemap(map);
        return nullptr;
    }
    return map;
}

void r7f_destroy_collision_tilemap(R7F_COLLISION_TILEMAP *map)
{
    if(!map)
        return;
    // The map owns its rows and its tiles' data and slope arrays, so those must come from malloc
    // or calloc. A missing row array or row, left by a failed creation, is skipped.
    for(int row = 0; map->tile && row < map->height; row++)
    {
        for(int column = 0; map->tile[row] && column < map->width; column++)
        {
            free(map->tile[row][column].data);
            free(map->tile[row][column].slope);
        }
        free(map->tile[row]);
    }
    free(map->tile);
    free(map);
}

/* ---- file ---------------------------------------------------------------- */

static bool _r7f_read_header(ALLEGRO_FILE *fp)
{
    uint8_t header[R7F_CTILEMAP_HEADER_SIZE];
    if(!_r7f_fread_exact(fp, header, sizeof(header)))
    {
        _r7f_trace("read failed");
        return false;
    }
    // The compared length includes the ending zero, so a longer word that merely starts the same
    // is refused.
    if(memcmp(header, R7F_CTILEMAP_MAGIC, sizeof(R7F_CTILEMAP_MAGIC)) != 0)
    {
        _r7f_trace("collision header fail");
        return false;
    }
    return header[R7F_CTILEMAP_VERSION_BYTE] == 0;
}

/* bytes a tile takes at the least, so a map cannot claim more tiles than the file holds */
static int64_t _r7f_smallest_tile_size(int32_t map_flags)
{
    // Four bytes of flags, plus one for the data count and one for the slope marker when the map
    // has them. With both, a 100 x 100 map needs at least 60000 bytes.
    int64_t size = 4;
    if(map_flags & R7F_COLLISION_TILEMAP_FLAG_USER_DATA)
        size++;
    if(map_flags & R7F_COLLISION_TILEMAP_FLAG_SLOPE_DATA)
        size++;
    return size;
}

static bool _r7f_body_fits(ALLEGRO_FILE *fp, int width, int height, int32_t map_flags)
{
    int64_t total = al_fsize(fp);
    if(total < 0)
        return true; /* a stream of unknown size: short reads still fail the load */
    // Counted from the current position, so this must run after the header, sizes and flags have
    // been read and before the map is allocated.
    int64_t left = total - al_ftell(fp);
    return static_cast<int64_t>(width) * height * _r7f_smallest_tile_size(map_flags) <= left;
}

// Reads data, slope and flags in the order _r7f_write_tile writes them. On failure the tile may be
// half filled; its arrays already hang on the map, so the caller frees them by destroying the map.
static bool _r7f_read_tile(ALLEGRO_FILE *fp, const R7F_COLLISION_TILEMAP *map, R7F_COLLISION_TILE *tile)
{
    if(map->flags & R7F_COLLISION_TILEMAP_FLAG_USER_DATA)
    {
        // The count is a single byte, 0 to 255, and a count of 0 leaves data null.
        int count = al_fgetc(fp);
        if(count == EOF)
            return false;
        if(count > 0)
        {
            tile->data = static_cast<int32_t *>(calloc(count, sizeof(int32_t)));
            if(!tile->data)
                return false;
            tile->data_count = count;
            for(int i = 0; i < count; i++)
                if(!_r7f_fread32(fp, &tile->data[i]))
                    return false;
        }
    }
    if(map->flags & R7F_COLLISION_TILEMAP_FLAG_SLOPE_DATA)
    {
        int marker = al_fgetc(fp);
        if(marker == EOF)
            return false;
        // A nonzero marker means slope bytes follow. Their number is not stored but follows from
        // the tile size, which must therefore be set in the map already.
        if(marker != 0)
        {
            int size = _r7f_slope_size(map->tile_width, map->tile_height);
            tile->slope = static_cast<int8_t *>(malloc(size));
            if(!tile->slope || !_r7f_fread_exact(fp, tile->slope, size))
                return false;
        }
    }
    return _r7f_fread32(fp, &tile->flags);
}

R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap_f(ALLEGRO_FILE *fp)
{
    if(!fp || !_r7f_read_header(fp))
        return nullptr;
    int size[4];
    int32_t flags = 0;
    // The order is width, height, tile width, tile height, as signed 16-bit values; negative ones
    // fail the size checks. The tile sizes are checked later, by r7f_create_collision_tilemap.
    for(int &value : size)
    {
        int16_t stored = 0;
        if(!_r7f_fread16(fp, &stored))
            return nullptr;
        value = stored;
    }
    if(!_r7f_fread32(fp, &flags) || !_r7f_size_ok(size[0]) || !_r7f_size_ok(size[1]) ||
       !_r7f_body_fits(fp, size[0], size[1], flags))
        return nullptr;
    R7F_COLLISION_TILEMAP *map = r7f_create_collision_tilemap(size[0], size[1], size[2], size[3]);
    if(!map)
        return nullptr;
    // Must be set before the tiles are read, because _r7f_read_tile decides by these flags which
    // parts a tile has.
    map->flags = flags;
    bool ok = true;
    for(int row = 0; ok && row < map->height; row++)
        for(int column = 0; ok && column < map->width; column++)
            ok = _r7f_read_tile(fp, map, &map->tile[row][column]);
    if(!ok)
    {
        r7f_destroy_collision_tilemap(map);
        return nullptr;
    }
    return map;
}

R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap(const char *path)
{
    ALLEGRO_FILE *fp = r7f_fopen(path, "rb");
    if(!fp)
        return nullptr;
    R7F_COLLISION_TILEMAP *map = r7f_load_collision_tilemap_f(fp);
    al_fclose(fp);
    return map;
}

static bool _r7f_map_is_writable(const R7F_COLLISION_TILEMAP *map)
{
    if(!map || !map->tile || !_r7f_size_ok(map->width) || !_r7f_size_ok(map->height) ||
       !_r7f_size_ok(map->tile_width) || !_r7f_size_ok(map->tile_height))
        return false;
    // Without the user data flag the counts are not written, so they need no check.
    if(!(map->flags & R7F_COLLISION_TILEMAP_FLAG_USER_DATA))
        return true;
    for(int row = 0; row < map->height; row++)
        for(int column = 0; column < map->width; column++)
        {
            const R7F_COLLISION_TILE &tile = map->tile[row][column];
            if(tile.data_count < 0 || tile.data_count > R7F_COLLISION_TILE_MAX_DATA ||
               (tile.data_count > 0 && !tile.data))
                return false;
        }
    return true;
}

static bool _r7f_write16(ALLEGRO_FILE *fp, int value)
{
    return al_fwrite16le(fp, static_cast<int16_t>(value)) == 2;
}

// The parts written depend on the map's flags, not on the tile: data or slope bytes of a tile are
// left out when the map's flag for them is clear.
static bool _r7f_write_tile(ALLEGRO_FILE *fp, const R7F_COLLISION_TILEMAP *map, const R7F_COLLISION_TILE *tile)
{
    bool ok = true;
    if(map->flags & R7F_COLLISION_TILEMAP_FLAG_USER_DATA)
    {
        ok = al_fputc(fp, tile->data_count) != EOF;
        for(int i = 0; ok && i < tile->data_count; i++)
            ok = al_fwrite32le(fp, tile->data[i]) == 4;
    }
    if(ok && (map->flags & R7F_COLLISION_TILEMAP_FLAG_SLOPE_DATA))
    {
        size_t size = _r7f_slope_size(map->tile_width, map->tile_height);
        // The marker is written even for a tile without slope bytes, since the reader expects one
        // per tile when the map has slope data.
        ok = al_fputc(fp, tile->slope ? 1 : 0) != EOF && (!tile->slope || al_fwrite(fp, tile->slope, size) == size);
    }
    return ok && al_fwrite32le(fp, tile->flags) == 4;
}

bool r7f_save_collision_tilemap_f(const R7F_COLLISION_TILEMAP *map, ALLEGRO_FILE *fp)
{
    if(!fp || !_r7f_map_is_writable(map))
        return false;
    uint8_t header[R7F_CTILEMAP_HEADER_SIZE] = {0};
    memcpy(header, R7F_CTILEMAP_MAGIC, sizeof(R7F_CTILEMAP_MAGIC));
    bool ok = al_fwrite(fp, header, sizeof(header)) == sizeof(header) && _r7f_write16(fp, map->width) &&
              _r7f_write16(fp, map->height) && _r7f_write16(fp, map->tile_width) &&
              _r7f_write16(fp, map->tile_height) && al_fwrite32le(fp, map->flags) == 4;
    for(int row = 0; ok && row < map->height; row++)
        for(int column = 0; ok && column < map->width; column++)
            ok = _r7f_write_tile(fp, map, &map->tile[row][column]);
    return ok;
}

bool r7f_save_collision_tilemap(const R7F_COLLISION_TILEMAP *map, const char *path)
{
    // Checked before opening, because mode "wb" empties an existing file; a map that cannot be
    // written leaves the old file as it was.
    if(!_r7f_map_is_writable(map))
        return false;
    ALLEGRO_FILE *fp = r7f_fopen(path, "wb");
    if(!fp)
        return false;
    bool ok = r7f_save_collision_tilemap_f(map, fp);
    // The close is evaluated first, so the file is closed after a failed write as well, and a
    // failed close also counts as a failed save.
    return al_fclose(fp) && ok;
}

/* ---- tile queries -------------------------------------------------------- */

int r7f_get_collision_tile_x(const R7F_COLLISION_TILEMAP *map, float x)
{
    float span = static_cast<float>(map->tile_width) * static_cast<float>(map->width);
    // With 4 columns of 16 pixels, x 70 wraps to 6 and gives column 0, and x -1 wraps to 63 and
    // gives column 3. A very large float span can be rounded up, so min holds the result to the
    // last column.
    return std::min(static_cast<int>(_r7f_wrap(x, span)) / map->tile_width, map->width - 1);
}

int r7f_get_collision_tile_y(const R7F_COLLISION_TILEMAP *map, float y)
{
    float span = static_cast<float>(map->tile_height) * static_cast<float>(map->height);
    return std::min(static_cast<int>(_r7f_wrap(y, span)) / map->tile_height, map->height - 1);
}

R7F_COLLISION_TILE *r7f_get_collision_tile(const R7F_COLLISION_TILEMAP *map, float x, float y)
{
    // The pointer leads into the map and stays the map's. Coordinates that wrap to the same cell
    // give the same pointer, which the bottom test relies on when it compares tiles.
    return &map->tile[r7f_get_collision_tile_y(map, y)][r7f_get_collision_tile_x(map, x)];
}

int r7f_get_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *map, float x, float y, int mask)
{
    return r7f_get_collision_tile(map, x, y)->flags & mask;
}

int32_t r7f_get_collision_tilemap_data(const R7F_COLLISION_TILEMAP *map, float x, float y, int index)
{
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(map, x, y);
    // Missing data and a bad index give 0, which looks the same as a stored 0.
    if(!tile->data || index < 0 || index >= tile->data_count)
        return 0;
    return tile->data[index];
}

bool r7f_check_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *map, float x, float y, int flags, int not_flags)
{
    int tile_flags = r7f_get_collision_tile(map, x, y)->flags;
    // One bit of flags is enough, but a single bit of not_flags refuses the tile. With flags 0 the
    // result is false.
    return (tile_flags & flags) && !(tile_flags & not_flags);
}

static bool _r7f_tile_has(const R7F_COLLISION_TILEMAP *map, float x, float y, int flags)
{
    return r7f_get_collision_tilemap_flag(map, x, y, flags) != 0;
}

// Unlike _r7f_tile_has, which accepts one matching bit, this asks for the whole mask, for example
// a tile that is both sloped and solid on top.
static bool _r7f_tile_has_all(const R7F_COLLISION_TILEMAP *map, float x, float y, int flags)
{
    return r7f_get_collision_tilemap_flag(map, x, y, flags) == flags;
}

/* ---- the box's reference points ------------------------------------------ */

typedef struct R7F_EDGE_POINT
{
    float x, y;         /* where the list's point 0 is now */
    float old_x, old_y; /* where it was before the move */
} R7F_EDGE_POINT;

static R7F_EDGE_POINT _r7f_edge_point(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_POINT &point)
{
    // Each axis keeps its own old value: after a move in x alone, old_y is still that of the last
    // vertical move.
    return {object->x + point.x, object->y + point.y, object->old_x + point.x, object->old_y + point.y};
}

static float _r7f_box_height(const R7F_COLLISION_OBJECT *object)
{
    // The distance between inclusive edges, one less than the height: 31 for a 32 pixel box. The
    // corrections subtract another 1 to make up for it.
    return object->bottom.point[0].y - object->top.point[0].y;
}

static float _r7f_cell_offset(float value, int size)
{
    return _r7f_wrap(value, static_cast<float>(size));
}

/* ---- side tests ---------------------------------------------------------- */

enum R7F_SIDE
{
    R7F_SIDE_TOP,
    R7F_SIDE_LEFT,
    R7F_SIDE_RIGHT
};

static bool _r7f_point_crossed(R7F_SIDE side, float nx, float ny, float ox, float oy, int tw, int th)
{
    // Going up or left, the offset in the tile shrinks until an edge is crossed and then jumps up:
    // with 16 pixel tiles, y from 33 to 30 goes from offset 1 to 14. Going right it drops instead.
    // This reads moves shorter than a tile; a move of exactly one tile leaves the offset
    // unchanged.
    switch(side)
    {
    case R7F_SIDE_TOP:
        return _r7f_cell_offset(ny, th) > _r7f_cell_offset(oy, th);
    case R7F_SIDE_LEFT:
        return _r7f_cell_offset(nx, tw) > _r7f_cell_offset(ox, tw);
    default:
        return _r7f_cell_offset(nx, tw) < _r7f_cell_offset(ox, tw);
    }
}

static bool _r7f_side_collides(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map,
                               const R7F_COLLISION_LIST &list, R7F_SIDE side, int solid_flag)
{
    for(int i = 0; i < list.count; i++)
    {
        R7F_EDGE_POINT p = _r7f_edge_point(object, list.point[i]);
        // The point must have entered the tile with this move, so a box already inside a solid
        // tile is not reported.
        if(_r7f_point_crossed(side, p.x, p.y, p.old_x, p.old_y, map->tile_width, map->tile_height) &&
           _r7f_tile_has(map, p.x, p.y, solid_flag))
            return true;
    }
    return false;
}

bool r7f_check_tilemap_collision_top(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    // The sign of the motion must be checked first, since the offset comparison means a crossing
    // for one direction alone. Going up, the box meets the bottom side of the tile.
    return object->vy < 0 && _r7f_side_collides(object, map, object->top, R7F_SIDE_TOP, R7F_COLLISION_FLAG_SOLID_BOTTOM);
}

bool r7f_check_tilemap_collision_left(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    return object->vx < 0 &&
           _r7f_side_collides(object, map, object->left, R7F_SIDE_LEFT, R7F_COLLISION_FLAG_SOLID_RIGHT);
}

bool r7f_check_tilemap_collision_right(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    return object->vx > 0 &&
           _r7f_side_collides(object, map, object->right, R7F_SIDE_RIGHT, R7F_COLLISION_FLAG_SOLID_LEFT);
}

bool r7f_check_tilemap_collision(const R7F_COLLISION_OBJECT *, const R7F_COLLISION_TILEMAP *)
{
    return false;
}

/* ---- the bottom test ----------------------------------------------------- */

/* the four tiles of a downward move and the slope rules between them */
typedef struct R7F_BOTTOM_MOVE
{
    const R7F_COLLISION_TILEMAP *map;
    // The middle bottom point: bx, by after the move and obx, oby before it.
    float bx, by, obx, oby;
    // The first letter tells which x was used and the second which y, n for new and o for old: on
    // is the tile at the new x and the old y.
    const R7F_COLLISION_TILE *nn, *oo, *on, *no;
} R7F_BOTTOM_MOVE;

/* the slope surface of a tile at column c in the tile row of r */
static float _r7f_surface(const R7F_BOTTOM_MOVE &move, const R7F_COLLISION_TILE *tile, float c, float r)
{
    // The slope byte counts down from the tile top: for r 40, 16 pixel tiles and a byte of 5, the
    // surface is at 32 + 5 = 37.
    return _r7f_tile_start(r, move.map->tile_height) + _r7f_slope_byte(tile, c, move.map->tile_width);
}

/* the old bottom was on or above the surface and the new one is below it */
static bool _r7f_lands(const R7F_BOTTOM_MOVE &move, const R7F_COLLISION_TILE *tile, float c, float r)
{
    if(!tile->slope)
        return false;
    float surface = _r7f_surface(move, tile, c, r);
    // With the surface at 37, a bottom going from 36 to 39 lands. Starting at 37 still counts, but
    // ending at 37 does not.
    return move.oby <= surface && surface < move.by;
}

/* the surface under the new x has come up past the old bottom */
static bool _r7f_rises(const R7F_BOTTOM_MOVE &move)
{
    if(!move.no->slope)
        return false;
    // Both heights come from the same tile and row, at the old and the new x. With the old bottom
    // at 40, a surface of 41 at the old x and 38 at the new x is a rise: the box walked into the
    // slope.
    return move.oby <= _r7f_surface(move, move.no, move.obx, move.by) &&
           _r7f_surface(move, move.no, move.bx, move.by) < move.oby;
}

// Hands the result through, so it can stand in an || chain, where the first success ends the chain
// and reports its word.
static bool _r7f_traced(bool result, const char *word)
{
    if(result)
        _r7f_trace(word);
    return result;
}

/* whether a bottom point crossed a row, and whether a crossing point met a floor */
static bool _r7f_bottom_points_cross(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map,
                                     bool *crossed)
{
    *crossed = false;
    for(int i = 0; i < object->bottom.count; i++)
    {
        R7F_EDGE_POINT p = _r7f_edge_point(object, object->bottom.point[i]);
        // Going down, the offset drops when a row is crossed: y from 30 to 33 with 16 pixel tiles
        // goes from 14 to 1.
        if(_r7f_cell_offset(p.y, map->tile_height) < _r7f_cell_offset(p.old_y, map->tile_height))
        {
            if(_r7f_tile_has(map, p.x, p.y, R7F_COLLISION_FLAG_SOLID_TOP))
                return true;
            *crossed = true;
        }
    }
    return false;
}

static bool _r7f_bottom_slope_tests(const R7F_BOTTOM_MOVE &move, bool crossed)
{
    // While the point stays in one tile there is one surface to try, either fallen through or
    // risen from below.
    if(move.nn == move.oo)
        return _r7f_traced(_r7f_lands(move, move.nn, move.bx, move.by), "test 1") ||
               _r7f_traced(_r7f_rises(move), "test 3");
    bool same_column =
        r7f_get_collision_tile_x(move.map, move.bx) == r7f_get_collision_tile_x(move.map, move.obx);
    // The row changed, so the surface in the old row at the new x can have been passed as well as
    // the one in the new row.
    if(move.on != move.nn && crossed)
    {
        // Each surface is measured with the row its tile was taken from; mixing them would put it
        // a tile too high or too low.
        if(_r7f_traced(_r7f_lands(move, move.on, move.bx, move.oby), "test 2") ||
           _r7f_traced(_r7f_lands(move, move.nn, move.bx, move.by), "test 2b") ||
           (same_column && _r7f_traced(_r7f_rises(move), "test 3")))
            return true;
    }
    else if(same_column && _r7f_traced(_r7f_rises(move), "test 3"))
        return true;
    _r7f_trace("pregap");
    // Repeats test 2b, as test 8 repeats test 2, so these two can succeed only for moves that did
    // not enter the crossing branch above.
    if(_r7f_traced(_r7f_lands(move, move.nn, move.bx, move.by), "test 4"))
        return true;
    if(move.oo->slope)
        _r7f_trace("would 5");
    // Catches a point that fell through the surface of the tile it left, measured at the old x.
    if(_r7f_traced(_r7f_lands(move, move.oo, move.obx, move.oby), "test 5"))
        return true;
    if(move.on->slope)
        _r7f_trace("would 8");
    if(_r7f_traced(_r7f_lands(move, move.on, move.bx, move.oby), "test 8"))
        return true;
    if(!move.no->slope || !move.nn->slope)
        return false;
    _r7f_trace("would 9");
    // A move within one column has already failed this as test 3, so it can succeed here only when
    // the column changed.
    return _r7f_traced(_r7f_rises(move), "test 9");
}

bool r7f_check_tilemap_collision_bottom(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    // Written as a negation so that a motion that is not a number is refused too. The count
    // matters because point 0 is read below.
    if(!(object->vy > 0) || object->bottom.count <= 0)
        return false;
    bool crossed = false;
    // Flat floors are tried with every bottom point and settle the matter; slopes are then tried
    // with the middle point alone.
    if(_r7f_bottom_points_cross(object, map, &crossed))
        return true;
    R7F_EDGE_POINT p = _r7f_edge_point(object, object->bottom.point[0]);
    bool slope_beside = _r7f_tile_has(map, p.old_x, p.y, R7F_COLLISION_FLAG_SLOPE);
    if(slope_beside)
        _r7f_trace("pxslope");
    // No slope at the new point, beside it at the old x, or above it in the row just left means
    // there is no surface to test.
    if(!slope_beside && !_r7f_tile_has(map, p.x, p.y, R7F_COLLISION_FLAG_SLOPE) &&
       !(crossed && _r7f_tile_has(map, p.x, p.old_y, R7F_COLLISION_FLAG_SLOPE)))
        return false;
    R7F_BOTTOM_MOVE move = {map,
                            p.x,
                            p.y,
                            p.old_x,
                            p.old_y,
                            r7f_get_collision_tile(map, p.x, p.y),
                            r7f_get_collision_tile(map, p.old_x, p.old_y),
                            r7f_get_collision_tile(map, p.x, p.old_y),
                            r7f_get_collision_tile(map, p.old_x, p.y)};
    // This check and the column check after it serve the trace and do not change the result.
    if(move.nn->slope && move.by > _r7f_surface(move, move.nn, move.bx, move.by))
        _r7f_trace("slope overlap");
    if(_r7f_cell_offset(move.bx, map->tile_width) < _r7f_cell_offset(move.obx, map->tile_width))
        _r7f_trace("xcross");
    return _r7f_bottom_slope_tests(move, crossed);
}

bool r7f_check_tilemap_collision_slope(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    const int slope_ceiling = R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_BOTTOM;
    if(object->vy > 0)
    {
        R7F_EDGE_POINT top = _r7f_edge_point(object, object->top.point[0]);
        return _r7f_tile_has_all(map, top.x, top.y, slope_ceiling);
    }
    R7F_EDGE_POINT bottom = _r7f_edge_point(object, object->bottom.point[0]);
    R7F_EDGE_POINT left = _r7f_edge_point(object, object->left.point[0]);
    R7F_EDGE_POINT right = _r7f_edge_point(object, object->right.point[0]);
    // The whole mask is needed: a flat solid tile or a slope without the solid side does not
    // count. The points are judged where they stand, without a crossing test.
    return _r7f_tile_has_all(map, bottom.x, bottom.y, R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_TOP) ||
           _r7f_tile_has_all(map, left.x, left.y, R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_RIGHT) ||
           _r7f_tile_has_all(map, right.x, right.y, R7F_COLLISION_FLAG_SLOPE | R7F_COLLISION_FLAG_SOLID_LEFT);
}

/* ---- position corrections ------------------------------------------------ */

float r7f_get_tilemap_collision_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    int tw = map->tile_width;
    float left_x = object->left.point[0].x;
    float right_x = object->right.point[0].x;
    // The map's flags are not consulted, so call this after a side test has reported a hit. With
    // 16 pixel tiles, left offset 0 and x 30, the tile starts at 16 and the box goes to 32, just
    // right of it.
    if(object->old_x > object->x)
        return _r7f_tile_start(object->x + left_x, tw) + tw - static_cast<int>(left_x);
    // For a 16 wide box at x 20 the right edge is 35 and its tile starts at 32, so 32 - 15 - 1
    // gives 16 and the box covers 16 to 31.
    if(object->old_x < object->x)
        return _r7f_tile_start(object->x + right_x, tw) - (right_x - left_x) - 1 - static_cast<int>(left_x);
    return object->x;
}

float r7f_get_tilemap_collision_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    int th = map->tile_height;
    float top_y = object->top.point[0].y;
    if(object->old_y > object->y)
        return _r7f_tile_start(object->y + top_y, th) + th - static_cast<int>(top_y);
    if(object->old_y < object->y)
    {
        R7F_EDGE_POINT p = _r7f_edge_point(object, object->bottom.point[0]);
        /* the walk position is where the top edge stands: back to the box's own y */
        if(_r7f_tile_has(map, p.x, p.y, R7F_COLLISION_FLAG_SLOPE) ||
           _r7f_tile_has(map, p.x, p.old_y, R7F_COLLISION_FLAG_SLOPE))
            return r7f_get_tilemap_walk_position(object, map, 1) - top_y;
        // A 32 pixel box at y 10 with top offset 0 has its bottom at 41, in the tile starting at
        // 32: 32 - 31 - 0 - 1 gives 0, and the bottom rests at 31.
        return _r7f_tile_start(p.y, th) - static_cast<int>(_r7f_box_height(object)) - static_cast<int>(top_y) - 1;
    }
    return object->y;
}

float r7f_get_tilemap_walk_position(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map, int flags)
{
    if(!(flags & 1))
        return 0.0f;
    const int sloped_floor = R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE;
    int th = map->tile_height;
    float h = _r7f_box_height(object);
    R7F_EDGE_POINT p = _r7f_edge_point(object, object->bottom.point[0]);
    // The box's own row is tried first, then the one below, for a slope leading down, then the one
    // above, for one leading up.
    const float rows[3] = {p.y, p.y + th, p.y - th};
    for(float row_y : rows)
        if(_r7f_tile_has_all(map, p.x, row_y, sloped_floor))
            return _r7f_tile_start(row_y, th) - h +
                   _r7f_slope_byte(r7f_get_collision_tile(map, p.x, row_y), p.x, map->tile_width) - 1;
    // Flat floors follow once no sloped floor was found in the three rows.
    if(_r7f_tile_has(map, p.x, p.y, R7F_COLLISION_FLAG_SOLID_TOP))
        return _r7f_tile_start(p.y, th) - static_cast<int>(h) - 1;
    if(_r7f_tile_has(map, p.x, p.y + th, R7F_COLLISION_FLAG_SOLID_TOP))
        return _r7f_tile_start(p.y + th, th) - static_cast<int>(h) - 1;
    return object->y;
}

/* ---- edges and slope surfaces -------------------------------------------- */

float r7f_find_edge_top(const R7F_COLLISION_OBJECT *object)
{
    return object->y;
}

float r7f_find_edge_left(const R7F_COLLISION_OBJECT *object)
{
    return object->x;
}

float r7f_find_edge_right(const R7F_COLLISION_OBJECT *object)
{
    return object->x;
}

float r7f_find_edge_bottom(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    R7F_EDGE_POINT p = _r7f_edge_point(object, object->bottom.point[0]);
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(map, p.x, p.y);
    if(!(tile->flags & R7F_COLLISION_FLAG_SOLID_TOP))
        return object->y;
    float top = _r7f_tile_start(p.y, map->tile_height);
    if(tile->flags & R7F_COLLISION_FLAG_SLOPE)
        return top - _r7f_box_height(object) + _r7f_slope_byte(tile, p.x, map->tile_width);
    // There is no extra -1 here, so the bottom edge falls on the tile's first row: 32 - 31 gives 1
    // for a 32 pixel box, one lower than r7f_get_tilemap_collision_y puts it with top offset 0.
    return top - static_cast<int>(_r7f_box_height(object));
}

float r7f_get_tilemap_slope_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    R7F_EDGE_POINT top = _r7f_edge_point(object, object->top.point[0]);
    const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(map, top.x, top.y);
    // Either bit is enough here, and a tile without slope bytes counts as depth 0. The top point
    // is tried first, so a match there hides the one at the bottom.
    if(tile->flags & (R7F_COLLISION_FLAG_SOLID_BOTTOM | R7F_COLLISION_FLAG_SLOPE))
        return _r7f_tile_start(top.y, map->tile_height) + _r7f_slope_byte(tile, top.x, map->tile_width);
    R7F_EDGE_POINT bottom = _r7f_edge_point(object, object->bottom.point[0]);
    tile = r7f_get_collision_tile(map, bottom.x, bottom.y);
    if(tile->flags & (R7F_COLLISION_FLAG_SOLID_TOP | R7F_COLLISION_FLAG_SLOPE))
        return _r7f_tile_start(bottom.y, map->tile_height) - _r7f_box_height(object) +
               _r7f_slope_byte(tile, bottom.x, map->tile_width);
    return object->y;
}

float r7f_get_tilemap_slope_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map)
{
    const R7F_COLLISION_LIST *lists[2] = {&object->left, &object->right};
    const int solid[2] = {R7F_COLLISION_FLAG_SOLID_RIGHT, R7F_COLLISION_FLAG_SOLID_LEFT};
    // The left side is tried first, and a match there ends the search.
    for(int side = 0; side < 2; side++)
    {
        R7F_EDGE_POINT p = _r7f_edge_point(object, lists[side]->point[0]);
        const R7F_COLLISION_TILE *tile = r7f_get_collision_tile(map, p.x, p.y);
        if(tile->flags & (solid[side] | R7F_COLLISION_FLAG_SLOPE))
            return _r7f_tile_start(p.x, map->tile_width) + _r7f_slope_byte(tile, p.y, map->tile_height);
    }
    return object->x;
}
