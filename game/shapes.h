/* shapes: the two layers of textured slanted quads that drift behind the board
   (stand-in until level backgrounds are complete: the record and its lifetime). */
#ifndef QB_SHAPES_H
#define QB_SHAPES_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <cstdint>

typedef struct QB_SHAPE
{
    ALLEGRO_VERTEX vertex[6];
    int32_t vertex_count;
    ALLEGRO_BITMAP *texture;
    float x, y, z;
    float speed;
    float slope, slope_copy;
    bool active;
} QB_SHAPE;

typedef struct QB_SHAPE_LISTS
{
    QB_SHAPE *layer[2];
    int32_t capacity;
    QB_SHAPE *cache[2];
    int32_t cache_count[2];
} QB_SHAPE_LISTS;

QB_SHAPE_LISTS *qb_create_shape_lists(int capacity);
void qb_destroy_shape_lists(QB_SHAPE_LISTS *lists);

#endif
