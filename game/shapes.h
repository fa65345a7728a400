/* shapes: the scenery behind the board. The level's background animation turns and
   recedes, tinted with the level's colour, and two layers of textured slanted quads
   cut from the level's shape texture drift from left to right, the back layer deeper
   and darker. On a level change the old background fades out while the new level's
   shapes are chained on at the left and the old ones drift off to the right. */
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
/* moves a shape one tick along its drift; it leaves the screen at the right */
void qb_process_shape(QB_SHAPE *shape);
/* projects and draws one shape on its own */
void qb_draw_shape(const QB_SHAPE *shape, ALLEGRO_COLOR color);
/* appends a shape to draw cache row 0 or 1 */
void qb_cache_shape(QB_SHAPE_LISTS *lists, int row, const QB_SHAPE *shape);
void qb_clear_cached_shapes(QB_SHAPE_LISTS *lists, int row);
/* draws every shape of a cache row in one call with the first one's texture */
void qb_draw_cached_shapes(QB_SHAPE_LISTS *lists, int row, ALLEGRO_COLOR color);
/* puts the shapes of one layer into the two cache rows, switching rows on every
   change of texture */
void qb_cache_shape_layer(QB_SHAPE_LISTS *lists, int layer);

/* one tick of the scenery of every state that shows a level */
void qb_game_level_bg_logic(QB_INSTANCE *instance);
/* draws the scenery behind the board */
void qb_game_level_bg_render(QB_INSTANCE *instance);

/* true when only one level's scenery remains behind the board */
bool qb_level_transition_complete(QB_INSTANCE *instance);

#endif
