/* tilemap_internal: the tile map module's internal steps; included by its own source
   and by the tests. */
#ifndef R7F_TILEMAP_INTERNAL_H
#define R7F_TILEMAP_INTERNAL_H

#include "r7f/tilemap.h"

/* The tiles of a scrolled layer that cover the screen, with a one-tile margin. */
typedef struct R7F_TILEMAP_RANGE
{
    int first_column, last_column; /* both drawn; may be negative or past the layer */
    int first_row, last_row;
    int start_column, start_row;   /* first_column and first_row wrapped into the layer */
    float depth;                   /* layer depth seen from the camera */
    float tile_width, tile_height; /* scaled tile size in layer units */
} R7F_TILEMAP_RANGE;

/* the range of a normal layer seen from a camera on a virtual screen of view_width x
   view_height; false when the projection collapses (nothing can be drawn) */
bool _r7f_tilemap_layer_range(const R7F_TILEMAP_LAYER *layer, int tile_width, int tile_height, float camera_x,
                              float camera_y, float camera_z, float view_width, float view_height,
                              R7F_TILEMAP_RANGE *range);

#endif
