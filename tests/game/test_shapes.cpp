// Level scenery without a display: the quads cut from shape rectangles, their drift,
// the two layers renewing themselves from the current level, the draw-cache rows,
// the turning backgrounds, the tint cross-fade and the level-change completion test.
// Textures are opaque bitmap pointers that are never drawn.
#include "game/instance.h"
#include "game/level.h"
#include "game/shapes.h"
#include "game/shapes_internal.h"
#include "r7f/bitmap.h"

#include "support/scripted_rand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Places shapes by hand in the two ring-shaped layers, runs the background logic tick by tick and
// reads back positions, counters and active flags. Textures are made-up addresses that must never
// be followed; level n uses texture n + 1, so a shape's texture tells which level it came from.
// lay() fills a slot without moving the layer's counter, so tests that let a layer grow set
// shape_count themselves to the slot to be filled next. A level change has the new level in level
// and the one being left in next_level.
ALLEGRO_BITMAP *fake_texture(uintptr_t n)
{
    return reinterpret_cast<ALLEGRO_BITMAP *>(n * 64);
}

// As the quad test shows, the values are the texture corner (10, 20), the size in the texture (64
// by 32) and the size drawn (128 by 48).
const QB_LEVEL_SHAPE sample_rect = {10.0f, 20.0f, 64.0f, 32.0f, 128.0f, 48.0f};

class ShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        // Zeroed memory gives null levels, zero counters and a zero timer, so a test sets only the
        // fields it needs.
        instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
        ASSERT_NE(instance, nullptr);
        instance->shape_lists = qb_create_shape_lists(32);
        ASSERT_NE(instance->shape_lists, nullptr);
        lists = instance->shape_lists;
        scripted_rand::install();
    }
    void TearDown() override
    {
        scripted_rand::remove();
        // Levels are freed through the fixture's own arrays, so it doesn't matter which of them
        // the instance points to. Those never made are null, which free accepts. The fake bitmaps
        // are not freed, as nothing was allocated for them.
        for(int i = 0; i < 2; i++)
        {
            free(level[i]);
            free(texture[i]);
        }
        // The lists are reached through the instance and must go before it.
        qb_destroy_shape_lists(instance->shape_lists);
        free(instance);
    }

    /* a level with one rectangle of the given width, or none */
    QB_LEVEL *make_level(int n, float width, int shape_count)
    {
        // Call this at most once for each n in a test: a second call would overwrite the pointer
        // that TearDown frees.
        level[n] = static_cast<QB_LEVEL *>(calloc(1, sizeof(QB_LEVEL)));
        texture[n] = static_cast<R7F_BITMAP *>(calloc(1, sizeof(R7F_BITMAP)));
        texture[n]->bitmap = fake_texture(n + 1);
        level[n]->shape_texture = texture[n];
        level[n]->shape_count = shape_count;
        // Widths grow by one from rectangle to rectangle, so the distance between two chained
        // shapes reveals which rectangle was chosen.
        for(int i = 0; i < shape_count; i++)
            level[n]->shape[i] = QB_LEVEL_SHAPE{0.0f, 0.0f, 16.0f, 16.0f, width + i, 40.0f};
        // The two levels differ only in red, 0.2 for level 0 and 0.4 for level 1, which makes a
        // blend of them easy to read.
        level[n]->color = al_map_rgba_f(0.2f * (n + 1), 0.1f, 0.4f, 1.0f);
        return level[n];
    }

    /* one shape of a level in a layer slot */
    void lay(int layer, int slot, int n, float x)
    {
        // Takes the level's first rectangle, so level n must have been made before. Height and
        // depth are 0 and the slope is -0.25.
        qb_generate_shape(&lists->layer[layer][slot], &level[n]->shape[0], fake_texture(n + 1), x, 0.0f, 0.0f,
                          -0.25f);
    }

    // Counts the active shapes in a layer, or just those with level n's texture when n is given.
    // The whole ring is scanned because shapes can sit in any slot.
    int active(int layer, int n = -1)
    {
        int count = 0;
        for(int i = 0; i < lists->capacity; i++)
        {
            const QB_SHAPE &s = lists->layer[layer][i];
            count += s.active && (n < 0 || s.texture == fake_texture(n + 1));
        }
        return count;
    }

    QB_INSTANCE *instance = nullptr;
    QB_SHAPE_LISTS *lists = nullptr;
    QB_LEVEL *level[2] = {};
    R7F_BITMAP *texture[2] = {};
};

void expect_vertex(const ALLEGRO_VERTEX &v, float x, float y, float u, float tv)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    // Corners lie flat in the shape's own coordinates; its depth is kept in the shape and not in
    // the vertices.
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
}

TEST_F(ShapeTest, ListsAreMadeZeroedAndRefuseNoCapacity)
{
    EXPECT_EQ(qb_create_shape_lists(0), nullptr);
    EXPECT_EQ(qb_create_shape_lists(-4), nullptr);
    EXPECT_EQ(lists->capacity, 32);
    EXPECT_EQ(lists->cache_count[0], 0);
    EXPECT_EQ(lists->cache_count[1], 0);
    EXPECT_EQ(active(0) + active(1), 0);
    qb_destroy_shape_lists(nullptr);
}

TEST_F(ShapeTest, QuadIsSlantedAndInsetByHalfATexelTopAndBottom)
{
    QB_SHAPE shape = {};
    // Over a width of 128 a slope of -0.25 lifts the right edge by 32, so its corners go from 0
    // and 48 to -32 and 16. Half a texel is taken off at the top and bottom, 20 to 20.5 and 52 to
    // 51.5, while the sides keep the full 10 to 74. Six vertices make two triangles that share a
    // diagonal.
    qb_generate_shape(&shape, &sample_rect, fake_texture(1), 854.0f, 40.0f, 128.0f, -0.25f);
    ASSERT_EQ(shape.vertex_count, 6);
    expect_vertex(shape.vertex[0], 0.0f, 48.0f, 10.0f, 51.5f);
    expect_vertex(shape.vertex[1], 0.0f, 0.0f, 10.0f, 20.5f);
    expect_vertex(shape.vertex[2], 128.0f, -32.0f, 74.0f, 20.5f);
    expect_vertex(shape.vertex[3], 128.0f, -32.0f, 74.0f, 20.5f);
    expect_vertex(shape.vertex[4], 128.0f, 16.0f, 74.0f, 51.5f);
    expect_vertex(shape.vertex[5], 0.0f, 48.0f, 10.0f, 51.5f);
    EXPECT_EQ(shape.texture, fake_texture(1));
    EXPECT_FLOAT_EQ(shape.x, 854.0f);
    EXPECT_FLOAT_EQ(shape.y, 40.0f);
    EXPECT_FLOAT_EQ(shape.z, 128.0f);
    EXPECT_FLOAT_EQ(shape.speed, 1.0f);
    EXPECT_FLOAT_EQ(shape.slope, -0.25f);
    EXPECT_FLOAT_EQ(shape.slope_copy, -0.25f);
    EXPECT_TRUE(shape.active);
}

TEST_F(ShapeTest, ConnectedShapeContinuesThePreviousTopEdge)
{
    QB_SHAPE first = {}, second = {};
    qb_generate_shape(&first, &sample_rect, fake_texture(1), 300.0f, 10.0f, 128.0f, -0.25f);
    const QB_LEVEL_SHAPE narrow = {0.0f, 0.0f, 8.0f, 8.0f, 40.0f, 48.0f};
    // The new shape goes to the left: 300 less its width of 40 gives x 260. Its right edge stands
    // 10 above its left, so y must be 10 + 10 = 20 for the top edges to meet. Depth and slope come
    // from the shape before it.
    qb_connect_shape(&second, &first, &narrow, fake_texture(2));
    EXPECT_FLOAT_EQ(second.x, 260.0f);
    EXPECT_FLOAT_EQ(second.y, 20.0f);
    EXPECT_FLOAT_EQ(second.z, 128.0f);
    EXPECT_FLOAT_EQ(second.slope, -0.25f);
    EXPECT_EQ(second.texture, fake_texture(2));
    /* the new quad's top-right corner is the old quad's top-left corner */
    EXPECT_FLOAT_EQ(second.x + second.vertex[2].x, first.x + first.vertex[1].x);
    EXPECT_FLOAT_EQ(second.y + second.vertex[2].y, first.y + first.vertex[1].y);
}

TEST_F(ShapeTest, ShapeDriftsRightAndDownTheSlopeUntilItLeaves)
{
    // The limit is tested after the step and belongs to the outside: 916.5 moves to 917.5 and
    // stays, 917 moves to 918 and leaves. Being far off to the left doesn't end a shape, since it
    // has yet to drift in.
    struct
    {
        float x;
        bool active;
    } cases[] = {{0.0f, true}, {916.5f, true}, {917.0f, false}, {917.5f, false}, {-500.0f, true}};
    for(const auto &c : cases)
    {
        QB_SHAPE shape = {};
        qb_generate_shape(&shape, &sample_rect, fake_texture(1), c.x, 8.0f, 0.0f, -0.25f);
        qb_process_shape(&shape);
        EXPECT_FLOAT_EQ(shape.x, c.x + 1.0f);
        EXPECT_FLOAT_EQ(shape.y, 7.75f);
        EXPECT_EQ(shape.active, c.active) << c.x;
    }
}

TEST_F(ShapeTest, LayerGrowsOnlyWhenNoShapeIsLeftOfItsThreshold)
{
    instance->level = make_level(0, 100.0f, 3);
    lay(0, 0, 0, -64.0f); /* -63 after the step: the back layer needs one more */
    lay(1, 0, 0, -33.0f); /* -32 after the step: still covers the front layer's edge */
    // Slot 0 is taken in both layers, so the counters point at slot 1 as the next to fill.
    instance->game.shape_count[0] = instance->game.shape_count[1] = 1;
    // Makes the random choice pick the last of the three rectangles.
    scripted_rand::values = {2};
    qb_game_level_bg_logic(instance);
    EXPECT_EQ(active(1), 1);
    ASSERT_EQ(active(0), 2);
    const QB_SHAPE &added = lists->layer[0][1];
    // The drift comes before the growth, so the new shape is joined to the position after the
    // step, -63 and not -64.
    EXPECT_FLOAT_EQ(added.x, -63.0f - 102.0f); /* rectangle 2 is 102 wide */
    EXPECT_EQ(instance->game.shape_count[0], 2);
    EXPECT_EQ(instance->game.shape_count[1], 1);
    EXPECT_TRUE(instance->level->shape_placed);
    qb_game_level_bg_logic(instance); /* the front layer's shape is now at -31 */
    EXPECT_EQ(active(1), 2);
    // The back layer's newest shape now stands at -164, far enough left that no further one is
    // needed.
    EXPECT_EQ(active(0), 2);
    EXPECT_EQ(instance->game.shape_count[1], 2);
}

TEST_F(ShapeTest, LayerCounterWrapsRoundTheRing)
{
    instance->level = make_level(0, 100.0f, 1);
    lay(0, 30, 0, 50.0f);
    // Slot 31 is the last of 32. It is filled behind slot 30, which has moved to 51, and the
    // counter then returns to 0.
    instance->game.shape_count[0] = 31;
    // Slot 0's predecessor in the ring is slot 31. Finding it empty must not stop the layer from
    // getting its first shape.
    instance->game.shape_count[1] = 0; /* chains behind slot 31, which is empty */
    qb_game_level_bg_logic(instance);
    EXPECT_TRUE(lists->layer[0][31].active);
    EXPECT_FLOAT_EQ(lists->layer[0][31].x, 51.0f - 100.0f);
    EXPECT_EQ(instance->game.shape_count[0], 0);
    EXPECT_TRUE(lists->layer[1][0].active);
    EXPECT_EQ(instance->game.shape_count[1], 1);
    qb_game_level_bg_logic(instance);
    EXPECT_TRUE(lists->layer[0][0].active);
    EXPECT_EQ(instance->game.shape_count[0], 1);
    // Across the wrap the chain still holds: slot 31 has moved on to -48, so slot 0 lands at -148.
    EXPECT_FLOAT_EQ(lists->layer[0][0].x, lists->layer[0][31].x - 100.0f);
}

TEST_F(ShapeTest, CacheRowsSwitchOnEveryChangeOfTexture)
{
    make_level(0, 100.0f, 1);
    make_level(1, 100.0f, 1);
    // Textures by slot from 3 on, with -1 for an empty slot. The row changes whenever the texture
    // differs from the last active shape's: the first two go to row 0, the next two to row 1, then
    // one to row 0. The gap is skipped and the last goes to row 1, making three in each.
    const int order[] = {0, 0, 1, 1, 0, -1, 1};
    for(int slot = 0; slot < 7; slot++)
    {
        if(order[slot] >= 0)
            lay(0, slot + 3, order[slot], slot * 10.0f);
    }
    qb_cache_shape_layer(lists, 0);
    ASSERT_EQ(lists->cache_count[0], 3);
    ASSERT_EQ(lists->cache_count[1], 3);
    for(int i = 0; i < 3; i++)
    {
        EXPECT_EQ(lists->cache[0][i].texture, fake_texture(1));
        EXPECT_EQ(lists->cache[1][i].texture, fake_texture(2));
    }
    EXPECT_FLOAT_EQ(lists->cache[0][2].x, 40.0f);
    // Both rows are refilled from the start on each call, so caching the empty layer must leave no
    // entries from the other one.
    qb_cache_shape_layer(lists, 1);
    EXPECT_EQ(lists->cache_count[0] + lists->cache_count[1], 0);
}

TEST_F(ShapeTest, BackgroundsRecedeAndTurnEveryTick)
{
    instance->level = make_level(0, 100.0f, 1);
    instance->next_level = make_level(1, 100.0f, 1);
    level[0]->zoom = 2.0f;
    level[0]->rotate = 0.5f;
    level[0]->depth = 10.0f;
    for(int i = 0; i < 4; i++)
        qb_game_level_bg_logic(instance);
    // Zoom is taken off the depth and rotate added to the angle on each tick: 10 - 4 * 2 = 2 and 4
    // * 0.5 = 2. The next level moves by the same rule, and a negative zoom raises its depth.
    EXPECT_FLOAT_EQ(level[0]->depth, 2.0f);
    EXPECT_FLOAT_EQ(level[0]->angle, 2.0f);
    EXPECT_FLOAT_EQ(level[1]->depth, 0.0f); /* zoom 0, rotate 0: still */
    EXPECT_FLOAT_EQ(level[1]->angle, 0.0f);
    level[1]->zoom = -1.0f;
    qb_game_level_bg_logic(instance);
    EXPECT_FLOAT_EQ(level[1]->depth, 1.0f);
}

TEST_F(ShapeTest, TintCrossFadesFromTheLevelBeingLeft)
{
    instance->level = make_level(0, 100.0f, 1);
    instance->next_level = make_level(1, 100.0f, 1);
    // The timer counts down from 240, where the tint is wholly that of the level being left. At 60
    // a quarter of the difference remains: 0.2 + 0.2 * 60 / 240 = 0.25. At zero and below the
    // current level's colour is used unblended.
    struct
    {
        int timer;
        float r;
    } cases[] = {{240, 0.4f}, {120, 0.3f}, {60, 0.25f}, {0, 0.2f}, {-5, 0.2f}};
    for(const auto &c : cases)
    {
        instance->game.transition_timer = c.timer;
        ALLEGRO_COLOR tint = _qb_level_bg_tint(instance);
        EXPECT_NEAR(tint.r, c.r, 1e-5f) << c.timer;
        EXPECT_NEAR(tint.b, 0.4f, 1e-5f);
    }
    // Without a second level there is nothing to blend with, so a running timer must have no
    // effect.
    instance->next_level = nullptr;
    instance->game.transition_timer = 120;
    EXPECT_NEAR(_qb_level_bg_tint(instance).r, 0.2f, 1e-5f);
}

TEST_F(ShapeTest, ChangeCompletesOnceTheOldShapesHaveDriftedOff)
{
    make_level(0, 100.0f, 1);
    instance->level = make_level(1, 100.0f, 1);
    instance->next_level = level[0];
    for(int layer = 0; layer < 2; layer++)
    {
        // Ten old shapes stand 100 apart, from 800 down to -100. Setting the counter to 10 makes
        // the new level's first shape join the last of them.
        for(int slot = 0; slot < 10; slot++)
            lay(layer, slot, 0, 800.0f - 100.0f * slot);
        instance->game.shape_count[layer] = 10;
    }
    EXPECT_FALSE(qb_level_transition_complete(instance)); /* the new level placed nothing yet */
    int ticks = 0;
    bool new_shapes_seen = false;
    // The limit on ticks ends the loop if the change never completes; the exact count is checked
    // afterwards.
    while(!qb_level_transition_complete(instance) && ticks < 5000)
    {
        qb_game_level_bg_logic(instance);
        ticks++;
        new_shapes_seen = new_shapes_seen || active(0, 1) > 0;
        // While either layer still holds an old shape the change has to stay open, so this is
        // checked on each tick and not just at the end.
        if(active(0, 0) > 0 || active(1, 0) > 0)
        {
            ASSERT_FALSE(qb_level_transition_complete(instance)) << "tick " << ticks;
        }
    }
    EXPECT_TRUE(new_shapes_seen);
    EXPECT_EQ(active(0, 0) + active(1, 0), 0);
    EXPECT_GT(active(0, 1), 0);
    EXPECT_GT(active(1, 1), 0);
    /* the last old shape set off at -100 and leaves at 918 */
    EXPECT_EQ(ticks, 918 - (800 - 900));
}

TEST_F(ShapeTest, EachLayerIsCheckedOnItsOwn)
{
    make_level(0, 100.0f, 1);
    instance->level = make_level(1, 100.0f, 1);
    // Set by hand because the background logic, which would set it, doesn't run in this test.
    instance->level->shape_placed = true;
    lay(1, 4, 0, 500.0f);
    lay(0, 0, 1, 600.0f);
    // Shapes are compared within a layer, not between layers. Layer 1 holds just the old texture
    // and layer 0 just the new one, and that counts as complete. A second texture in either layer
    // reopens the change.
    EXPECT_TRUE(qb_level_transition_complete(instance)); /* one texture in each layer */
    lay(0, 9, 0, 100.0f);
    EXPECT_FALSE(qb_level_transition_complete(instance));
    lists->layer[0][9].active = false;
    lay(1, 20, 1, 100.0f);
    EXPECT_FALSE(qb_level_transition_complete(instance));
}

TEST_F(ShapeTest, LevelWithoutShapesCountsAsPlacedAndItsChangeCompletes)
{
    make_level(0, 100.0f, 1);
    instance->level = make_level(1, 100.0f, 0);
    instance->next_level = level[0];
    lay(0, 0, 0, 900.0f);
    lay(1, 0, 0, 910.0f);
    instance->game.shape_count[0] = instance->game.shape_count[1] = 1;
    qb_game_level_bg_logic(instance);
    EXPECT_TRUE(instance->level->shape_placed);
    EXPECT_EQ(active(0, 1) + active(1, 1), 0); /* nothing chained, no draw used */
    // Each layer holds a single texture here too, but a level without shapes of its own has to
    // wait until both layers are empty.
    EXPECT_FALSE(qb_level_transition_complete(instance)); /* the old shapes are still drawn */
    // After 21 ticks in all the shapes would stand at 921 and 931, beyond the limit of 918, so
    // both have left.
    for(int i = 0; i < 20; i++)
        qb_game_level_bg_logic(instance);
    EXPECT_EQ(active(0) + active(1), 0);
    EXPECT_TRUE(qb_level_transition_complete(instance));
    qb_cache_shape_layer(lists, 0);
    EXPECT_EQ(lists->cache_count[0] + lists->cache_count[1], 0);
}

TEST_F(ShapeTest, LevelWithoutATextureChainsNothing)
{
    instance->level = make_level(0, 100.0f, 2);
    // A missing bitmap is handled like a level without shapes: nothing is chained, and with both
    // layers empty the change is complete after one tick.
    texture[0]->bitmap = nullptr;
    qb_game_level_bg_logic(instance);
    EXPECT_EQ(active(0) + active(1), 0);
    EXPECT_TRUE(qb_level_transition_complete(instance));
}

TEST_F(ShapeTest, NoLevelNoChange)
{
    qb_game_level_bg_logic(instance);
    // Empty layers alone don't complete a change; there must also be a current level. The
    // background logic has to cope with its absence as well.
    EXPECT_FALSE(qb_level_transition_complete(instance));
    EXPECT_EQ(active(0) + active(1), 0);
}

} // namespace
