/* shapes: stand-in until level backgrounds are complete. */
#include "game/shapes.h"

#include "game/instance.h"
#include "game/level.h"

#include <cstdlib>

static void _qb_build_quad(QB_SHAPE *shape, const QB_LEVEL_SHAPE *r, ALLEGRO_BITMAP *texture, float slope)
{
    const float w = r->given_width, h = r->given_height, sw = slope * w;
    const float position[6][2] = {{0, h}, {0, 0}, {w, sw}, {w, sw}, {w, h + sw}, {0, h}};
    const float uv[6][2] = {{r->x, r->y + r->height - 0.5f}, {r->x, r->y + 0.5f},
                            {r->x + r->width, r->y + 0.5f},  {r->x + r->width, r->y + 0.5f},
                            {r->x + r->width, r->y + r->height - 0.5f}, {r->x, r->y + r->height - 0.5f}};
    for(int i = 0; i < 6; i++)
    {
        shape->vertex[i] = ALLEGRO_VERTEX{position[i][0], position[i][1], 0.0f, uv[i][0], uv[i][1],
                                          al_map_rgba_f(1, 1, 1, 1)};
    }
    shape->vertex_count = 6;
    shape->texture = texture;
    shape->speed = 1.0f;
    shape->active = true;
}

QB_SHAPE *qb_generate_shape(QB_SHAPE *shape, const QB_LEVEL_SHAPE *rectangle, ALLEGRO_BITMAP *texture, float x, float y,
                            float z, float slope)
{
    _qb_build_quad(shape, rectangle, texture, slope);
    shape->x = x;
    shape->y = y;
    shape->z = z;
    shape->slope = shape->slope_copy = slope;
    return shape;
}

QB_SHAPE *qb_connect_shape(QB_SHAPE *shape, const QB_SHAPE *previous, const QB_LEVEL_SHAPE *rectangle,
                           ALLEGRO_BITMAP *texture)
{
    _qb_build_quad(shape, rectangle, texture, previous->slope_copy);
    float w = rectangle->given_width;
    shape->x = previous->x - w;
    shape->y = previous->y - w * previous->slope;
    shape->z = previous->z;
    shape->slope = shape->slope_copy = previous->slope_copy;
    return shape;
}

void qb_game_level_bg_logic(QB_INSTANCE *instance)
{
    qb_update_level(instance->level);
    qb_update_level(instance->next_level);
}

void qb_game_level_bg_render(QB_INSTANCE *)
{
    al_clear_to_color(al_map_rgb(0, 0, 0));
}

QB_SHAPE_LISTS *qb_create_shape_lists(int capacity)
{
    if(capacity <= 0)
        return nullptr;
    QB_SHAPE_LISTS *lists = static_cast<QB_SHAPE_LISTS *>(calloc(1, sizeof(QB_SHAPE_LISTS)));
    if(!lists)
        return nullptr;
    lists->capacity = capacity;
    for(int i = 0; i < 2; i++)
    {
        lists->layer[i] = static_cast<QB_SHAPE *>(calloc(capacity, sizeof(QB_SHAPE)));
        lists->cache[i] = static_cast<QB_SHAPE *>(calloc(capacity, sizeof(QB_SHAPE)));
        if(!lists->layer[i] || !lists->cache[i])
        {
            qb_destroy_shape_lists(lists);
            return nullptr;
        }
    }
    return lists;
}

void qb_destroy_shape_lists(QB_SHAPE_LISTS *lists)
{
    if(!lists)
        return;
    for(int i = 0; i < 2; i++)
    {
        free(lists->layer[i]);
        free(lists->cache[i]);
    }
    free(lists);
}

bool qb_level_transition_complete(QB_INSTANCE *)
{
    return true;
}
