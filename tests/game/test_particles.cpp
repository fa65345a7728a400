// Particle rings: adding, motion and life per kind, tints and drawing by kind.
#include "game/particles.h"
#include "r7f/r7f.h"

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

namespace
{

// Runs single particles through their ticks and compares position, speed, tint and life with
// values worked out by hand. The fixture makes a new list for each test, and its add helper
// returns the slot itself, so a test can set speeds and then step that particle alone. Allegro
// must be installed before the list is used here, but no display is opened; the one drawing test
// paints into a memory bitmap and reads pixels back.
ALLEGRO_COLOR white()
{
    return al_map_rgba_f(1, 1, 1, 1);
}

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        r7f_virtual_display_width = 854; // the focal length of drawing without a view
        r7f_virtual_display_height = 480;
        list = qb_create_particle_list(QB_MAX_PARTICLES);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override
    {
        qb_destroy_particle_list(list);
    }
    QB_PARTICLE &add(int kind, float x, float y, float z, int life)
    {
        int slot = qb_add_particle(list, kind, nullptr, white(), x, y, z, 16, life, 0);
        // The reference points into the list's own storage: it ends with the list, and the slot is
        // reused once the ring has come round.
        return list->particles[slot];
    }
    QB_PARTICLE_LIST *list = nullptr;
};

// Ticks until the particle is no longer active.
int ticks_alive(QB_PARTICLE &p, int limit = 1000)
{
    // The limit keeps a particle that would not end from hanging the run; the count then comes
    // back as the limit and the caller's check fails.
    int ticks = 0;
    while(p.active && ticks < limit)
    {
        qb_process_particle(&p);
        ticks++;
    }
    return ticks;
}

} // namespace

TEST_F(ParticleTest, AddingWrapsAroundAndOverwritesTheOldest)
{
    for(int i = 0; i < QB_MAX_PARTICLES; i++)
        EXPECT_EQ(qb_add_particle(list, QB_PARTICLE_FLASH, nullptr, white(), 0, 0, 0, 16, 100, i), i);
    // The ring is full and nothing has aged, so slot 0 is still active with 100 ticks left. It is
    // overwritten all the same, and the next free slot becomes 1.
    EXPECT_EQ(qb_add_particle(list, QB_PARTICLE_DRIFT, nullptr, white(), 5, 6, 7, 16, 30, 999), 0);
    EXPECT_EQ(list->particles[0].kind, QB_PARTICLE_DRIFT);
    EXPECT_EQ(list->particles[0].user, 999);
    EXPECT_EQ(list->particles[0].life_left, 30);
    EXPECT_EQ(list->next, 1);
    qb_reset_particle_list(list);
    EXPECT_EQ(list->next, 0);
    for(int i = 0; i < QB_MAX_PARTICLES; i++)
        EXPECT_FALSE(list->particles[i].active);
}

TEST_F(ParticleTest, FlashShowsOnlyInItsLastNineTicksFadingOut)
{
    QB_PARTICLE &p = add(QB_PARTICLE_FLASH, 0, 0, 0, 12);
    ALLEGRO_COLOR tint;
    for(int i = 0; i < 3; i++)
    {
        EXPECT_FALSE(qb_get_particle_tint(&p, &tint)) << "tick " << i;
        qb_process_particle(&p);
    }
    // With 12 ticks of life the flash stays hidden at 12, 11 and 10. At 9 left its brightness is 9
    // * 0.05 = 0.45, and it loses 0.05 each tick. Alpha is the square, 0.2025 at first.
    float expected = 0.45f;
    while(p.active)
    {
        ASSERT_TRUE(qb_get_particle_tint(&p, &tint));
        float r, g, b, a;
        al_unmap_rgba_f(tint, &r, &g, &b, &a);
        EXPECT_NEAR(r, expected, 1e-6);
        EXPECT_NEAR(a, expected * expected, 1e-6);
        expected -= 0.05f;
        qb_process_particle(&p);
    }
    // Reaching zero proves that the loop ran exactly nine times. The tolerance is wider here
    // because the rounding of nine subtractions adds up.
    EXPECT_NEAR(expected, 0.0f, 1e-5);
}

TEST_F(ParticleTest, DebrisRisesFallsBackAndEndsBelowTheBoard)
{
    QB_PARTICLE &p = add(QB_PARTICLE_DEBRIS, 10, 10, -8, 60);
    p.vz = -5;
    // Each tick adds vz to z and then 0.5 to vz. From -8 with a speed of -5, z is -2.5 after 22
    // ticks and 3.5 after 23, where the particle ends, long before its life of 60 is used up.
    EXPECT_EQ(ticks_alive(p), 23);
    EXPECT_FLOAT_EQ(p.z, 3.5f);
}

TEST_F(ParticleTest, MotionPerKind)
{
    struct
    {
        int kind;
        float vx, vy, vz;
        // The position moves by the old speed, and only then does the speed change: the shower
        // goes to y = -4 and leaves with vy = -3.5. Flash and the unlisted kind 7 stay where they
        // are.
        float x, y, z, next_vy, next_vz; // after one tick from (0, 0, 0)
    } cases[] = {
        {QB_PARTICLE_SHOWER, 1, -4, 2, 1, -4, 2, -3.5f, 2},
        {QB_PARTICLE_DEBRIS, 1, 2, -3, 1, 2, -3, 2, -2.5f},
        {QB_PARTICLE_FALL, 1, 13.8f, 0.5f, 1, 13.8f, 0.5f, 14, 0.5f},
        {QB_PARTICLE_DRIFT, 1, 2, -3, 1, 2, -3, 2, -3},
        {QB_PARTICLE_FLASH, 1, 2, -3, 0, 0, 0, 2, -3},
        {7, 1, 2, 3, 0, 0, 0, 2, 3},
    };
    for(const auto &c : cases)
    {
        QB_PARTICLE &p = add(c.kind, 0, 0, 0, 50);
        p.vx = c.vx;
        p.vy = c.vy;
        p.vz = c.vz;
        qb_process_particle(&p);
        EXPECT_FLOAT_EQ(p.x, c.x) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(p.y, c.y) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(p.z, c.z) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(p.vy, c.next_vy) << "kind " << c.kind;
        EXPECT_FLOAT_EQ(p.vz, c.next_vz) << "kind " << c.kind;
    }
}

TEST_F(ParticleTest, FallingFrostEndsOffScreenAndNeverBrightensPastItsLife)
{
    QB_PARTICLE &p = add(QB_PARTICLE_FALL, 0, 400, 0, 5);
    // Eight ticks against a life of five, so the particle is past its life while still on screen.
    // Its tint must stay at zero there instead of going out of range.
    for(int i = 0; i < 8; i++)
        qb_process_particle(&p);
    EXPECT_TRUE(p.active) << "a falling particle ends only below the screen";
    ALLEGRO_COLOR tint;
    ASSERT_TRUE(qb_get_particle_tint(&p, &tint));
    float r, g, b, a;
    al_unmap_rgba_f(tint, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_LT(ticks_alive(p), 20);
    EXPECT_GT(p.y, 480.0f);
}

TEST_F(ParticleTest, ZeroLifeDrawsNothingVisible)
{
    QB_PARTICLE &p = add(QB_PARTICLE_SHOWER, 0, 0, 0, 0);
    ALLEGRO_COLOR tint;
    // A tint is still reported, only fully transparent. The alpha check would also fail on a
    // not-a-number value, which dividing a zero life by itself would give.
    ASSERT_TRUE(qb_get_particle_tint(&p, &tint));
    float r, g, b, a;
    al_unmap_rgba_f(tint, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(a, 0.0f);
}

TEST_F(ParticleTest, RenderingOneKindDrawsNoOther)
{
    // Memory bitmaps can be drawn to and read without a display.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *target = al_create_bitmap(854, 480);
    ASSERT_NE(target, nullptr);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));

    ALLEGRO_BITMAP *dot = al_create_bitmap(8, 8);
    al_set_target_bitmap(dot);
    al_clear_to_color(white());
    // Clearing and drawing go to the current target, so it is switched back from the dot before
    // the particles are rendered.
    al_set_target_bitmap(target);
    R7F_BITMAP *bitmap = r7f_encapsulate_bitmap(dot);
    R7F_ANIMATION *animation = r7f_create_animation();
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(r7f_animation_add_bitmap(animation, bitmap));
    ASSERT_TRUE(r7f_animation_add_frame(animation, 0, 0, 0, 0, 8, 8, 0, 1, 0));
    r7f_animation_build_frame_list(animation);

    int debris = qb_add_particle(list, QB_PARTICLE_DEBRIS, animation, white(), 20, 20, 0, 8, 60, 0);
    int drift = qb_add_particle(list, QB_PARTICLE_DRIFT, animation, white(), 600, 300, 0, 8, 60, 0);
    qb_render_particle_list(list, QB_PARTICLE_DEBRIS);
    // Debris is placed relative to the board, here offset by 179 and 72, while drift uses screen
    // coordinates. The extra 4 lands in the middle of the 8-pixel dot, so the samples are at (203,
    // 96) and (604, 304).
    ALLEGRO_COLOR at_debris = al_get_pixel(target, 179 + 20 + 4, 72 + 20 + 4);
    ALLEGRO_COLOR at_drift = al_get_pixel(target, 600 + 4, 300 + 4);
    EXPECT_GT(at_debris.a, 0.5f) << "slot " << debris;
    EXPECT_FLOAT_EQ(at_drift.a, 0.0f) << "slot " << drift;

    r7f_destroy_animation(animation);
    // The bitmap is released as drawing target before it is destroyed.
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(target);
}
