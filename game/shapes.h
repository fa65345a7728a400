/* shapes: the two layers of textured slanted quads that drift behind the board
   (stand-in until level backgrounds are complete: the record and its lifetime,
   the quads of a chain, the level updates and a black background). */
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

struct QB_INSTANCE;
struct QB_LEVEL_SHAPE;

/* a quad from a level's shape rectangle at (x, y, z) drifting with the slope */
QB_SHAPE *qb_generate_shape(QB_SHAPE *shape, const QB_LEVEL_SHAPE *rectangle, ALLEGRO_BITMAP *texture, float x, float y,
                            float z, float slope);
/* a quad chained directly behind (left of) the previous one */
QB_SHAPE *qb_connect_shape(QB_SHAPE *shape, const QB_SHAPE *previous, const QB_LEVEL_SHAPE *rectangle,
                           ALLEGRO_BITMAP *texture);
/* one tick of the scenery of every state that shows a level */
void qb_game_level_bg_logic(QB_INSTANCE *instance);
/* draws the scenery behind the board */
void qb_game_level_bg_render(QB_INSTANCE *instance);

/* true when only one level's scenery remains behind the board */
bool qb_level_transition_complete(QB_INSTANCE *instance);

#endif
