// Screen fades tick by tick, what they leave drawn, and the premultiplied colour helpers.
#include "game/effects.h"
#include "r7f/core.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

namespace
{

// Fixture tests start a fade on a fresh QB_EFFECTS record with qb_fade_to, advance it one tick per
// qb_process_effects call, and read the colour and counters straight from the record. One test
// goes on to qb_render_effects and reads back the pixels of a small memory bitmap. The colour
// helpers are plain functions of their arguments, so their test needs no record. Allegro is
// installed once, during static initialisation before the tests run, and SetUp fails a fixture
// test when that did not work.
const bool allegro_ready = al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_primitives_addon();

// The two differ only in alpha, so a fade from CLEAR to OPAQUE_BLACK moves alpha alone while red,
// green and blue stay 0.
const ALLEGRO_COLOR OPAQUE_BLACK = {0, 0, 0, 1};
const ALLEGRO_COLOR CLEAR = {0, 0, 0, 0};

void expect_color(ALLEGRO_COLOR actual, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(actual.r, r);
    EXPECT_FLOAT_EQ(actual.g, g);
    EXPECT_FLOAT_EQ(actual.b, b);
    EXPECT_FLOAT_EQ(actual.a, a);
}

class EffectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(allegro_ready);
        effects = qb_create_effects_data();
        ASSERT_NE(effects, nullptr);
    }
    void TearDown() override
    {
        qb_destroy_effects_data(effects);
    }
    QB_EFFECTS *effects = nullptr;
};

} // namespace

TEST_F(EffectsTest, StartsIdleAndDrawsNothing)
{
    EXPECT_FALSE(effects->active);
    EXPECT_EQ(effects->ticks_left, 0);
    expect_color(effects->current_color, 0, 0, 0, 0);
}

TEST_F(EffectsTest, SixtyTickFadeStepsOnceATickAndEndsExactlyOnItsColour)
{
    ALLEGRO_COLOR to = {0.3f, 0.6f, 0.9f, 0.7f};
    qb_fade_to(effects, OPAQUE_BLACK, to, 60);
    EXPECT_TRUE(effects->active);
    expect_color(effects->current_color, 0, 0, 0, 0); // untouched until the next tick
    qb_process_effects(effects);
    // One tick of sixty is 1/60 of the way: red goes from 0 to 0.3 / 60 = 0.005 and alpha from 1
    // to 1 - 0.3 / 60 = 0.995.
    ALLEGRO_COLOR first = qb_fade_color(OPAQUE_BLACK, to, 1.0f / 60);
    EXPECT_NEAR(effects->current_color.r, first.r, 1e-6);
    EXPECT_NEAR(effects->current_color.b, first.b, 1e-6);
    EXPECT_NEAR(effects->current_color.a, first.a, 1e-6);
    // Starts at 1 because one tick has already been processed above. The limit of 1000 turns a
    // fade that never ends into a failed count instead of a hang.
    int ticks = 1;
    while(effects->active && ticks < 1000)
    {
        qb_process_effects(effects);
        ticks++;
    }
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(effects->ticks_left, 0);
    expect_color(effects->current_color, 0.3f, 0.6f, 0.9f, 0.7f);
    qb_process_effects(effects); // a finished fade stays where it ended
    expect_color(effects->current_color, 0.3f, 0.6f, 0.9f, 0.7f);
}

TEST_F(EffectsTest, FadesOfNoTicksFinishAtOnce)
{
    // Both counts must finish inside qb_fade_to itself: active is already false before any tick is
    // processed.
    for(int ticks : {0, -5})
    {
        SCOPED_TRACE(ticks);
        // Puts the colour back to clear, so the pass with -5 cannot succeed on the black left by
        // the pass with 0.
        qb_stop_fade(effects);
        qb_fade_to(effects, CLEAR, OPAQUE_BLACK, ticks);
        EXPECT_FALSE(effects->active);
        EXPECT_EQ(effects->ticks_left, 0);
        expect_color(effects->current_color, 0, 0, 0, 1);
        qb_process_effects(effects);
        expect_color(effects->current_color, 0, 0, 0, 1);
    }
}

TEST_F(EffectsTest, OneTickFadeArrivesOnItsOnlyTick)
{
    qb_fade_to(effects, CLEAR, OPAQUE_BLACK, 1);
    EXPECT_TRUE(effects->active);
    qb_process_effects(effects);
    EXPECT_FALSE(effects->active);
    expect_color(effects->current_color, 0, 0, 0, 1);
}

TEST_F(EffectsTest, ANewFadeRestartsFromItsOwnColour)
{
    qb_fade_to(effects, CLEAR, OPAQUE_BLACK, 60);
    for(int i = 0; i < 30; i++)
        qb_process_effects(effects);
    ALLEGRO_COLOR white = {1, 1, 1, 1};
    qb_fade_to(effects, white, CLEAR, 4);
    qb_process_effects(effects);
    // One tick of four from white to clear leaves 1 - 1/4 = 0.75 in all channels. Had the first
    // fade gone on, red would still be 0.
    expect_color(effects->current_color, 0.75f, 0.75f, 0.75f, 0.75f);
    EXPECT_EQ(effects->total_ticks, 4);
}

TEST_F(EffectsTest, StoppingAFadeClearsTheScreenAndEndsIt)
{
    qb_fade_to(effects, CLEAR, OPAQUE_BLACK, 60);
    for(int i = 0; i < 10; i++)
        qb_process_effects(effects);
    // Ten of sixty ticks have brought alpha to about 0.17. The stop must clear it at once, without
    // another tick.
    qb_stop_fade(effects);
    EXPECT_EQ(effects->ticks_left, 0);
    EXPECT_FALSE(effects->active); // nothing waits for it for ever
    expect_color(effects->current_color, 0, 0, 0, 0);
    qb_process_effects(effects);
    expect_color(effects->current_color, 0, 0, 0, 0);
}

TEST_F(EffectsTest, NoRecordIsHarmless)
{
    // There is nothing to compare here: the test passes when the calls return on a null record.
    qb_fade_to(nullptr, CLEAR, OPAQUE_BLACK, 60);
    qb_stop_fade(nullptr);
    qb_process_effects(nullptr);
    qb_render_effects(nullptr);
    qb_destroy_effects_data(nullptr);
}

struct CoverCase
{
    const char *name;
    ALLEGRO_COLOR color;
    bool covers;
};

TEST_F(EffectsTest, DrawsOverTheScreenOnlyWhenTheColourShows)
{
    // A memory bitmap can be drawn to and read back without a display.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *screen = al_create_bitmap(8, 6);
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(screen);
    // Matches the virtual screen to the 8 by 6 bitmap, so a full cover has to reach the last row
    // and column.
    r7f_virtual_display_width = 8;
    r7f_virtual_display_height = 6;
    // The third alpha is half of one 8-bit step, too faint to count as showing, so the white must
    // stay exactly 255.
    const CoverCase cases[] = {
        {"opaque black", OPAQUE_BLACK, true},
        {"transparent", CLEAR, false},
        {"alpha below one step", {0, 0, 0, 0.5f / 255}, false},
    };
    for(const CoverCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        al_clear_to_color(al_map_rgb(255, 255, 255));
        // A fade of one tick followed by one processed tick puts the record exactly on the case's
        // colour before it is rendered.
        qb_fade_to(effects, CLEAR, c.color, 1);
        qb_process_effects(effects);
        qb_render_effects(effects);
        unsigned char r, g, b, a;
        for(int y = 0; y < 6; y++)
            for(int x = 0; x < 8; x++)
            {
                al_unmap_rgba(al_get_pixel(screen, x, y), &r, &g, &b, &a);
                // Red alone tells the outcomes apart, as the ground is white and the only cover is
                // black.
                EXPECT_EQ(r, c.covers ? 0 : 255) << x << "," << y;
            }
    }
    al_restore_state(&state);
    al_destroy_bitmap(screen);
}

struct HelperCase
{
    const char *name;
    // Fits the helpers that take one colour and a factor. qb_fade_color takes two colours and is
    // checked after the loop.
    ALLEGRO_COLOR (*helper)(ALLEGRO_COLOR, float);
    ALLEGRO_COLOR in;
    float f;
    ALLEGRO_COLOR out;
};

TEST(ColorHelpers, PremultipliedResults)
{
    // The same input shows the difference: at 0.5 darkening keeps alpha at 0.8, while
    // qb_alpha_color also halves it to 0.4, as premultiplied colours need when they become more
    // transparent.
    const HelperCase cases[] = {
        {"darken keeps alpha", qb_darken_color, {0.8f, 0.4f, 0.2f, 0.8f}, 0.5f, {0.4f, 0.2f, 0.1f, 0.8f}},
        {"darken to black", qb_darken_color, {1, 1, 1, 1}, 0, {0, 0, 0, 1}},
        {"alpha scales all four", qb_alpha_color, {0.8f, 0.4f, 0.2f, 0.8f}, 0.5f, {0.4f, 0.2f, 0.1f, 0.4f}},
        {"alpha to nothing", qb_alpha_color, {1, 1, 1, 1}, 0, {0, 0, 0, 0}},
        {"alpha one is identity", qb_alpha_color, {0.3f, 0.2f, 0.1f, 0.5f}, 1, {0.3f, 0.2f, 0.1f, 0.5f}},
    };
    for(const HelperCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        expect_color(c.helper(c.in, c.f), c.out.r, c.out.g, c.out.b, c.out.a);
    }
    ALLEGRO_COLOR from = {1, 0.5f, 0, 1}, to = {0, 0.5f, 1, 0};
    expect_color(qb_fade_color(from, to, 0), 1, 0.5f, 0, 1);
    // A quarter of the way, red falls from 1 to 0.75, blue rises from 0 to 0.25, and green stays
    // put because both ends are 0.5.
    expect_color(qb_fade_color(from, to, 0.25f), 0.75f, 0.5f, 0.25f, 0.75f);
    expect_color(qb_fade_color(from, to, 1), 0, 0.5f, 1, 0);
}
