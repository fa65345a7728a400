/* tile: letter-tile kits (stand-in: the record and single-piece drawing only). */
#ifndef QB_TILE_H
#define QB_TILE_H

#include <allegro5/allegro.h>

struct R7F_BITMAP;
struct R7F_ATLAS;

typedef struct QB_TILE
{
    R7F_BITMAP *piece[16];
    R7F_ATLAS *atlas;
    float step_x;
    float step_y;
} QB_TILE;

void qb_draw_single_tile(QB_TILE *kit, int piece, ALLEGRO_COLOR tint, float x, float y, float z, int flags);

#endif
