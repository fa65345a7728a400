/* tilemap: tiles (animations with optional frame cycling and user values), tilesets
   of up to 1024 tiles with their atlas, layered scrolling tile maps drawn through the
   view projection, and the "R7F_TILESET" and "R7F_TILEMAP" files. */
#ifndef R7F_TILEMAP_H
#define R7F_TILEMAP_H

#include "r7f/animation.h"
#include "r7f/atlas.h"

#include <allegro5/allegro.h>
#include <cstdint>

/* tile flags */
#define R7F_TILE_FLAG_ANIMATED  1
#define R7F_TILE_FLAG_ONCE      2
#define R7F_TILE_FLAG_USER_DATA 4

/* layer flags */
#define R7F_TILEMAP_LAYER_STATIC 1
#define R7F_TILEMAP_LAYER_SOLID  2

#define R7F_TILESET_MAX_TILES   1024
#define R7F_TILE_MAX_FRAMES     1024
#define R7F_TILE_DATA_COUNT     16
#define R7F_TILEMAP_MAX_LAYERS  32
/* what r7f_get_tile gives for a number outside the tileset: nothing is drawn */
#define R7F_TILE_NONE           (-1)
#define R7F_TILEMAP_MAX_SIZE    32767

typedef struct R7F_TILE
{
    R7F_ANIMATION *animation; /* owned */
    int32_t data[R7F_TILE_DATA_COUNT];
    int32_t flags;
    int16_t frame[R7F_TILE_MAX_FRAMES]; /* tile numbers of the same tileset */
    int16_t frames;
} R7F_TILE;

typedef struct R7F_TILESET
{
    R7F_ATLAS *atlas; /* made by r7f_atlas_tileset, or none */
    R7F_TILE *tile[R7F_TILESET_MAX_TILES];
    int32_t tiles;
    int32_t tile_width, tile_height;
    int32_t flags;
} R7F_TILESET;

typedef struct R7F_TILEMAP_LAYER
{
    int16_t **data; /* height rows of width tile numbers */
    int32_t width, height;
    float x, y, z;
    float scale;
    float speed_x, speed_y; /* share of the camera's movement the layer follows */
    int32_t flags;
} R7F_TILEMAP_LAYER;

typedef struct R7F_TILEMAP
{
    R7F_TILEMAP_LAYER *layer[R7F_TILEMAP_MAX_LAYERS];
    int32_t layers;
    int32_t flags;
} R7F_TILEMAP;

/* a zeroed tile, or none */
R7F_TILE *r7f_create_tile(void);
/* destroys the tile's animation and the tile */
void r7f_destroy_tile(R7F_TILE *tile);
/* the tile number to draw for tile n at a tick (its frame list when animated); R7F_TILE_NONE outside
   the tileset */
int r7f_get_tile(const R7F_TILESET *tileset, int n, int tick);

/* an empty tileset of that tile size, or none */
R7F_TILESET *r7f_create_tileset(int tile_width, int tile_height);
/* destroys every tile, the atlas and the tileset */
void r7f_destroy_tileset(R7F_TILESET *tileset);
/* appends a tile owning the animation; false when the tileset is full or memory runs out */
bool r7f_add_tile(R7F_TILESET *tileset, R7F_ANIMATION *animation);
/* packs every tile's animation onto a new atlas; false when the atlas cannot be made */
bool r7f_atlas_tileset(R7F_TILESET *tileset);
/* reads a tileset from an open file (its path locates embedded images); none when damaged */
R7F_TILESET *r7f_load_tileset_f(ALLEGRO_FILE *fp, const char *path);
/* reads a tileset from a file path; none when it cannot be opened or read */
R7F_TILESET *r7f_load_tileset(const char *path);
/* writes a tileset to an open file; false for one the reader would refuse or a write error */
bool r7f_save_tileset_f(const R7F_TILESET *tileset, ALLEGRO_FILE *fp);
/* writes a tileset to a file path; false when the path cannot be opened or written */
bool r7f_save_tileset(const R7F_TILESET *tileset, const char *path);

/* a layer of width x height empty tiles, or none for sizes outside 1..32767 */
R7F_TILEMAP_LAYER *r7f_create_tilemap_layer(int width, int height);
/* frees a layer */
void r7f_destroy_tilemap_layer(R7F_TILEMAP_LAYER *layer);
/* a map of 0..32 layers of width x height, or none */
R7F_TILEMAP *r7f_create_tilemap(int width, int height, int layers);
/* frees every layer and the map */
void r7f_destroy_tilemap(R7F_TILEMAP *map);
/* reads a map from an open file; none when damaged */
R7F_TILEMAP *r7f_load_tilemap_f(ALLEGRO_FILE *fp);
/* reads a map from a file path; none when it cannot be opened or read */
R7F_TILEMAP *r7f_load_tilemap(const char *path);
/* writes a map to an open file; false for one the reader would refuse or a write error */
bool r7f_save_tilemap_f(const R7F_TILEMAP *map, ALLEGRO_FILE *fp);
/* writes a map to a file path; false when the path cannot be opened or written */
bool r7f_save_tilemap(const R7F_TILEMAP *map, const char *path);

/* draws one layer seen from a camera, tinted; a static layer ignores the camera */
void r7f_render_tilemap(const R7F_TILEMAP *map, const R7F_TILESET *tileset, int layer, int tick, float camera_x,
                        float camera_y, float camera_z, ALLEGRO_COLOR tint);

#endif
