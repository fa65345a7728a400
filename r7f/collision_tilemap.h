/* collision_tilemap: a wrapping grid of collision tiles (solid sides, per-pixel slope
   heights, user values) that a moving collision box is tested against, and the
   "R7F_CTILEMAP" file. */
#ifndef R7F_COLLISION_TILEMAP_H
#define R7F_COLLISION_TILEMAP_H

#include "r7f/collision.h"

#include <allegro5/allegro.h>
#include <cstdint>

/* tile flags */
#define R7F_COLLISION_FLAG_SOLID_TOP    1
#define R7F_COLLISION_FLAG_SOLID_BOTTOM 2
#define R7F_COLLISION_FLAG_SOLID_LEFT   4
#define R7F_COLLISION_FLAG_SOLID_RIGHT  8
#define R7F_COLLISION_FLAG_SLOPE        16

/* map flags: what each tile carries in the file */
#define R7F_COLLISION_TILEMAP_FLAG_USER_DATA  1
#define R7F_COLLISION_TILEMAP_FLAG_SLOPE_DATA 2

/* sizes travel as signed 16-bit values in the file */
#define R7F_COLLISION_TILEMAP_MAX_SIZE 32767
/* user values per tile that the file's count byte can carry */
#define R7F_COLLISION_TILE_MAX_DATA 255

typedef struct R7F_COLLISION_TILE
{
    int32_t *data; /* user values, or none */
    int32_t data_count;
    int8_t *slope; /* max(tile_width, tile_height) surface offsets, or none */
    int32_t flags;
} R7F_COLLISION_TILE;

typedef struct R7F_COLLISION_TILEMAP
{
    R7F_COLLISION_TILE **tile; /* height rows of width tiles */
    int32_t width, height;
    int32_t tile_width, tile_height;
    int32_t flags;
} R7F_COLLISION_TILEMAP;

/* sends the bottom test's trace words and the loader's messages to the debug log */
extern bool r7f_collision_tilemap_trace;

/* a map of empty tiles; none for sizes outside 1..32767 or without memory */
R7F_COLLISION_TILEMAP *r7f_create_collision_tilemap(int width, int height, int tile_width, int tile_height);
/* frees every tile's values and slope bytes, the rows and the map */
void r7f_destroy_collision_tilemap(R7F_COLLISION_TILEMAP *map);
/* reads a map from an open file; none when the file is short or damaged */
R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap_f(ALLEGRO_FILE *fp);
/* reads a map from a file path; none when it cannot be opened or read */
R7F_COLLISION_TILEMAP *r7f_load_collision_tilemap(const char *path);
/* writes a map to an open file; false for a map the reader would misread or a write error */
bool r7f_save_collision_tilemap_f(const R7F_COLLISION_TILEMAP *map, ALLEGRO_FILE *fp);
/* writes a map to a file path; false when the path cannot be opened or written */
bool r7f_save_collision_tilemap(const R7F_COLLISION_TILEMAP *map, const char *path);

/* column holding the wrapped x */
int r7f_get_collision_tile_x(const R7F_COLLISION_TILEMAP *map, float x);
/* row holding the wrapped y */
int r7f_get_collision_tile_y(const R7F_COLLISION_TILEMAP *map, float y);
/* the tile under the wrapped point */
R7F_COLLISION_TILE *r7f_get_collision_tile(const R7F_COLLISION_TILEMAP *map, float x, float y);
/* the tile's flags ANDed with mask */
int r7f_get_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *map, float x, float y, int mask);
/* the tile's user value at index; 0 outside its values */
int32_t r7f_get_collision_tilemap_data(const R7F_COLLISION_TILEMAP *map, float x, float y, int index);
/* true when the tile has some of flags and none of not_flags */
bool r7f_check_collision_tilemap_flag(const R7F_COLLISION_TILEMAP *map, float x, float y, int flags, int not_flags);

/* true when the box's last upward move entered a ceiling */
bool r7f_check_tilemap_collision_top(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* true when the box's last downward move entered a floor or landed on a slope */
bool r7f_check_tilemap_collision_bottom(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* true when the box's last leftward move entered a wall */
bool r7f_check_tilemap_collision_left(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* true when the box's last rightward move entered a wall */
bool r7f_check_tilemap_collision_right(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* true when one of the box's edges stands in a solid slope tile */
bool r7f_check_tilemap_collision_slope(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* always false: no combined test */
bool r7f_check_tilemap_collision(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);

/* x that puts the box against the wall it moved into */
float r7f_get_tilemap_collision_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* y that puts the box against the floor or ceiling it moved into */
float r7f_get_tilemap_collision_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* x of the wall slope surface beside the box, or the box's x */
float r7f_get_tilemap_slope_x(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* y of the floor or ceiling slope surface at the box, or the box's y */
float r7f_get_tilemap_slope_y(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* the box's y */
float r7f_find_edge_top(const R7F_COLLISION_OBJECT *object);
/* y that stands the box on the floor under it, or the box's y */
float r7f_find_edge_bottom(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map);
/* the box's x */
float r7f_find_edge_left(const R7F_COLLISION_OBJECT *object);
/* the box's x */
float r7f_find_edge_right(const R7F_COLLISION_OBJECT *object);
/* y of the box's top edge with its bottom one pixel above the floor (bit 0 of flags), else 0 */
float r7f_get_tilemap_walk_position(const R7F_COLLISION_OBJECT *object, const R7F_COLLISION_TILEMAP *map, int flags);

#endif
