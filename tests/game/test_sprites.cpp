// Sprites on a headless board: the pool, timelines of bombs, spikes, lasers and
// power-ups tick by tick, hits on the player, blasts, debris, the depth-sorted draw
// list and the drawing tables, recorded through the sprite module's seams.
#include "game/characters.h"
#include "game/instance.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/sprites.h"
#include "game/sprites_internal.h"
#include "game/text.h"
#include "r7f/animation.h"
#include "r7f/collision.h"
#include "r7f/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace
{

// One call to the sound seam, stamped with the tick of the test clock at which it arrived, so that
// a test can check when a sound plays as well as which one.
struct SoundCall
{
    int tick;
    int sample;
    float volume;
    float pan;
};

// One call to any of the four drawing seams. A field the seam does not supply keeps the value
// call_of gives it, so animation is null for text, font is null for pictures, and scale is 1
// unless the scaled seam was used.
struct DrawCall
{
    const R7F_ANIMATION *animation;
    const R7F_FONT *font;
    ALLEGRO_COLOR tint;
    int tick;
    float x, y, z;
    float cx, cy, scale, angle;
    std::string text;
    ALLEGRO_COLOR shadow;
    int flags;
};

// Sample numbers the tests expect the sprite code to pass to the sound seam. They are compared
// with the recorded number directly, so a renumbering in the game has to be followed here.
enum
{
    SAMPLE_LAND = 1,
    SAMPLE_BOMB = 8,
    SAMPLE_SPIKE = 9,
    SAMPLE_SWOOSH = 15,
    SAMPLE_HURT = 16,
    SAMPLE_DESTROY = 17,
};

// The seams take plain functions, which cannot reach the fixture, so what they record and what
// they feed back lives in these globals. SetUp empties them; without that, calls from an earlier
// test or from an earlier row would be counted again.
std::vector<SoundCall> sounds;
std::vector<DrawCall> draws;
std::deque<int> rand_values;
int current_tick = 0;

void record_sound(QB_INSTANCE *, int sample, float volume, float pan, float speed, void *)
{
    // The speed is checked here and not stored, so a sprite sound at any other speed fails
    // whichever test is running.
    EXPECT_FLOAT_EQ(speed, 1.0f);
    sounds.push_back({current_tick, sample, volume, pan});
}

// Hands out the queued values in order and then 0 for ever. A test that queues nothing therefore
// gets the same run each time, and one that does must queue its values in the order in which the
// game draws them.
int next_rand(void *)
{
    if(rand_values.empty())
        return 0;
    int value = rand_values.front();
    rand_values.pop_front();
    return value;
}

// Common part of the records. Zeroing the record first gives every picture a cx, cy and angle of 0
// unless the rotated recorder overwrites them, and the scale of 1 stands for an unscaled draw.
DrawCall call_of(const R7F_ANIMATION *animation, ALLEGRO_COLOR tint, int tick, float x, float y, float z)
{
    DrawCall call = {};
    call.animation = animation;
    call.tint = tint;
    call.tick = tick;
    call.x = x;
    call.y = y;
    call.z = z;
    call.scale = 1.0f;
    return call;
}

void record_draw(const R7F_ANIMATION *a, ALLEGRO_COLOR tint, int tick, float x, float y, float z, int flags)
{
    EXPECT_EQ(flags, 0);
    draws.push_back(call_of(a, tint, tick, x, y, z));
}

void record_scaled(const R7F_ANIMATION *a, ALLEGRO_COLOR tint, int tick, float x, float y, float z, float scale,
                   int flags)
{
    EXPECT_EQ(flags, 0);
    draws.push_back(call_of(a, tint, tick, x, y, z));
    draws.back().scale = scale;
}

void record_rotated(const R7F_ANIMATION *a, ALLEGRO_COLOR tint, int tick, float cx, float cy, float x, float y,
                    float z, float angle, int flags)
{
    EXPECT_EQ(flags, 0);
    draws.push_back(call_of(a, tint, tick, x, y, z));
    draws.back().cx = cx;
    draws.back().cy = cy;
    draws.back().angle = angle;
}

/* z holds the depth offset that raises the text off its shadow */
void record_text(R7F_FONT *font, ALLEGRO_COLOR color, ALLEGRO_COLOR, ALLEGRO_COLOR shadow, float x, float y,
                 float depth_offset, float, int flags, const char *text)
{
    // Text has no animation tick, so 0 is stored. The second colour and the unnamed float are
    // dropped, which means no test here can notice a change in either.
    draws.push_back(call_of(nullptr, color, 0, x, y, depth_offset));
    draws.back().font = font;
    draws.back().text = text;
    draws.back().shadow = shadow;
    draws.back().flags = flags;
}

// A constant at namespace scope, so its address stays valid for as long as the sprite code may
// hold it between SetUp and TearDown.
const QB_SPRITE_DRAW_DRIVER recorder = {record_draw, record_scaled, record_rotated, record_text};

/* a stand-in animation whose first frame has the given size */
R7F_ANIMATION *frame_animation(float w, float h)
{
    R7F_ANIMATION *animation = r7f_create_animation();
    r7f_animation_add_frame(animation, 0, 0.0f, 0.0f, 0.0f, w, h, 0.0f, 1, 0);
    return animation;
}

// Builds a headless board with one player and puts recorders in place of sound, drawing and random
// numbers. A test places sprites, moves time on with tick or run_until, then reads the sprites,
// the tiles and the recorded calls. Pointers into the board are good only until TearDown or reset.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->game_particles = qb_create_particle_list(1024);
        game = &instance->game;
        // Starting from plain letters makes debris '0', an emptied ' ' or a power-up mark stand
        // out when a test reads a tile.
        for(int i = 0; i < QB_BOARD_TILES; i++)
            game->tiles[i].letter = 'A';
        // Each pool slot gets its own collision box before any sprite is claimed. A slot keeps its
        // box when it is reused, so the boxes are made once here and freed once in TearDown,
        // whether or not the slot was ever active.
        for(QB_SPRITE &sprite : game->sprites)
            sprite.cobject = r7f_create_collision_object(0, 0, 32, 32, 32, 32, 0);
        player = &game->players[0];
        player->sprite.kind = QB_SPRITE_CHARACTER;
        player->sprite.size = 25.0f;
        player->sprite.active = true;
        player->sprite.cobject = r7f_create_collision_object(8, 8, 24, 24, 32, 32, 0);
        // The damage expected below is taken from this 100: a bomb leaves 80, a spike or a laser
        // leaves 90.
        player->life = 100.0f;
        // The default place is the bottom right corner, at 6 * 48 = 288 in x and y, out of reach
        // of hazards near the top left. That position is also the listener in the expected pan
        // values.
        stand_player(6, 6);
        // Each slot gets a size of its own, 32 + slot by 40 + slot, so code that measures the
        // wrong animation gives wrong numbers. Slot 6, the laser, is 38 by 46 and slot 22, its
        // shadow, is 54 by 62.
        for(int slot : {5, 6, 7, 8, 10, 11, 12, 21, 22, 23, 24, 25, 26, 27})
            instance->animation[slot] = frame_animation(32.0f + slot, 40.0f + slot);
        sounds.clear();
        draws.clear();
        rand_values.clear();
        current_tick = 0;
        QB_RANDOM_HOOK hook = {next_rand, nullptr, nullptr, nullptr};
        _qb_set_random_hook(&hook);
        _qb_set_sprite_sound_proc(record_sound, nullptr);
        _qb_set_sprite_draw_driver(&recorder);
    }
    void TearDown() override
    {
        // The seams are unhooked before anything is freed, so that no later sprite code reaches
        // the recorders through them.
        _qb_set_sprite_draw_driver(nullptr);
        _qb_set_sprite_sound_proc(nullptr, nullptr);
        _qb_set_random_hook(nullptr);
        // The character belongs to the fixture and outlives the instance. After reset the same
        // object is used again, so its pointers must be nulled here or the next TearDown would
        // free the animations a second time.
        for(R7F_ANIMATION *&animation : character.animation)
        {
            r7f_destroy_animation(animation);
            animation = nullptr;
        }
        for(QB_SPRITE &sprite : game->sprites)
            r7f_destroy_collision_object(sprite.cobject);
        r7f_destroy_collision_object(player->sprite.cobject);
        for(R7F_ANIMATION *animation : instance->animation)
            r7f_destroy_animation(animation);
        qb_destroy_particle_list(instance->game_particles);
        qb_destroy_instance(instance);
    }

    /* character 0, with a stand-in animation in every slot */
    void install_character()
    {
        for(R7F_ANIMATION *&animation : character.animation)
            animation = frame_animation(32.0f, 32.0f);
        instance->character[0] = &character;
        instance->character_count = 1;
    }

    // Gives a table-driven test a fresh board for each row. Sprites, tiles and the instance are
    // all replaced, so a pointer taken before this call must not be used after it; the fixture's
    // own instance, game and player are set again by SetUp.
    void reset()
    {
        TearDown();
        SetUp();
    }

    // Sets the tile and the matching position in units together, since the blast and the collision
    // tests need the two to agree. It also puts the character on the ground; a test for a hop sets
    // z afterwards, and a negative z is up.
    void stand_player(int column, int row)
    {
        player->column = column;
        player->row = row;
        player->sprite.x = 48.0f * column;
        player->sprite.y = 48.0f * row;
        player->sprite.z = 0.0f;
    }

    /* a pool sprite set up the way the hazard spawner places one */
    QB_SPRITE *place(int kind, int column, int row, float z, float vz)
    {
        int index = qb_game_add_sprite(game, kind);
        EXPECT_GE(index, 0);
        QB_SPRITE *sprite = &game->sprites[index];
        sprite->x = 48.0f * column;
        sprite->y = 48.0f * row;
        sprite->z = z;
        sprite->vz = vz;
        sprite->state = 0;
        sprite->size = 24.0f;
        // A whole fuse of 300 ticks. Tests about the explosion itself shorten it to 1, which makes
        // the bomb go off on the next tick.
        if(kind == QB_SPRITE_BOMB)
            sprite->counter = 300;
        return sprite;
    }

    QB_SPRITE *powerup(int kind, char mark, int column, int row)
    {
        int index = qb_game_add_sprite(game, kind);
        QB_SPRITE *sprite = &game->sprites[index];
        sprite->x = 48.0f * column;
        sprite->y = 48.0f * row;
        // The counter holds the index of the tile the power-up stands on, row * 7 + column, so
        // column 3 of row 2 gives 17. The mark written to that tile is what keeps the power-up
        // alive: once the tile holds something else, the sprite is removed on its next tick.
        sprite->counter = row * 7 + column;
        tile(column, row).letter = mark;
        return sprite;
    }

    /* one play tick as far as sprites are concerned: the marks are rebuilt */
    void tick()
    {
        // The clock moves before the logic runs, so the first tick is 1 and a sound is stamped
        // with the tick that caused it.
        current_tick++;
        for(QB_BOARD_TILE &t : game->tiles)
        {
            // Flags and markers are cleared first and set again by the sprites still there. A mark
            // read after a tick was therefore made in that tick, and the mark of a vanished sprite
            // lasts until the next one.
            t.flags = 0;
            t.hazard_marker = 0;
        }
        qb_game_sprite_logic(game, instance);
    }

    // Goes on to an absolute tick, not by a number of ticks, and does nothing when that tick has
    // already passed. Rows of a timeline must therefore be in rising order.
    void run_until(int last)
    {
        while(current_tick < last)
            tick();
    }

    // The board is stored row by row, 7 tiles to a row. The index is not checked, so both
    // arguments must be within 0 to 6: column 7 of row 0 would quietly be column 0 of row 1.
    QB_BOARD_TILE &tile(int column, int row)
    {
        return game->tiles[row * 7 + column];
    }

    bool in_draw_list(const QB_SPRITE *sprite)
    {
        for(int i = 0; i < game->sprite_draw_count; i++)
            if(game->sprite_draw_list[i] == sprite)
                return true;
        return false;
    }

    int particles_of_kind(int kind)
    {
        int count = 0;
        for(int i = 0; i < instance->game_particles->capacity; i++)
        {
            const QB_PARTICLE &p = instance->game_particles->particles[i];
            // Inactive records keep their old kind, so both conditions are needed to count only
            // live particles.
            count += p.active && p.kind == kind;
        }
        return count;
    }

    QB_INSTANCE *instance = nullptr;
    QB_GAME *game = nullptr;
    QB_PLAYER *player = nullptr;
    QB_CHARACTER character = {};
};

// Order, tick, sample and volume must match exactly. Only the pan is allowed a small difference,
// as it is the computed value.
bool same_sounds(const std::vector<SoundCall> &a, const std::vector<SoundCall> &b)
{
    if(a.size() != b.size())
        return false;
    for(size_t i = 0; i < a.size(); i++)
        if(a[i].tick != b[i].tick || a[i].sample != b[i].sample || a[i].volume != b[i].volume ||
           std::fabs(a[i].pan - b[i].pan) > 1e-6f)
            return false;
    return true;
}

std::string describe(const std::vector<SoundCall> &calls)
{
    std::string text;
    for(const SoundCall &c : calls)
        text += "(" + std::to_string(c.tick) + ", " + std::to_string(c.sample) + ", " + std::to_string(c.volume) +
                ", " + std::to_string(c.pan) + ") ";
    return text;
}

} // namespace

TEST_F(SpriteTest, BombFallsBouncesOnceLandsAndExplodesOnItsFuse)
{
    // Falling at 14 a tick, the bomb is at -1353 + 96 * 14 = -9 after tick 96. The next step would
    // reach 5, so z is held at 0 and the speed turns to -2.5.
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 1, 1, -1353.0f, 14.0f);
    struct Row
    {
        int tick;
        float z, vz;
        int state, fuse;
    };
    // After the bounce the speed grows by 0.5 a tick: z goes -2.5, -4.5, -6, -7, -7.5, -7.5 and
    // back to 0 at tick 108, where the second touch sets state 1. The fuse starts to burn one tick
    // later, so at tick 407 it stands at 300 - 299 = 1.
    const Row rows[] = {
        {1, -1339.0f, 14.0f, 0, 300}, {76, -289.0f, 14.0f, 0, 300}, {77, -275.0f, 14.0f, 0, 300},
        {96, -9.0f, 14.0f, 0, 300},   {97, 0.0f, -2.5f, 0, 300},    {98, -2.5f, -2.0f, 0, 300},
        {102, -7.5f, 0.0f, 0, 300},   {103, -7.5f, 0.5f, 0, 300},   {107, -2.5f, 2.5f, 0, 300},
        {108, 0.0f, 3.0f, 1, 300},    {109, 0.0f, 3.0f, 1, 299},    {407, 0.0f, 3.0f, 1, 1},
    };
    for(const Row &row : rows)
    {
        run_until(row.tick);
        SCOPED_TRACE(row.tick);
        EXPECT_TRUE(bomb->active);
        EXPECT_FLOAT_EQ(bomb->z, row.z);
        EXPECT_FLOAT_EQ(bomb->vz, row.vz);
        EXPECT_EQ(bomb->state, row.state);
        EXPECT_EQ(bomb->counter, row.fuse);
        EXPECT_EQ(bomb->tick, row.tick);
    }
    run_until(408);
    EXPECT_FALSE(bomb->active);
    EXPECT_FALSE(in_draw_list(bomb));
    // The blast reaches two tiles each way, so around column 1 and row 1 it would cover -1 to 3,
    // cut off at the edge of the board to 0 to 3. The marks are still set on the tick of the
    // explosion.
    for(int r = 0; r <= 3; r++)
        for(int c = 0; c <= 3; c++)
            EXPECT_TRUE(tile(c, r).flags & QB_BOARD_TILE_FLAG_DANGER) << c << "," << r;
    EXPECT_FALSE(tile(4, 0).flags & QB_BOARD_TILE_FLAG_DANGER);
    // The listener is the player at 288, 288 and the source is the bomb's tile at 48, 48. The
    // swoosh and the explosion are panned this way, while both landing sounds stay in the centre
    // at 0.
    float pan = r7f_get_sound_position(288.0f, 288.0f, 48.0f, 48.0f);
    const std::vector<SoundCall> expected = {
        {77, SAMPLE_SWOOSH, 1.0f, pan}, {97, SAMPLE_LAND, 1.0f, 0.0f},
        {108, SAMPLE_LAND, 0.5f, 0.0f}, {408, SAMPLE_BOMB, 1.0f, pan},
    };
    EXPECT_TRUE(same_sounds(sounds, expected)) << describe(sounds);
}

TEST_F(SpriteTest, BombLeavesDebrisOnlyOnceLandedAndMarksItsTile)
{
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 2, 2, -20.0f, 14.0f);
    tick();
    EXPECT_EQ(bomb->state, 0);
    EXPECT_EQ(tile(2, 2).letter, 'A');
    EXPECT_EQ(tile(2, 2).hazard_marker, 1);
    EXPECT_TRUE(tile(0, 0).flags & QB_BOARD_TILE_FLAG_DANGER);
    EXPECT_TRUE(tile(4, 4).flags & QB_BOARD_TILE_FLAG_DANGER);
    EXPECT_FALSE(tile(5, 5).flags & QB_BOARD_TILE_FLAG_DANGER);
    EXPECT_EQ(tile(1, 1).hazard_marker, 0);
    tick(); /* reaches the board at 14: bounces */
    // The number of ticks in the bounce does not matter here; the loop ends on the very tick that
    // lands the bomb, which is the one the next check is about.
    while(bomb->state == 0)
        tick();
    EXPECT_EQ(tile(2, 2).letter, 'A') << "the landing tick leaves no debris yet";
    tick();
    EXPECT_EQ(tile(2, 2).letter, '0');
    // A landed bomb goes on writing debris to its tile, so this checks the one exception: a blank
    // tile must not be filled again. A landed spike behaves differently and does overwrite its
    // tile.
    tile(2, 2).letter = ' ';
    tick();
    EXPECT_EQ(tile(2, 2).letter, ' ') << "an emptied tile stays empty";
}

TEST_F(SpriteTest, BombPulseQuickensAsTheFuseBurns)
{
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 1, 1, 0.0f, 0.0f);
    bomb->state = 1;
    bomb->counter = 301;
    struct Row
    {
        int fuse;
        float step;
    };
    // Each pair sits on both sides of a change: the step grows by 0.5 whenever the fuse, counted
    // after the tick, drops below 240, 180, 120 and 60.
    const Row rows[] = {{300, 1.0f}, {240, 1.0f}, {239, 1.5f}, {180, 1.5f}, {179, 2.0f},
                        {120, 2.0f}, {119, 2.5f}, {60, 2.5f},  {59, 3.0f},  {1, 3.0f}};
    for(const Row &row : rows)
    {
        // One more than the row's fuse, as the tick takes one off. This jumps straight to the
        // boundary without running the 300 ticks.
        bomb->counter = row.fuse + 1;
        float before = bomb->pulse;
        tick();
        EXPECT_EQ(bomb->counter, row.fuse);
        EXPECT_FLOAT_EQ(bomb->pulse - before, row.step) << row.fuse;
    }
}

TEST_F(SpriteTest, BombBlastHitsThePlayerWithinTwoTiles)
{
    struct Row
    {
        int dc, dr;
    };
    // Distance is judged on each axis by itself, so the corner at 2, 2 is hit although it is
    // further away in a straight line than 3, 0, which is not.
    const Row rows[] = {{2, 2}, {-2, -2}, {0, 1}, {3, 0}, {0, 3}, {-3, 2}};
    const bool hits[] = {true, true, true, false, false, false};
    for(size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++)
    {
        SCOPED_TRACE(i);
        reset();
        QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 3, 3, 0.0f, 0.0f);
        bomb->state = 1;
        bomb->counter = 1;
        stand_player(3 + rows[i].dc, 3 + rows[i].dr);
        tick();
        EXPECT_FALSE(bomb->active);
        EXPECT_FLOAT_EQ(player->life, hits[i] ? 80.0f : 100.0f);
        EXPECT_EQ(player->sprite.state, hits[i] ? QB_SPRITE_STATE_HURT : QB_SPRITE_STATE_NORMAL);
        // The full 30 ticks are still there after the tick of the blast, so the hurt state has not
        // begun to count down in the tick that started it.
        EXPECT_EQ(player->sprite.counter, hits[i] ? 30 : 0);
        bool hurt = false;
        for(const SoundCall &call : sounds)
            hurt |= call.sample == SAMPLE_HURT && call.volume == 1.0f && call.pan == 0.0f;
        EXPECT_EQ(hurt, hits[i]);
    }
}

TEST_F(SpriteTest, BombBlastReLettersItsSquareAndPowerUpsThereVanishNextTick)
{
    // The power-ups are added first and take slots 0 to 2, ahead of the bomb in slot 3. The bulb
    // and the box stand inside the blast square of columns and rows 0 to 3; the hourglass in
    // column 4 is just outside.
    QB_SPRITE *bulb = powerup(QB_SPRITE_LIGHT_BULB, '?', 0, 0);
    QB_SPRITE *box = powerup(QB_SPRITE_HEALTH_BOX, '!', 3, 2);
    QB_SPRITE *outside = powerup(QB_SPRITE_HOURGLASS, '_', 4, 1);
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 1, 1, 0.0f, 0.0f);
    bomb->state = 1;
    bomb->counter = 1;
    // Three cases for the blast: debris inside the square becomes a letter, a blank inside it
    // stays blank, and debris outside it is left alone.
    tile(2, 0).letter = '0';
    tile(0, 2).letter = ' ';
    tile(5, 5).letter = '0';
    tick();
    EXPECT_FALSE(bomb->active);
    for(int r = 0; r <= 3; r++)
        for(int c = 0; c <= 3; c++)
        {
            char letter = tile(c, r).letter;
            if(c == 0 && r == 2)
            {
                EXPECT_EQ(letter, ' ');
            }
            else
            {
                EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << c << "," << r << " " << letter;
            }
        }
    EXPECT_EQ(tile(4, 1).letter, '_');
    EXPECT_EQ(tile(5, 5).letter, '0');
    EXPECT_TRUE(bulb->active) << "the power-ups ran before the bomb this tick";
    tick();
    EXPECT_FALSE(bulb->active);
    EXPECT_FALSE(box->active);
    EXPECT_TRUE(outside->active);
    // The flag is still set on the tick in which the power-up goes, because it was marked before
    // it was removed. It takes one more tick, with the flags cleared first, to lose it.
    EXPECT_TRUE(tile(0, 0).flags & QB_BOARD_TILE_FLAG_POWERUP);
    EXPECT_TRUE(tile(3, 2).flags & QB_BOARD_TILE_FLAG_POWERUP);
    EXPECT_FALSE(in_draw_list(bulb));
    tick();
    EXPECT_FALSE(tile(0, 0).flags & QB_BOARD_TILE_FLAG_POWERUP);
}

TEST_F(SpriteTest, BombBlastDestroysLandedSpikesWithOneSound)
{
    QB_SPRITE *first = place(QB_SPRITE_SPIKE, 2, 2, 0.0f, 0.5f);
    QB_SPRITE *second = place(QB_SPRITE_SPIKE, 5, 5, 0.0f, 0.5f);
    QB_SPRITE *falling = place(QB_SPRITE_SPIKE, 4, 4, -500.0f, 14.0f);
    QB_SPRITE *far = place(QB_SPRITE_SPIKE, 6, 3, 0.0f, 0.5f);
    // The bomb at 3, 3 reaches columns and rows 1 to 5. That takes in the first two spikes and the
    // falling one, which survives because its state is still 0; the far one has landed but stands
    // in column 6.
    first->state = second->state = far->state = 1;
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 3, 3, 0.0f, 0.0f);
    bomb->state = 1;
    bomb->counter = 1;
    stand_player(0, 6);
    tick();
    EXPECT_FALSE(bomb->active);
    EXPECT_FALSE(first->active);
    EXPECT_FALSE(second->active);
    EXPECT_TRUE(falling->active);
    EXPECT_TRUE(far->active);
    int destroys = 0;
    for(const SoundCall &call : sounds)
        destroys += call.sample == SAMPLE_DESTROY;
    EXPECT_EQ(destroys, 1);
    // Ten pieces each for the bomb and the two spikes it destroyed.
    EXPECT_EQ(particles_of_kind(QB_PARTICLE_DEBRIS), 30);
}

TEST_F(SpriteTest, BombExplodesWhenTheCharacterTouchesItOnTheGround)
{
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, 3, 3, 0.0f, 0.0f);
    bomb->state = 1;
    stand_player(3, 3);
    // A character counts as on the ground from z = -1, so -2 is just too high and -1 below is just
    // low enough. The fuse has some 300 ticks left, so only the touch can set the bomb off.
    player->sprite.z = -2.0f; /* still in the air */
    tick();
    EXPECT_TRUE(bomb->active);
    player->sprite.z = -1.0f;
    tick();
    EXPECT_FALSE(bomb->active);
    EXPECT_FLOAT_EQ(player->life, 80.0f);
}

TEST_F(SpriteTest, SpikeFallsLandsOnceAndStays)
{
    QB_SPRITE *spike = place(QB_SPRITE_SPIKE, 2, 4, -30.0f, 14.0f);
    struct Row
    {
        int tick;
        float z;
        int state;
        char letter;
    };
    // The fall goes -16, -2 and then 12, which is held at 0. A spike lands at once without a
    // bounce and puts debris on its tile in the same tick, where a bomb waits for the next.
    const Row rows[] = {{1, -16.0f, 0, 'A'}, {2, -2.0f, 0, 'A'}, {3, 0.0f, 1, '0'}, {4, 0.0f, 1, '0'}};
    for(const Row &row : rows)
    {
        run_until(row.tick);
        SCOPED_TRACE(row.tick);
        EXPECT_FLOAT_EQ(spike->z, row.z);
        EXPECT_EQ(spike->state, row.state);
        EXPECT_EQ(tile(2, 4).letter, row.letter);
        EXPECT_TRUE(tile(2, 4).flags & QB_BOARD_TILE_FLAG_DANGER);
        EXPECT_EQ(tile(2, 4).hazard_marker, 1);
        EXPECT_FALSE(tile(2, 3).flags & QB_BOARD_TILE_FLAG_DANGER);
    }
    // A letter put back under the spike must be replaced by debris again, so the tile is written
    // on later ticks too and not only on landing. The single expected sound shows that the landing
    // itself is not repeated.
    tile(2, 4).letter = 'B';
    run_until(40);
    EXPECT_TRUE(spike->active);
    EXPECT_FLOAT_EQ(spike->z, 0.0f);
    EXPECT_EQ(tile(2, 4).letter, '0') << "debris stays under a landed spike";
    float pan = r7f_get_sound_position(288.0f, 288.0f, 96.0f, 192.0f);
    EXPECT_TRUE(same_sounds(sounds, {{3, SAMPLE_SPIKE, 1.0f, pan}})) << describe(sounds);
}

TEST_F(SpriteTest, SpikeHurtsOnlyACharacterOnTheGround)
{
    QB_SPRITE *spike = place(QB_SPRITE_SPIKE, 3, 3, 0.0f, 0.5f);
    spike->state = 1;
    stand_player(3, 3);
    player->sprite.z = -10.0f;
    tick();
    EXPECT_TRUE(spike->active);
    EXPECT_FLOAT_EQ(player->life, 100.0f);
    player->sprite.z = 0.0f;
    tick();
    EXPECT_FALSE(spike->active);
    EXPECT_FLOAT_EQ(player->life, 90.0f);
    EXPECT_EQ(player->sprite.state, QB_SPRITE_STATE_HURT);
    EXPECT_EQ(particles_of_kind(QB_PARTICLE_DEBRIS), 10);
    EXPECT_TRUE(tile(3, 3).flags & QB_BOARD_TILE_FLAG_DANGER) << "its tile is marked on its last tick";
}

TEST_F(SpriteTest, LaserCrossesTheBoardAndLeavesOnTheFarSide)
{
    /* W and H of the laser animation are 38 and 46 */
    struct Row
    {
        float x, y, vx, vy;
        int state;
        int last_tick;
    };
    // The first row stands at -420 + 198 * 4 = 372 on its last tick, which is not yet beyond 372.
    // The second is at 708 - 195 * 4 = -72 and goes at -76, below -74; the last is at -80 and goes
    // at -84, below -82.
    const Row rows[] = {
        {-420.0f, 0.0f, 4.0f, 0.0f, 0, 198},  /* leaves once x > 372 */
        {708.0f, 0.0f, -4.0f, 0.0f, 0, 195},  /* leaves once x < -36 - 38 */
        {0.0f, -420.0f, 0.0f, 4.0f, 1, 198},
        {0.0f, 708.0f, 0.0f, -4.0f, 1, 197},  /* leaves once y < -36 - 46 */
    };
    for(const Row &row : rows)
    {
        SCOPED_TRACE(row.vx + 10 * row.vy);
        reset();
        stand_player(6, 6);
        QB_SPRITE *laser = place(QB_SPRITE_LASER, 0, 0, 0.0f, 0.0f);
        laser->x = row.x;
        laser->y = row.y;
        laser->vx = row.vx;
        laser->vy = row.vy;
        laser->state = row.state;
        laser->counter = 0;
        laser->hold = 0;
        // At tick 105 a laser that started at -420 has moved 420 units and stands exactly at the
        // edge of the board.
        run_until(105);
        if(row.vx > 0)
        {
            EXPECT_FLOAT_EQ(laser->x, 0.0f);
        }
        // The whole row or column is marked, not just the tile the laser is over. State 0 runs
        // along a row and state 1 along a column.
        for(int i = 0; i < 7; i++)
        {
            const QB_BOARD_TILE &marked = row.state == 0 ? tile(i, 0) : tile(0, i);
            const QB_BOARD_TILE &unmarked = row.state == 0 ? tile(i, 1) : tile(1, i);
            EXPECT_TRUE(marked.flags & QB_BOARD_TILE_FLAG_DANGER);
            EXPECT_FALSE(unmarked.flags & QB_BOARD_TILE_FLAG_DANGER);
        }
        run_until(row.last_tick);
        EXPECT_TRUE(laser->active);
        EXPECT_TRUE(in_draw_list(laser));
        EXPECT_EQ(laser->counter, row.last_tick);
        tick();
        EXPECT_FALSE(laser->active);
        EXPECT_FALSE(in_draw_list(laser));
        EXPECT_FLOAT_EQ(player->life, 100.0f);
        EXPECT_TRUE(sounds.empty());
    }
}

TEST_F(SpriteTest, LaserHitsEvenAHoppingCharacter)
{
    stand_player(2, 3);
    player->sprite.z = -30.0f;
    QB_SPRITE *laser = place(QB_SPRITE_LASER, 0, 3, 0.0f, 0.0f);
    laser->x = -40.0f;
    laser->vx = 4.0f;
    laser->counter = 0;
    laser->hold = 0;
    int ticks = 0;
    // The limit also proves that it was a hit: after 100 ticks the laser would be at -40 + 400 =
    // 360, still short of the 372 where it leaves by itself, so a laser gone earlier has struck
    // the character.
    while(laser->active && ticks < 100)
    {
        tick();
        ticks++;
    }
    EXPECT_FALSE(laser->active);
    EXPECT_LT(ticks, 100);
    EXPECT_FLOAT_EQ(player->life, 90.0f);
    EXPECT_EQ(particles_of_kind(QB_PARTICLE_DEBRIS), 10);
}

TEST_F(SpriteTest, HeldLaserMarksButNeitherMovesNorHurts)
{
    stand_player(3, 2);
    QB_SPRITE *laser = place(QB_SPRITE_LASER, 3, 0, 0.0f, 0.0f);
    // 96 is row 2, so the held laser lies right on the player. Life stays whole only because hold
    // turns the hit off, while the counter and the danger marks go on as usual.
    laser->y = 96.0f;
    laser->vy = 4.0f;
    laser->state = 1;
    laser->counter = 0;
    laser->hold = 1;
    run_until(50);
    EXPECT_TRUE(laser->active);
    EXPECT_FLOAT_EQ(laser->y, 96.0f);
    EXPECT_FLOAT_EQ(player->life, 100.0f);
    EXPECT_EQ(laser->counter, 50);
    for(int r = 0; r < 7; r++)
        EXPECT_TRUE(tile(3, r).flags & QB_BOARD_TILE_FLAG_DANGER);
    EXPECT_FALSE(tile(2, 2).flags & QB_BOARD_TILE_FLAG_DANGER);
}

TEST_F(SpriteTest, PowerUpsBobAndTheHourglassRocks)
{
    QB_SPRITE *box = powerup(QB_SPRITE_HEALTH_BOX, '!', 1, 1);
    QB_SPRITE *glass = powerup(QB_SPRITE_HOURGLASS, '_', 4, 4);
    EXPECT_FLOAT_EQ(box->vz, -0.75f);
    tick();
    EXPECT_FLOAT_EQ(box->z, -0.75f);
    EXPECT_NEAR(box->vz, -0.675f, 1e-6f);
    EXPECT_EQ(box->state, 0);
    float lowest = 0.0f, highest = -100.0f;
    bool turned_down = false;
    for(int i = 0; i < 200; i++)
    {
        tick();
        lowest = std::min(lowest, box->z);
        highest = std::max(highest, box->z);
        turned_down |= box->state == 1;
        // The hourglass turns back only once it has reached its limit, so rounding may carry it
        // one step of pi / 128, about 0.025, too far. The 0.03 leaves room for that and no more.
        EXPECT_LE(glass->angle, static_cast<float>(M_PI / 16.0) + 0.03f);
        EXPECT_GE(glass->angle, -static_cast<float>(M_PI / 16.0) - 0.03f);
    }
    EXPECT_TRUE(turned_down);
    // Up is negative, so this asks that the box rises more than 3 units above the board.
    EXPECT_LT(lowest, -3.0f);
    EXPECT_EQ(box->tick, 201);
    EXPECT_EQ(glass->tick, 0) << "the hourglass does not animate";
    EXPECT_TRUE(tile(1, 1).flags & QB_BOARD_TILE_FLAG_POWERUP);
    EXPECT_TRUE(tile(4, 4).flags & QB_BOARD_TILE_FLAG_POWERUP);
}

TEST_F(SpriteTest, HourglassTurnsAtItsLimits)
{
    QB_SPRITE *glass = powerup(QB_SPRITE_HOURGLASS, '_', 4, 4);
    const float step = static_cast<float>(M_PI / 128.0);
    const float limit = static_cast<float>(M_PI / 16.0);
    int turns = 0;
    for(int i = 0; i < 100; i++)
    {
        float before = glass->angle;
        int direction = glass->hold;
        tick();
        EXPECT_NEAR(glass->angle, before + (direction == 0 ? step : -step), 1e-6f);
        // The limit is eight steps from upright, so the first turn comes at about tick 8 and the
        // others about 16 ticks apart, which makes six turns in 100 ticks. Asking for five leaves
        // room for rounding. A hold of 0 means the angle is growing.
        bool reached = direction == 0 ? glass->angle >= limit : glass->angle <= -limit;
        EXPECT_EQ(glass->hold, reached ? 1 - direction : direction) << i;
        turns += reached;
    }
    EXPECT_GE(turns, 5);
}

TEST_F(SpriteTest, CharacterIdlesWithRandomGesturesAndRecoversFromAHit)
{
    QB_SPRITE *character = &player->sprite;
    // The two queued values pick the two gestures: 0 gives up then down, 1 gives left then right.
    // Each gesture starts after 180 ticks at rest and holds either side for 30, so the second
    // starts at 240 + 180 = 420.
    rand_values = {0, 1};
    struct Row
    {
        int tick;
        int state;
    };
    const Row rows[] = {{179, QB_SPRITE_STATE_NORMAL}, {180, QB_SPRITE_STATE_UP},   {209, QB_SPRITE_STATE_UP},
                        {210, QB_SPRITE_STATE_DOWN},   {239, QB_SPRITE_STATE_DOWN}, {240, QB_SPRITE_STATE_NORMAL},
                        {419, QB_SPRITE_STATE_NORMAL}, {420, QB_SPRITE_STATE_LEFT}, {449, QB_SPRITE_STATE_LEFT},
                        {450, QB_SPRITE_STATE_RIGHT},  {480, QB_SPRITE_STATE_NORMAL}};
    for(const Row &row : rows)
    {
        run_until(row.tick);
        EXPECT_EQ(character->state, row.state) << row.tick;
    }
    character->state = QB_SPRITE_STATE_HURT;
    // The hit is set up by hand, with the animation restarted and 30 ticks to run. After 29 ticks
    // the counter is 1, and the thirtieth brings back the normal state.
    character->tick = 0;
    character->counter = 30;
    run_until(480 + 29);
    EXPECT_EQ(character->state, QB_SPRITE_STATE_HURT);
    EXPECT_EQ(character->counter, 1);
    tick();
    EXPECT_EQ(character->state, QB_SPRITE_STATE_NORMAL);
    EXPECT_EQ(character->counter, 0);
    character->active = false;
    tick();
    EXPECT_TRUE(in_draw_list(character)) << "the character runs and draws whatever its active flag";
}

TEST_F(SpriteTest, EffectRisesAndVanishesAfterThirtyTicks)
{
    int index = qb_game_add_sprite(game, QB_SPRITE_EFFECT);
    QB_SPRITE *effect = &game->sprites[index];
    char effect_font = 0;
    instance->font[4] = reinterpret_cast<R7F_FONT *>(&effect_font); /* only compared, never drawn */
    effect->x = 96.0f;
    effect->y = 48.0f;
    // Halfway through its 30 ticks the effect has risen 15 units and faded to half. Red is halved
    // along with alpha, so the colour fades as a whole.
    run_until(15);
    qb_sprite_render(effect, instance);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, "-100");
    EXPECT_EQ(draws[0].font, instance->font[4]);
    EXPECT_EQ(draws[0].flags, QB_TEXT_FLAG_CENTRE);
    EXPECT_FLOAT_EQ(draws[0].x, 179 + 96 + 16);
    EXPECT_FLOAT_EQ(draws[0].y, 72 + 48 - 8 - 15);
    EXPECT_FLOAT_EQ(draws[0].z, 0.0f);
    EXPECT_FLOAT_EQ(draws[0].tint.a, 0.5f);
    EXPECT_FLOAT_EQ(draws[0].tint.r, 0.5f);
    // Cleared so that the instance is not torn down while holding the address of a local char.
    instance->font[4] = nullptr;
    run_until(30);
    EXPECT_TRUE(effect->active);
    EXPECT_FLOAT_EQ(effect->z, -30.0f);
    tick();
    EXPECT_FALSE(effect->active);
}

TEST_F(SpriteTest, ExplosionBurstsIntoDebrisOfTheKindsColour)
{
    struct Row
    {
        int kind;
        int count;
        ALLEGRO_COLOR color;
    };
    const Row rows[] = {
        {QB_SPRITE_BOMB, 10, al_map_rgba_f(0.1f, 0.1f, 0.1f, 1.0f)},
        {QB_SPRITE_LASER, 10, al_map_rgba(255, 158, 28, 255)},
        {QB_SPRITE_HEALTH_BOX, 10, al_map_rgba_f(1, 1, 1, 1)},
        {QB_SPRITE_LIGHT_BULB, 10, al_map_rgba(255, 255, 80, 197)},
        {QB_SPRITE_HOURGLASS, 10, al_map_rgba_f(1, 1, 1, 1)},
        {QB_SPRITE_SPIKE, 10, al_map_rgba_f(0.7f, 0.7f, 0.7f, 1.0f)},
        {QB_SPRITE_CHARACTER, 0, {}},
        {6, 0, {}},
        {QB_SPRITE_EFFECT, 0, {}},
    };
    for(const Row &row : rows)
    {
        SCOPED_TRACE(row.kind);
        // Without the reset the pieces of earlier rows would be counted too. It also lets the loop
        // below read the new pieces from the first record on.
        qb_reset_particle_list(instance->game_particles);
        QB_SPRITE sprite = {};
        sprite.kind = row.kind;
        sprite.x = 96.0f;
        sprite.y = 48.0f;
        sprite.active = true;
        qb_explode_sprite(&sprite, instance);
        // A kind without debris is not exploded at all: the sprite stays active and no particle is
        // made.
        EXPECT_EQ(sprite.active, row.count == 0);
        EXPECT_EQ(particles_of_kind(QB_PARTICLE_DEBRIS), row.count);
        for(int i = 0; i < row.count; i++)
        {
            const QB_PARTICLE &p = instance->game_particles->particles[i];
            EXPECT_EQ(p.animation, instance->animation[11]);
            EXPECT_EQ(p.life, 60);
            EXPECT_FLOAT_EQ(p.size, 0.0f);
            // The pieces start within 4 units of the middle of the tile: 96 + 24 = 120 in x and 48
            // + 24 = 72 in y.
            EXPECT_GE(p.x, 116.0f);
            EXPECT_LT(p.x, 124.0f);
            EXPECT_GE(p.y, 68.0f);
            EXPECT_LT(p.y, 76.0f);
            EXPECT_FLOAT_EQ(p.z, -8.0f);
            EXPECT_GE(p.vx, -2.0f);
            EXPECT_LT(p.vx, 2.0f);
            EXPECT_GE(p.vy, -2.0f);
            EXPECT_LT(p.vy, 2.0f);
            EXPECT_FLOAT_EQ(p.vz, -5.0f);
            EXPECT_EQ(memcmp(&p.color, &row.color, sizeof(ALLEGRO_COLOR)), 0);
        }
    }
}

TEST_F(SpriteTest, PoolClaimsTheLowestFreeSlotFromACleanRecord)
{
    QB_SPRITE *old = place(QB_SPRITE_BOMB, 2, 2, 0.0f, 0.0f);
    old->tick = 99;
    old->hold = 1;
    old->pulse = 12.0f;
    R7F_COLLISION_OBJECT *box = old->cobject;
    place(QB_SPRITE_BOMB, 3, 3, 0.0f, 0.0f);
    old->active = false;
    int index = qb_game_add_sprite(game, QB_SPRITE_LIGHT_BULB);
    // Slot 0 was freed while slot 1 is still in use, so the new sprite must take 0 and not 2. From
    // here old and fresh are the same record, which is why the values written to old above must be
    // gone; only the collision box is carried over.
    EXPECT_EQ(index, 0);
    QB_SPRITE &fresh = game->sprites[0];
    EXPECT_EQ(fresh.kind, QB_SPRITE_LIGHT_BULB);
    EXPECT_TRUE(fresh.active);
    EXPECT_EQ(fresh.cobject, box);
    EXPECT_EQ(fresh.tick, 0);
    EXPECT_EQ(fresh.hold, 0);
    EXPECT_FLOAT_EQ(fresh.size, 0.0f);
    EXPECT_FLOAT_EQ(fresh.pulse, 0.0f);
    EXPECT_FLOAT_EQ(fresh.z, 0.0f);
    EXPECT_FLOAT_EQ(fresh.vz, -0.75f);
    // Slots 0 and 1 are both taken now, so the next free one is 2.
    EXPECT_EQ(qb_game_add_sprite(game, 6), 2);
}

TEST_F(SpriteTest, FullPoolRefusesAndTheDrawListHoldsSixtyFive)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
        EXPECT_EQ(qb_game_add_sprite(game, 6), i);
    // A full pool answers -1, so a caller has to check the index before using it on the sprites.
    EXPECT_EQ(qb_game_add_sprite(game, QB_SPRITE_HEALTH_BOX), -1);
    tick();
    // The character is drawn as well as the pool, so the list needs room for more than the pool
    // alone.
    EXPECT_EQ(game->sprite_draw_count, QB_MAX_SPRITE_DRAW_LIST);
}

TEST_F(SpriteTest, DrawListRunsBackToFront)
{
    // The order follows y + size, not y: the two sprites at 10 get the keys 34 and 60, and the one
    // at 150 with no size keeps 150. The player's key comes from its size of 25.
    const float ys[] = {200.0f, 10.0f, 150.0f, 10.0f, 300.0f};
    const float sizes[] = {24.0f, 24.0f, 0.0f, 50.0f, 24.0f};
    for(int i = 0; i < 5; i++)
    {
        QB_SPRITE *sprite = &game->sprites[qb_game_add_sprite(game, 6)];
        sprite->y = ys[i];
        sprite->size = sizes[i];
    }
    player->sprite.y = 100.0f; /* key 125 */
    tick();
    ASSERT_EQ(game->sprite_draw_count, 6);
    const float keys[] = {34.0f, 60.0f, 125.0f, 150.0f, 224.0f, 324.0f};
    for(int i = 0; i < 6; i++)
        EXPECT_FLOAT_EQ(game->sprite_draw_list[i]->y + game->sprite_draw_list[i]->size, keys[i]) << i;
    QB_SPRITE a = {}, b = {};
    a.y = 10.0f;
    b.y = 10.5f;
    QB_SPRITE *pa = &a, *pb = &b;
    // A comparison that cut the difference of -0.5 to an int would call these two equal.
    EXPECT_EQ(qb_sprite_sorter(&pa, &pb), -1) << "half a unit still orders";
    EXPECT_EQ(qb_sprite_sorter(&pb, &pa), 1);
    EXPECT_EQ(qb_sprite_sorter(&pa, &pa), 0);
}

TEST_F(SpriteTest, ShadowsLieOnTheScreenPlane)
{
    // Must come before the table, which copies the character's shadow pointer out of the slots
    // filled here.
    install_character();
    struct Row
    {
        int kind, state;
        const R7F_ANIMATION *animation;
        float x, y;
        float shade;
    };
    const float z = -213.5f; /* shade 0.5 */
    // The offsets in y leave out the sprite's height, so these shadows stay on the board while the
    // sprite is above it. Only the character and the spike fade with height; power-ups keep a full
    // shadow, and a landed spike has none.
    const Row rows[] = {
        {QB_SPRITE_CHARACTER, 0, character.animation[QB_CHARACTER_SHADOW], 179 + 48, 72 + 96 - 7, 0.5f},
        {QB_SPRITE_HEALTH_BOX, 0, instance->animation[23], 179 + 48, 72 + 96 - 8, 1.0f},
        {QB_SPRITE_LIGHT_BULB, 0, instance->animation[25], 179 + 48, 72 + 96 - 8, 1.0f},
        {QB_SPRITE_HOURGLASS, 0, instance->animation[27], 179 + 48, 72 + 96 - 8, 1.0f},
        {QB_SPRITE_SPIKE, 0, instance->animation[24], 179 + 48, 72 + 96 - 13, 0.5f},
        {QB_SPRITE_SPIKE, 1, nullptr, 0, 0, 0},
        {6, 0, nullptr, 0, 0, 0},
        {QB_SPRITE_EFFECT, 0, nullptr, 0, 0, 0},
    };
    for(const Row &row : rows)
    {
        SCOPED_TRACE(row.kind * 10 + row.state);
        draws.clear();
        QB_SPRITE sprite = {};
        sprite.kind = row.kind;
        sprite.state = row.state;
        sprite.x = 48.0f;
        sprite.y = 96.0f;
        sprite.z = z;
        sprite.tick = 17;
        qb_sprite_shadow_render(&sprite, instance);
        if(!row.animation)
        {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].animation, row.animation);
        EXPECT_FLOAT_EQ(draws[0].x, row.x);
        EXPECT_FLOAT_EQ(draws[0].y, row.y);
        EXPECT_FLOAT_EQ(draws[0].z, 0.0f);
        // The sprite is at tick 17, yet these shadows are drawn at tick 0 and do not animate. The
        // bomb's shadow, tested below, does follow its sprite's tick.
        EXPECT_EQ(draws[0].tick, 0);
        EXPECT_NEAR(draws[0].tint.r, row.shade, 1e-5f);
        EXPECT_NEAR(draws[0].tint.a, row.shade, 1e-5f);
    }
}

TEST_F(SpriteTest, BombAndLaserShadowsFollowTheirRules)
{
    QB_SPRITE bomb = {};
    bomb.kind = QB_SPRITE_BOMB;
    bomb.x = 48.0f;
    bomb.y = 96.0f;
    bomb.z = -40.0f;
    bomb.pulse = 45.0f; /* 15 into its cycle: scale 0.975 */
    bomb.tick = 5;
    qb_sprite_shadow_render(&bomb, instance);
    qb_sprite_render(&bomb, instance);
    ASSERT_EQ(draws.size(), 2u);
    const float s = 0.975f;
    EXPECT_EQ(draws[0].animation, instance->animation[21]);
    EXPECT_FLOAT_EQ(draws[0].scale, s);
    // Shrinking must not move the middle, so the corner shifts by half of what is lost: 24 - 24 *
    // 0.975 = 0.6 for the shadow and 16 - 16 * 0.975 = 0.4 for the bomb. Unlike the other shadows,
    // this one moves with the bomb's height of -40.
    EXPECT_FLOAT_EQ(draws[0].x, 179 + 48 + 24 - 24 * s);
    EXPECT_FLOAT_EQ(draws[0].y, 72 + 96 - 40 + 18 - 24 * s);
    EXPECT_FLOAT_EQ(draws[0].z, 0.0f);
    EXPECT_EQ(draws[0].tick, 5);
    EXPECT_EQ(draws[1].animation, instance->animation[5]);
    EXPECT_FLOAT_EQ(draws[1].x, 179 + 48 + 16 - 16 * s);
    EXPECT_FLOAT_EQ(draws[1].y, 72 + 96 - 8 - 40 + 16 - 16 * s);
    EXPECT_FLOAT_EQ(draws[1].z, 0.0f);

    draws.clear();
    QB_SPRITE laser = {};
    laser.kind = QB_SPRITE_LASER;
    laser.state = 1;
    laser.x = 96.0f;
    laser.y = 48.0f;
    qb_sprite_shadow_render(&laser, instance);
    qb_sprite_render(&laser, instance);
    ASSERT_EQ(draws.size(), 2u) << "no warning over the board";
    const float sw = 32 + 22, sh = 40 + 22, lw = 32 + 6, lh = 40 + 6;
    EXPECT_EQ(draws[0].animation, instance->animation[22]);
    EXPECT_FLOAT_EQ(draws[0].cx, sw / 2);
    EXPECT_FLOAT_EQ(draws[0].cy, sh / 2);
    EXPECT_FLOAT_EQ(draws[0].x, 179 + 96 + sw / 2);
    // Half the width is added in y as well as in x, while the pivot uses half the height. A
    // vertical laser is turned by a quarter, so its width lies along y on the screen.
    EXPECT_FLOAT_EQ(draws[0].y, 72 + 48 + sw / 2);
    EXPECT_FLOAT_EQ(draws[0].angle, static_cast<float>(M_PI / 2));
    EXPECT_EQ(draws[1].animation, instance->animation[6]);
    EXPECT_FLOAT_EQ(draws[1].x, 179 + 96 + lw / 2);
    EXPECT_FLOAT_EQ(draws[1].y, 72 + 48 - 8 + lw / 2);
    EXPECT_FLOAT_EQ(draws[1].cy, lh / 2);
}

TEST_F(SpriteTest, LaserWarningBlinksAtTheEdgeItComesFrom)
{
    struct Row
    {
        float x, y;
        int counter;
        float wx, wy, depth;
        bool red;
    };
    char warning_font = 0;
    instance->font[5] = reinterpret_cast<R7F_FONT *>(&warning_font); /* only compared, never drawn */
    const float w = 38, h = 46;
    // Each laser is one unit past the edge where it counts as off the board: -75 and 373 in x, -83
    // and 373 in y. The text is red at counters 8 and 15 but not at 3 or 16, so the colour changes
    // at 8 and again at 16.
    const Row rows[] = {
        {-36 - w - 1, 96, 3, 167, 72 + 96 - 8, 8, false},
        {373, 96, 8, 527, 72 + 96 - 8, 8, true},
        {48, -36 - h - 1, 15, 179 + 48 + 24, 72 + 4, 2, true},
        {48, 373, 16, 179 + 48 + 24, 404, 2, false},
    };
    for(const Row &row : rows)
    {
        SCOPED_TRACE(row.x + row.y);
        draws.clear();
        // The state stays 0 in all rows, also for lasers above and below the board, so the
        // warning's edge is chosen from the position alone.
        QB_SPRITE laser = {};
        laser.kind = QB_SPRITE_LASER;
        laser.x = row.x;
        laser.y = row.y;
        laser.counter = row.counter;
        qb_sprite_render(&laser, instance);
        ASSERT_EQ(draws.size(), 2u);
        const DrawCall &text = draws[1];
        EXPECT_EQ(text.text, "!");
        EXPECT_EQ(text.font, instance->font[5]);
        EXPECT_EQ(text.flags, QB_TEXT_FLAG_CENTRE | QB_TEXT_FLAG_SHADOW);
        EXPECT_FLOAT_EQ(text.x, row.wx);
        EXPECT_FLOAT_EQ(text.y, row.wy);
        EXPECT_FLOAT_EQ(text.z, row.depth);
        EXPECT_FLOAT_EQ(text.shadow.a, 0.25f);
        EXPECT_FLOAT_EQ(text.shadow.r, 0.0f);
        EXPECT_FLOAT_EQ(text.tint.g, row.red ? 0.0f : 1.0f);
    }
    instance->font[5] = nullptr;
}

TEST_F(SpriteTest, CharacterDrawsItsStatesAnimationWithTheHurtTint)
{
    install_character();
    // Animation slots are not in the order of the states; state 1, for example, uses slot 3.
    // Reordering either side needs this table changed with it.
    const int slot_of_state[8] = {0, 3, 1, 2, 4, 5, 6, 7};
    QB_SPRITE &sprite = player->sprite;
    sprite.z = -5.0f;
    sprite.tick = 9;
    for(int state = 0; state < 8; state++)
    {
        draws.clear();
        sprite.state = state;
        // Half of the 30 hurt ticks remain, so green is expected at 0.5 while red stays at 1,
        // which tints the character red and lets the tint fade as the counter runs down.
        sprite.counter = state == QB_SPRITE_STATE_HURT ? 15 : 0;
        qb_sprite_render(&sprite, instance);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].animation, character.animation[slot_of_state[state]]) << state;
        EXPECT_FLOAT_EQ(draws[0].x, 179 + 288);
        EXPECT_FLOAT_EQ(draws[0].y, 72 + 288 - 8 - 5);
        EXPECT_EQ(draws[0].tick, 9);
        EXPECT_FLOAT_EQ(draws[0].tint.g, state == QB_SPRITE_STATE_HURT ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(draws[0].tint.r, 1.0f);
    }
    draws.clear();
    // One past the last state with an animation: nothing may be drawn, rather than a slot looked
    // up out of range. The same goes for a character index with no character loaded.
    sprite.state = 8;
    qb_sprite_render(&sprite, instance);
    EXPECT_TRUE(draws.empty());
    player->character = 5; /* not loaded */
    sprite.state = 0;
    qb_sprite_render(&sprite, instance);
    EXPECT_TRUE(draws.empty());
}
