/* tile: letter-tile kits. One tile image is loaded several times, each copy padded
   with a transparent pixel on the sides that face outwards in its place within a
   row, a column or a framed block, and all copies share one atlas page whose
   border repeats their inner sides, so that tiles drawn side by side join without
   a seam while the outside of the whole block keeps a transparent edge. */
#ifndef QB_TILE_H
#define QB_TILE_H

#include <allegro5/allegro.h>

#define QB_TILE_PIECES_SINGLE 1
#define QB_TILE_PIECES_ROW    2
#define QB_TILE_PIECES_COLUMN 4
#define QB_TILE_PIECES_GRID   8

#define QB_TILE_PIECE_SINGLE        0
#define QB_TILE_PIECE_BLOCK_FIRST   1 /* 1 to 9: the block, row by row */
#define QB_TILE_PIECE_ROW_LEFT      10
#define QB_TILE_PIECE_ROW_MIDDLE    11
#define QB_TILE_PIECE_ROW_RIGHT     12
#define QB_TILE_PIECE_COLUMN_TOP    13
#define QB_TILE_PIECE_COLUMN_MIDDLE 14
#define QB_TILE_PIECE_COLUMN_BOTTOM 15
#define QB_TILE_MAX_PIECES          16

struct R7F_BITMAP;
struct R7F_ATLAS;

typedef struct QB_TILE
{
    R7F_BITMAP *piece[QB_TILE_MAX_PIECES];
    R7F_ATLAS *atlas;
    float step_x;
    float step_y;
} QB_TILE;

/* padding flags each piece is loaded with (its atlas borders are the other sides) */
extern const int qb_tile_piece_padding[QB_TILE_MAX_PIECES];

/* builds a kit of the piece sets in mask; null only when out of memory */
QB_TILE *qb_load_tile(const char *name, int mask);
/* draws w columns by h rows with the top-left tile at (x, y), all at depth z */
void qb_draw_tile(const QB_TILE *kit, ALLEGRO_COLOR tint, float x, float y, float z, int w, int h, int flags);
void qb_draw_single_tile(const QB_TILE *kit, int piece, ALLEGRO_COLOR tint, float x, float y, float z, int flags);
/* adds every present piece to another atlas, all four borders replicated */
bool qb_add_tile_to_atlas(R7F_ATLAS *atlas, QB_TILE *kit);
/* destroys the pieces, then the kit's atlas, then the kit */
void qb_destroy_tile(QB_TILE *kit);

#endif
