/* shapes: the drifting quads, their two layers and the level scenery. */
#include "game/shapes.h"
#include "game/shapes_internal.h"

#include "game/instance.h"
#include "game/level.h"
#include "game/effects.h"
#include "game/random.h"
#include "r7f/animation.h"
#include "r7f/bitmap.h"
#include "r7f/view.h"

#include <algorithm>
#include <cstdlib>

// The x at which a shape that drifts to the right is retired.
#define QB_SHAPE_OFF_RIGHT       918.0f
// Equal to QB_LEVEL_TRANSITION_TICKS and to be kept so: the timer divided by this is the old
// level's weight, which has to start at 1.
#define QB_TRANSITION_TICKS      240.0f
// Room for 32 quads of two triangles each, 192 vertices in all.
#define QB_MAX_CACHED_VERTICES   (32 * 6)

/* a layer grows once no shape is left of its threshold: back, front */
static const float _qb_chain_threshold[2] = {-64.0f, -32.0f};

// Builds two triangles whose top and bottom edges slant by the slope while the sides stay upright.
// With width 100, height 50 and slope 0.1 the corners are (0,0), (100,10), (100,60) and (0,50).
static void _qb_build_quad(QB_SHAPE *shape, const QB_LEVEL_SHAPE *r, ALLEGRO_BITMAP *texture, float slope)
{
    const float w = r->given_width, h = r->given_height, sw = slope * w;
    const float position[6][2] = {{0, h}, {0, 0}, {w, sw}, {w, sw}, {w, h + sw}, {0, h}};
    // Texture coordinates are in pixels. The top and bottom are pulled in by half a texel so that
    // filtering does not bleed in rows of neighbouring rectangles.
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
    // The new shape's top right corner lands on the previous one's top left. With the previous at
    // (-10, 100), width 64 and slope 0.25, it goes to (-74, 84), and 84 + 64 * 0.25 is 100 again.
    shape->x = previous->x - w;
    shape->y = previous->y - w * previous->slope;
    shape->z = previous->z;
    shape->slope = shape->slope_copy = previous->slope_copy;
    return shape;
}

void qb_process_shape(QB_SHAPE *shape)
{
    shape->x += shape->speed;
    if(shape->x >= QB_SHAPE_OFF_RIGHT)
        shape->active = false;
    // The slope is added once per tick and not scaled by the speed. At the speed of 1 that each
    // quad is given, the shape slides exactly along its own slanted edge, which keeps a chain in
    // line.
    shape->y += shape->slope;
}

/* ---- the layers ------------------------------------------------------------ */

static ALLEGRO_BITMAP *_qb_level_texture(const QB_LEVEL *level)
{
    return level && level->shape_texture ? level->shape_texture->bitmap : nullptr;
}

/* chains one more shape of the current level onto the left end of a layer once no
   shape is left of the threshold; a level without shapes chains none */
static void _qb_grow_layer(QB_INSTANCE *instance, int index)
{
    QB_SHAPE_LISTS *lists = instance->shape_lists;
    QB_LEVEL *level = instance->level;
    QB_SHAPE *layer = lists->layer[index];
    // One active shape at or left of the threshold is enough to stop growth. In the front layer a
    // 64 wide shape chained at -31 starts at -95, and 64 ticks pass before the next. At most one
    // shape is added per call.
    for(int i = 0; i < lists->capacity; i++)
    {
        if(layer[i].active && layer[i].x <= _qb_chain_threshold[index])
            return;
    }
    if(!level)
        return;
    if(level->shape_count <= 0 || !_qb_level_texture(level))
    {
        // Marked as placed although nothing was, because qb_level_transition_complete waits for
        // this mark and a level without shapes would otherwise never finish its change.
        level->shape_placed = true;
        return;
    }
    // Despite its name this holds the next slot to write, not a number of shapes.
    int32_t &slot = instance->game.shape_count[index];
    if(slot < 0 || slot >= lists->capacity)
        slot = 0;
    // The slots form a ring: with a capacity of 16, slot 0 chains onto slot 15. The capacity must
    // cover a whole layer, since the slot taken is overwritten even if its shape is still active.
    const QB_SHAPE *previous = &layer[(slot + lists->capacity - 1) % lists->capacity];
    qb_connect_shape(&layer[slot], previous, &level->shape[qb_rand() % level->shape_count], _qb_level_texture(level));
    slot = (slot + 1) % lists->capacity;
    level->shape_placed = true;
}

static void _qb_turn_background(QB_LEVEL *level)
{
    if(!level)
        return;
    level->depth -= level->zoom;
    level->angle += level->rotate;
}

void qb_game_level_bg_logic(QB_INSTANCE *instance)
{
    // Both levels are updated and turned, so the one being left keeps moving while it fades out.
    qb_update_level(instance->level);
    qb_update_level(instance->next_level);
    QB_SHAPE_LISTS *lists = instance->shape_lists;
    for(int index = 0; lists && index < 2; index++)
    {
        for(int i = 0; i < lists->capacity; i++)
        {
            if(lists->layer[index][i].active)
                qb_process_shape(&lists->layer[index][i]);
        }
        // Growth comes after the move, so the threshold is tested against this tick's positions.
        _qb_grow_layer(instance, index);
    }
    _qb_turn_background(instance->level);
    _qb_turn_background(instance->next_level);
}

/* ---- drawing --------------------------------------------------------------- */

void qb_cache_shape(QB_SHAPE_LISTS *lists, int row, const QB_SHAPE *shape)
{
    // A shape beyond the row's capacity is left out. The row holds copies, so later moves of the
    // layer do not change it.
    if(row < 0 || row > 1 || lists->cache_count[row] >= lists->capacity)
        return;
    lists->cache[row][lists->cache_count[row]++] = *shape;
}

void qb_clear_cached_shapes(QB_SHAPE_LISTS *lists, int row)
{
    if(row >= 0 && row <= 1)
        lists->cache_count[row] = 0;
}

// The output needs room for six vertices per shape. Depth is used up by the projection, hence the
// zero z, and the given color replaces the one stored in each vertex.
static int _qb_project_shapes(const QB_SHAPE *shape, int count, ALLEGRO_COLOR color, ALLEGRO_VERTEX *out)
{
    int n = 0;
    for(int s = 0; s < count; s++)
    {
        for(int i = 0; i < shape[s].vertex_count && i < 6; i++)
        {
            const ALLEGRO_VERTEX &v = shape[s].vertex[i];
            float z = v.z + shape[s].z;
            out[n++] = ALLEGRO_VERTEX{r7f_project_x(v.x + shape[s].x, z), r7f_project_y(v.y + shape[s].y, z), 0.0f,
                                      v.u, v.v, color};
        }
    }
    return n;
}

static void _qb_draw_shapes(const QB_SHAPE *shape, int count, ALLEGRO_COLOR color, ALLEGRO_VERTEX *vertex)
{
    if(count <= 0)
        return;
    int n = _qb_project_shapes(shape, count, color, vertex);
    // The whole batch is drawn with the first shape's texture, so a row passed here must hold
    // shapes of one texture only.
    al_draw_prim(vertex, nullptr, shape[0].texture, 0, n, ALLEGRO_PRIM_TRIANGLE_LIST);
}

void qb_draw_shape(const QB_SHAPE *shape, ALLEGRO_COLOR color)
{
    ALLEGRO_VERTEX vertex[6];
    _qb_draw_shapes(shape, 1, color, vertex);
}

void qb_draw_cached_shapes(QB_SHAPE_LISTS *lists, int row, ALLEGRO_COLOR color)
{
    static ALLEGRO_VERTEX vertex[QB_MAX_CACHED_VERTICES];
    if(row < 0 || row > 1)
        return;
    // The shared static buffer sets the limit: shapes past the 32nd in a row are not drawn.
    int count = std::min(lists->cache_count[row], QB_MAX_CACHED_VERTICES / 6);
    _qb_draw_shapes(lists->cache[row], count, color, vertex);
}

void qb_cache_shape_layer(QB_SHAPE_LISTS *lists, int layer)
{
    qb_clear_cached_shapes(lists, 0);
    qb_clear_cached_shapes(lists, 1);
    int row = 0;
    const ALLEGRO_BITMAP *last = nullptr;
    bool any = false;
    for(int i = 0; i < lists->capacity; i++)
    {
        const QB_SHAPE *shape = &lists->layer[layer][i];
        if(!shape->active)
            continue;
        // Each change of texture switches rows. As the ring wraps, a change of level can give
        // slots A A B B A; the A shapes then gather in row 0 and the B shapes in row 1. This keeps
        // rows pure for at most two textures in a layer.
        if(any && shape->texture != last)
            row = 1 - row;
        qb_cache_shape(lists, row, shape);
        last = shape->texture;
        any = true;
    }
}

static void _qb_draw_background(const QB_LEVEL *level, ALLEGRO_COLOR tint)
{
    if(level && level->background)
        r7f_draw_rotated_animation(level->background, tint, 0, level->cx, level->cy, level->ox, level->oy,
                                   level->depth, level->angle, 0);
}

/* Whether the level's background, drawn in white, puts opaque pixels on all of the
   screen that can show: clearing under it then changes nothing. */
static bool _qb_background_hides_screen(QB_LEVEL *level)
{
    if(!level->background || level->background->request)
        return false;
    // The pixels are measured once and the result is kept with the level; only the position, depth
    // and angle are tested again for each frame.
    if(!level->background_measured)
        r7f_measure_animation_cover(level->background, 0, &level->background_cover);
    level->background_measured = true;
    return level->background_cover.known && level->background_cover.opaque &&
           r7f_rotated_scaled_animation_covers_clip(level->background, 0, level->cx, level->cy, level->ox, level->oy,
                                                    level->depth, level->angle, 1.0f);
}

/* the level being left while a change runs, or none */
static const QB_LEVEL *_qb_leaving_level(const QB_INSTANCE *instance)
{
    // During a change instance->level is already the new level, and the next-level slot holds the
    // one being left.
    return instance->game.transition_timer > 0 ? instance->next_level : nullptr;
}

ALLEGRO_COLOR _qb_level_bg_tint(const QB_INSTANCE *instance)
{
    // Reads instance->level without a check, so a caller must make sure there is one, as
    // qb_game_level_bg_render does.
    const QB_LEVEL *old = _qb_leaving_level(instance);
    float c = static_cast<float>(instance->game.transition_timer) / QB_TRANSITION_TICKS;
    return old ? qb_fade_color(instance->level->color, old->color, c) : instance->level->color;
}

void qb_game_level_bg_render(QB_INSTANCE *instance)
{
    const QB_LEVEL *level = instance->level;
    if(!level)
        return;
    float c = static_cast<float>(instance->game.transition_timer) / QB_TRANSITION_TICKS;
    const QB_LEVEL *old = _qb_leaving_level(instance);
    ALLEGRO_COLOR tint = _qb_level_bg_tint(instance);
    // The new level's background is drawn first and at full strength, so it alone decides whether
    // the clear can be skipped.
    if(!_qb_background_hides_screen(instance->level))
        al_clear_to_color(al_map_rgb(0, 0, 0));
    _qb_draw_background(level, al_map_rgba_f(1, 1, 1, 1));
    // The old background lies on top with its weight in all four channels, as premultiplied
    // blending wants. At timer 60 it is 0.25, and the new level shows through by 0.75.
    _qb_draw_background(old, al_map_rgba_f(c, c, c, c));
    QB_SHAPE_LISTS *lists = instance->shape_lists;
    if(!lists)
        return;
    const ALLEGRO_COLOR layer_tint[2] = {qb_darken_color(tint, 0.75f), tint};
    for(int index = 0; index < 2; index++)
    {
        // Both layers share the two cache rows, so each layer must be drawn before the next one is
        // cached. Layer 0 comes first and ends up behind.
        qb_cache_shape_layer(lists, index);
        qb_draw_cached_shapes(lists, 0, layer_tint[index]);
        qb_draw_cached_shapes(lists, 1, layer_tint[index]);
    }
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
        // Each cache row is as large as a layer, because with a single texture all the shapes land
        // in one row.
        lists->cache[i] = static_cast<QB_SHAPE *>(calloc(capacity, sizeof(QB_SHAPE)));
        if(!lists->layer[i] || !lists->cache[i])
        {
            // The zeroed allocation leaves pointers not yet filled as null, so a half-built set
            // can go through the normal destroy.
            qb_destroy_shape_lists(lists);
            return nullptr;
        }
    }
    return lists;
}

// Accepts null. The textures the shapes point to belong to the levels and are not freed here.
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

bool qb_level_transition_complete(QB_INSTANCE *instance)
{
    if(!instance->level || !instance->level->shape_placed)
        return false;
    /* A level without shapes of its own waits until the old ones have left, so the
       old level and its texture are not freed under shapes still drawn. */
    const bool own_shapes = instance->level->shape_count > 0 && _qb_level_texture(instance->level);
    QB_SHAPE_LISTS *lists = instance->shape_lists;
    for(int index = 0; lists && index < 2; index++)
    {
        const ALLEGRO_BITMAP *first = nullptr;
        for(int i = 0; i < lists->capacity; i++)
        {
            const QB_SHAPE *shape = &lists->layer[index][i];
            if(!shape->active)
                continue;
            if(!own_shapes)
                return false;
            // Every active shape in a layer must share the texture of the first one found: A B B
            // is not complete, B B B is. A layer with no active shapes passes.
            if(!first)
                first = shape->texture;
            else if(shape->texture != first)
                return false;
        }
    }
    return true;
}
