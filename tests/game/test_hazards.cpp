// Hazards on a headless board: the chart built from a level's chances, the timer and
// its re-arming, and where lasers, bombs and spike showers start, with every draw of
// the random generator scripted through the random hook.
#include "game/board.h"
#include "game/hazards.h"
#include "game/sprites_internal.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "r7f/sound.h"

#include "support/scripted_rand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace
{

// The fixture gives the hazard code a zeroed instance, a level list with a single entry and a
// player on a known tile. Tests either let qb_game_hazard_logic count the timer down and fire, or
// call qb_game_initialize_hazard directly through place, then inspect the sprite pool. Random
// draws are taken from a script in the order the code asks for them, so the order of values in a
// test is part of what it checks. Sounds go to a recorder instead of being played. The hazard
// chart is a global, which tests rebuild from the level entry's chances.
struct SoundCall
{
    int sample;
    float volume, pan, speed;
};

// Lives outside the fixture because the sound hook is a plain function. SetUp empties it, and a
// test that counts sounds per case has to empty it again itself.
std::vector<SoundCall> sounds;

void record_sound(QB_INSTANCE *, int sample, float volume, float pan, float speed, void *)
{
    sounds.push_back({sample, volume, pan, speed});
}

class HazardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Zeroed memory means an idle pool, unmarked tiles and a timer of 0, so a test sets only
        // what it is about.
        instance = static_cast<QB_INSTANCE *>(calloc(1, sizeof(QB_INSTANCE)));
        ASSERT_NE(instance, nullptr);
        entry = QB_LEVEL_ENTRY{};
        list = QB_LEVEL_LIST{};
        // The list and its entry are members of the fixture, so the instance only borrows them and
        // freeing the instance is enough.
        list.entries = &entry;
        list.count = list.capacity = 1;
        instance->level_list = &list;
        player = &instance->game.players[0];
        player->level = 0;
        stand(3, 3);
        sounds.clear();
        scripted_rand::install();
        _qb_set_sprite_sound_proc(record_sound, nullptr);
    }
    void TearDown() override
    {
        // Checks the number of draws in both directions: a leftover value means the code drew less
        // often than scripted, an unscripted one that it drew more often.
        EXPECT_TRUE(scripted_rand::values.empty()) << "scripted draws left over";
        EXPECT_EQ(scripted_rand::unscripted, 0) << "draws beyond the script";
        _qb_set_sprite_sound_proc(nullptr, nullptr);
        scripted_rand::remove();
        free(instance);
    }

    // Keeps the player's tile and pixel position in step. Column 5, row 2 gives x = 5 * 48 = 240
    // and y = 2 * 48 = 96.
    void stand(int column, int row)
    {
        player->column = column;
        player->row = row;
        player->sprite.x = static_cast<float>(column * QB_BOARD_TILE_SIZE);
        player->sprite.y = static_cast<float>(row * QB_BOARD_TILE_SIZE);
    }

    // Rebuilds the chart right away, because it is not part of the instance and would otherwise
    // still hold what an earlier test put there.
    void chances(int laser, int bomb, int spike)
    {
        entry.laser_chances = laser;
        entry.bomb_chances = bomb;
        entry.spike_chances = spike;
        qb_update_hazard_chart(instance);
    }

    // Goes round the timer and the chart, so the script holds only the draws of the placement
    // itself. The kind is set first because the call reads it from the sprite. The hazard's first
    // sprite is slot 0; a spike shower takes further slots by itself.
    QB_SPRITE *place(int kind, std::initializer_list<int> draws)
    {
        scripted_rand::values.assign(draws.begin(), draws.end());
        QB_SPRITE *sprite = &instance->game.sprites[0];
        sprite->kind = kind;
        last_result = qb_game_initialize_hazard(sprite, instance);
        return sprite;
    }

    // Turns a pixel position back into the index that tile() gives, by whole-number division by
    // the tile size: x = 240, y = 96 becomes row 2, column 5. It is meant for sprites on the
    // board, not for lasers that start outside it.
    int tile_of(const QB_SPRITE &sprite)
    {
        return static_cast<int>(sprite.y) / 48 * QB_BOARD_COLUMNS + static_cast<int>(sprite.x) / 48;
    }

    int active_count()
    {
        int count = 0;
        for(const QB_SPRITE &sprite : instance->game.sprites)
            count += sprite.active;
        return count;
    }

    QB_INSTANCE *instance = nullptr;
    QB_LEVEL_ENTRY entry;
    QB_LEVEL_LIST list;
    QB_PLAYER *player = nullptr;
    int last_result = 0;
};

int tile(int column, int row)
{
    return row * QB_BOARD_COLUMNS + column;
}

/* ---- the chart --------------------------------------------------------------- */

struct ChartCase
{
    int laser, bomb, spike;
    // The count qb_update_hazard_chart returns: entries that came from the chances, without the
    // lasers that top up the rest.
    int filled;
    int chart[QB_HAZARD_CHART_SIZE];
};

TEST_F(HazardTest, ChartFollowsTheChancesInOrderAndTopsUpWithLasers)
{
    const int L = QB_SPRITE_LASER, B = QB_SPRITE_BOMB, S = QB_SPRITE_SPIKE;
    // Chances are laid down as lasers, bombs, spikes until ten entries are full: 6, 6, 6 gives six
    // lasers and four bombs, and no spike fits. A negative chance counts as none, so 1, -5, 2
    // fills three entries and lasers top up the other seven. The INT_MAX row would overflow if the
    // three were simply added.
    const ChartCase cases[] = {
        {2, 1, 7, 10, {L, L, B, S, S, S, S, S, S, S}},
        {0, 0, 0, 0, {L, L, L, L, L, L, L, L, L, L}},
        {6, 6, 6, 10, {L, L, L, L, L, L, B, B, B, B}},
        {-1, 3, 0, 3, {B, B, B, L, L, L, L, L, L, L}},
        {0, 10, 0, 10, {B, B, B, B, B, B, B, B, B, B}},
        {0, 0, 12, 10, {S, S, S, S, S, S, S, S, S, S}},
        {1, -5, 2, 3, {L, S, S, L, L, L, L, L, L, L}},
        {INT_MAX, INT_MAX, INT_MAX, 10, {L, L, L, L, L, L, L, L, L, L}},
    };
    for(const ChartCase &c : cases)
    {
        entry.laser_chances = c.laser;
        entry.bomb_chances = c.bomb;
        entry.spike_chances = c.spike;
        EXPECT_EQ(qb_update_hazard_chart(instance), c.filled) << c.laser << " " << c.bomb << " " << c.spike;
        for(int i = 0; i < QB_HAZARD_CHART_SIZE; i++)
            EXPECT_EQ(qb_hazard_chart[i], c.chart[i]) << "entry " << i << " of " << c.laser << " " << c.bomb << " "
                                                      << c.spike;
    }
}

TEST_F(HazardTest, ChartOfALevelOutsideTheListIsAllLasers)
{
    // Fills the chart with bombs first, so the lasers expected below can only come from the new
    // rebuild.
    chances(0, 10, 0);
    player->level = 1; /* one past the last entry */
    EXPECT_EQ(qb_update_hazard_chart(instance), 0);
    for(int kind : qb_hazard_chart)
        EXPECT_EQ(kind, QB_SPRITE_LASER);
    player->level = -1;
    EXPECT_EQ(qb_update_hazard_chart(instance), 0);
}

/* ---- the timer ----------------------------------------------------------------- */

TEST_F(HazardTest, TimerFiresWhenItRunsOutAndReArmsAroundTheDelay)
{
    // With bombs in all ten entries, whatever the chart draw picks is a bomb.
    chances(0, 10, 0);
    entry.hazard_delay = 3;
    instance->game.hazard_timer = 3;
    qb_game_hazard_logic(instance);
    qb_game_hazard_logic(instance);
    EXPECT_EQ(instance->game.hazard_timer, 1);
    EXPECT_EQ(active_count(), 0);
    scripted_rand::values = {4, 0, 0}; /* chart entry, bomb tile, re-arm */
    qb_game_hazard_logic(instance);
    EXPECT_EQ(active_count(), 1);
    EXPECT_EQ(instance->game.sprites[0].kind, QB_SPRITE_BOMB);
    // The delay counts sixty ticks a unit, and the draw shifts it by -150 to 149: 3 * 60 + 0 - 150
    // = 30.
    EXPECT_EQ(instance->game.hazard_timer, 180 - 150);
}

TEST_F(HazardTest, ReArmTable)
{
    struct
    {
        // The timer is delay * 60 + draw % 300 - 150. A draw of 299 gives 180 + 149 = 329, and 300
        // wraps to 0 and gives 30 again. With a short delay the result may be zero or negative, as
        // with 0 and 0, which give -150.
        int delay, draw, timer;
    } cases[] = {{3, 0, 30}, {3, 299, 329}, {3, 300, 30}, {0, 0, -150}, {0, 299, 149}, {1, 90, 0}, {10, 150, 600}};
    chances(0, 10, 0);
    for(const auto &c : cases)
    {
        entry.hazard_delay = c.delay;
        instance->game.hazard_timer = 1;
        // Frees the slot that the previous case's bomb took, so each case fires into an empty
        // pool.
        instance->game.sprites[0].active = false;
        scripted_rand::values = {0, 0, c.draw};
        qb_game_hazard_logic(instance);
        EXPECT_EQ(instance->game.hazard_timer, c.timer) << c.delay << " " << c.draw;
    }
}

TEST_F(HazardTest, HugeDelayDoesNotOverflow)
{
    scripted_rand::values = {299};
    // The delay times sixty does not fit in an int, so the result is held at the limit. The low
    // limit stays one above INT_MIN, which leaves room to count down once more without overflow.
    EXPECT_EQ(qb_hazard_delay_ticks(INT_MAX), INT_MAX);
    scripted_rand::values = {0};
    EXPECT_EQ(qb_hazard_delay_ticks(INT_MIN), INT_MIN + 1);
}

TEST_F(HazardTest, DelayZeroKeepsFiringUntilThePoolIsFull)
{
    chances(0, 0, 0); /* lasers only: every firing takes one slot */
    entry.hazard_delay = 0;
    // A timer already at or below zero fires on the next call. Delay 0 with draw 0 re-arms to
    // -150, so each call in the loop fires again and adds one laser.
    instance->game.hazard_timer = 0;
    for(int i = 0; i < QB_MAX_SPRITES; i++)
    {
        scripted_rand::values = {i % 10, i % 4, 0}; /* chart, edge, re-arm to -150 */
        qb_game_hazard_logic(instance);
        ASSERT_EQ(active_count(), i + 1);
    }
    // Scripting a single value proves that neither the chart nor an edge is drawn when no slot is
    // free; a further draw would be reported in TearDown.
    scripted_rand::values = {10}; /* a full pool draws only the re-arm */
    qb_game_hazard_logic(instance);
    EXPECT_EQ(active_count(), QB_MAX_SPRITES);
    EXPECT_EQ(instance->game.hazard_timer, 10 - 150);
}

TEST_F(HazardTest, HazardGoesIntoTheFirstFreeSlot)
{
    chances(0, 0, 0);
    instance->game.sprites[0].active = true;
    instance->game.sprites[1].active = true;
    instance->game.hazard_timer = 1;
    scripted_rand::values = {0, 0, 0};
    qb_game_hazard_logic(instance);
    EXPECT_TRUE(instance->game.sprites[2].active);
    EXPECT_EQ(instance->game.sprites[2].kind, QB_SPRITE_LASER);
    EXPECT_EQ(active_count(), 3);
}

/* ---- lasers ---------------------------------------------------------------------- */

TEST_F(HazardTest, LaserStartsAtTheEdgeDrawnAndSweepsThePlayersRowOrColumn)
{
    struct
    {
        // Edges 0 and 1 are left and right: the laser keeps the player's y of 96 and moves along
        // x, with state 0. Edges 2 and 3 are top and bottom: it keeps the player's x of 240 and
        // moves along y, with state 1.
        int edge;
        float x, y, vx, vy;
        int state;
    } cases[] = {{0, -420, 96, 4, 0, 0}, {1, 708, 96, 4 * -1, 0, 0}, {2, 240, -420, 0, 4, 1}, {3, 240, 708, 0, -4, 1}};
    // Column and row differ, so a laser that mixed up the axes would start at the wrong place.
    stand(5, 2);
    for(const auto &c : cases)
    {
        sounds.clear();
        instance->game.sprites[0] = QB_SPRITE{};
        // Leftovers of an earlier sprite in the slot. The placement has to clear them, as the zero
        // checks below show.
        instance->game.sprites[0].vz = 3.0f;
        instance->game.sprites[0].counter = 9;
        instance->game.sprites[0].hold = 9;
        QB_SPRITE *laser = place(QB_SPRITE_LASER, {c.edge});
        EXPECT_EQ(last_result, 1);
        EXPECT_FLOAT_EQ(laser->x, c.x) << c.edge;
        EXPECT_FLOAT_EQ(laser->y, c.y) << c.edge;
        EXPECT_FLOAT_EQ(laser->vx, c.vx) << c.edge;
        EXPECT_FLOAT_EQ(laser->vy, c.vy) << c.edge;
        EXPECT_EQ(laser->state, c.state) << c.edge;
        EXPECT_FLOAT_EQ(laser->z, 0.0f);
        EXPECT_FLOAT_EQ(laser->vz, 0.0f);
        EXPECT_EQ(laser->counter, 0);
        EXPECT_EQ(laser->hold, 0);
        EXPECT_FLOAT_EQ(laser->size, 24.0f);
        EXPECT_TRUE(laser->active);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].sample, 10);
        EXPECT_FLOAT_EQ(sounds[0].volume, 1.0f);
        EXPECT_FLOAT_EQ(sounds[0].speed, 1.0f);
        // The pan is worked out from the player's position to the laser's start, not from the
        // middle of the board.
        EXPECT_FLOAT_EQ(sounds[0].pan, r7f_get_sound_position(240.0f, 96.0f, c.x, c.y));
    }
}

/* ---- bombs ------------------------------------------------------------------------- */

TEST_F(HazardTest, BombCandidatesAreTheSquareAroundThePlayerInRowOrder)
{
    struct
    {
        // Candidates lie within two tiles of the player, clipped to the board, row by row, without
        // the player's own tile. At 3,3 there are 24: rows 1 and 2 hold ten, so draw 11 is the
        // second of row 3, tile 2,3, and draw 12 skips the player to 4,3. Draw 24 wraps to the
        // first. In the corner 0,0 only 8 are left, so draw 8 wraps there.
        int column, row, draw, tile;
    } cases[] = {
        {3, 3, 0, tile(1, 1)},  {3, 3, 11, tile(2, 3)}, {3, 3, 12, tile(4, 3)}, {3, 3, 23, tile(5, 5)},
        {3, 3, 24, tile(1, 1)}, {0, 0, 0, tile(1, 0)},  {0, 0, 7, tile(2, 2)},  {0, 0, 8, tile(1, 0)},
        {6, 6, 7, tile(5, 6)},  {6, 0, 2, tile(4, 1)},
    };
    for(const auto &c : cases)
    {
        stand(c.column, c.row);
        instance->game.sprites[0] = QB_SPRITE{};
        QB_SPRITE *bomb = place(QB_SPRITE_BOMB, {c.draw});
        EXPECT_EQ(last_result, 1);
        EXPECT_EQ(tile_of(*bomb), c.tile) << c.column << "," << c.row << " draw " << c.draw;
    }
}

TEST_F(HazardTest, BombStartsFallingWithAFullFuse)
{
    QB_SPRITE &slot = instance->game.sprites[0];
    // Stale values from an earlier use of the slot, which the new bomb must not inherit.
    slot.pulse = 3.0f;
    slot.tick = 7;
    slot.state = 2;
    QB_SPRITE *bomb = place(QB_SPRITE_BOMB, {0});
    EXPECT_FLOAT_EQ(bomb->z, -1353.0f);
    EXPECT_FLOAT_EQ(bomb->vz, 14.0f);
    EXPECT_EQ(bomb->state, 0);
    EXPECT_EQ(bomb->counter, 300);
    EXPECT_FLOAT_EQ(bomb->pulse, 0.0f);
    EXPECT_EQ(bomb->tick, 0);
    EXPECT_FLOAT_EQ(bomb->size, 24.0f);
    EXPECT_EQ(bomb->kind, QB_SPRITE_BOMB);
    EXPECT_TRUE(bomb->active);
}

TEST_F(HazardTest, BombSkipsMarkedTilesAndThePlayersTile)
{
    for(QB_BOARD_TILE &t : instance->game.tiles)
        t.hazard_marker = 1;
    instance->game.tiles[tile(3, 3)].hazard_marker = 0; /* the player's own */
    instance->game.tiles[tile(4, 5)].hazard_marker = 0;
    instance->game.tiles[tile(0, 0)].hazard_marker = 0; /* out of reach */
    // Only tile 4,5 is unmarked, in reach and not the player's, so any draw modulo one candidate
    // must land on it.
    for(int draw : {0, 1, 5})
    {
        instance->game.sprites[0] = QB_SPRITE{};
        QB_SPRITE *bomb = place(QB_SPRITE_BOMB, {draw});
        EXPECT_EQ(tile_of(*bomb), tile(4, 5));
    }
}

TEST_F(HazardTest, BombWithNoCandidateLeavesTheSlotFreeAndTheTimerReArms)
{
    chances(0, 10, 0);
    entry.hazard_delay = 2;
    for(QB_BOARD_TILE &t : instance->game.tiles)
        t.hazard_marker = 1;
    instance->game.hazard_timer = 1;
    scripted_rand::values = {0, 100}; /* chart entry, re-arm: no tile is drawn */
    qb_game_hazard_logic(instance);
    EXPECT_EQ(active_count(), 0);
    // The firing is lost rather than tried again on the next tick: the timer is set anew to 2 * 60
    // + 100 - 150 = 70.
    EXPECT_EQ(instance->game.hazard_timer, 120 + 100 - 150);
}

/* ---- spikes ------------------------------------------------------------------------- */

TEST_F(HazardTest, SpikeShowerFallsInThreeStepsInsideTheMoveRange)
{
    player->move_range = 2;
    // A picked candidate leaves the list, so three draws of 0 take three different tiles: the
    // first three of the eight around the player, in row order.
    place(QB_SPRITE_SPIKE, {0, 0, 0});
    EXPECT_EQ(last_result, 1);
    const int tiles[3] = {tile(2, 2), tile(3, 2), tile(4, 2)};
    // The three share a speed but start at different heights, so they do not come down together.
    const float start[3] = {-2634.0f, -2498.0f, -2378.0f};
    for(int i = 0; i < 3; i++)
    {
        const QB_SPRITE &spike = instance->game.sprites[i];
        EXPECT_TRUE(spike.active);
        EXPECT_EQ(spike.kind, QB_SPRITE_SPIKE);
        EXPECT_EQ(spike.state, 0);
        EXPECT_EQ(tile_of(spike), tiles[i]);
        EXPECT_FLOAT_EQ(spike.z, start[i]);
        EXPECT_FLOAT_EQ(spike.vz, 14.0f);
        EXPECT_FLOAT_EQ(spike.size, 24.0f);
    }
    EXPECT_EQ(active_count(), 3);
}

TEST_F(HazardTest, SpikeCandidatesGrowWithTheMoveRange)
{
    struct
    {
        // A range of r reaches r - 1 tiles each way, without the player's own: 2 gives 3 * 3 - 1 =
        // 8, 3 gives 5 * 5 - 1 = 24 and 4 gives 7 * 7 - 1 = 48, the whole board. Larger ranges add
        // nothing, and INT_MAX must not overflow when the square's edges are worked out. Ranges of
        // 1 and below leave no tile.
        int range, candidates;
    } cases[] = {{0, 0}, {1, 0}, {-3, 0}, {2, 8}, {3, 24}, {4, 48}, {INT_MAX, 48}};
    for(const auto &c : cases)
    {
        // Empties the whole pool, since a shower spreads over three slots and not just the one
        // that place uses.
        for(QB_SPRITE &sprite : instance->game.sprites)
            sprite = QB_SPRITE{};
        player->move_range = c.range;
        if(c.candidates == 0)
        {
            // The empty script also checks that no draw is made when there is no candidate.
            place(QB_SPRITE_SPIKE, {});
            EXPECT_EQ(active_count(), 0) << c.range;
            continue;
        }
        /* the last candidate, then the draw that wraps to the first of the rest */
        place(QB_SPRITE_SPIKE, {c.candidates - 1, c.candidates - 1, 0});
        EXPECT_EQ(active_count(), 3) << c.range;
        // In row order the last candidate is the square's lower right corner: 5,5 for range 3, and
        // the board's own corner 6,6 from range 4 on.
        int far = c.range >= 4 ? tile(6, 6) : tile(3 + c.range - 1, 3 + c.range - 1);
        EXPECT_EQ(tile_of(instance->game.sprites[0]), far) << c.range;
    }
}

TEST_F(HazardTest, FewerCandidatesGiveFewerSpikes)
{
    for(QB_BOARD_TILE &t : instance->game.tiles)
        t.hazard_marker = 1;
    instance->game.tiles[tile(2, 3)].hazard_marker = 0;
    instance->game.tiles[tile(4, 4)].hazard_marker = 0;
    player->move_range = 3;
    // In row order tile 2,3 is candidate 0 and 4,4 is candidate 1. Draw 1 takes 4,4, draw 0 takes
    // the one left, and the third pass finds none and draws nothing.
    place(QB_SPRITE_SPIKE, {1, 0});
    EXPECT_EQ(active_count(), 2);
    EXPECT_EQ(tile_of(instance->game.sprites[0]), tile(4, 4));
    EXPECT_EQ(tile_of(instance->game.sprites[1]), tile(2, 3));
    EXPECT_FLOAT_EQ(instance->game.sprites[1].z, -2498.0f);
}

TEST_F(HazardTest, SpikesTakeFreeSlotsAndStopWhenThePoolIsFull)
{
    // Leaves just slot 0, which place hands over, and slot 5 free. The second spike has to search
    // for slot 5, and the third finds no room.
    for(int i = 1; i < QB_MAX_SPRITES; i++)
        instance->game.sprites[i].active = (i != 5);
    player->move_range = 2;
    place(QB_SPRITE_SPIKE, {0, 0, 0}); /* every pass still draws its candidate */
    EXPECT_EQ(instance->game.sprites[0].kind, QB_SPRITE_SPIKE);
    EXPECT_FLOAT_EQ(instance->game.sprites[0].z, -2634.0f);
    EXPECT_EQ(instance->game.sprites[5].kind, QB_SPRITE_SPIKE);
    // The first spike used up tile 2,2, so the second draw of 0 gives the next candidate, 3,2.
    EXPECT_EQ(tile_of(instance->game.sprites[5]), tile(3, 2));
    EXPECT_EQ(active_count(), QB_MAX_SPRITES);
}

TEST_F(HazardTest, OtherKindsPlaceNothing)
{
    // The empty scripts show that these kinds are turned away before any random draw. The bare 6
    // and -1 check that an unexpected number is handled like a kind that is not a hazard.
    for(int kind : {QB_SPRITE_CHARACTER, QB_SPRITE_HEALTH_BOX, QB_SPRITE_EFFECT, 6, -1})
    {
        place(kind, {});
        EXPECT_EQ(last_result, 0);
        EXPECT_EQ(active_count(), 0);
    }
    EXPECT_EQ(qb_game_initialize_hazard(nullptr, instance), 0);
}

} // namespace
