// Board: weighted letters from a fixed seed, the power-up bag and its injections,
// the refill, tile states and colours, frame pieces and particle rings, and the
// letters in the shipped font inside their tiles.
#include "game/board.h"
#include "game/instance.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/session.h"
#include "game/sprites.h"
#include "game/tile.h"
#include "r7f/bitmap.h"
#include "r7f/bitmap_internal.h"
#include "r7f/core.h"
#include "r7f/font.h"
#include "r7f/resource.h"
#include "r7f/resource_internal.h"
#include "r7f/rng.h"
#include "r7f/view.h"
#include "support/test_env.h"
#include "support/memory_target.h"
#include "support/test_images.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// A scripted stand-in for the runtime rand: hands out the values in turn, the last
// one again once they run out.
struct ScriptedRand
{
    // Handed out in order, one per call; an empty script makes each call return 0.
    std::vector<int> values;
    size_t next = 0;
};

// Reached through the random hook, whose data pointer carries the script. With values {1} it
// returns 1 forever; with {4, 7} it returns 4, then 7, then 7 again.
int scripted_rand(void *data)
{
    ScriptedRand *script = static_cast<ScriptedRand *>(data);
    if(script->values.empty())
        return 0;
    // The index is clamped to the last entry because next keeps counting past the end of the
    // script.
    int value = script->values[std::min(script->next, script->values.size() - 1)];
    script->next++;
    return value;
}

// Gives each test a fresh instance with room for 512 particles, player 0 standing in the middle of
// the board with range 3, and the runtime random numbers replaced by the script. Tests then set up
// the board by writing into the game state directly.
class Board : public ::testing::Test
{
protected:
    QB_INSTANCE *instance = nullptr;
    QB_GAME *game = nullptr;
    // The installed hook points at this member, so it has to stay alive until TearDown takes the
    // hook out.
    ScriptedRand script;

    void SetUp() override
    {
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->game_particles = qb_create_particle_list(512);
        ASSERT_NE(instance->game_particles, nullptr);
        game = &instance->game;
        // Draws that go through the hook return 0 until a test fills script.values. The letters do
        // not depend on it: they come from the game's own rng_state, which the tests seed
        // separately.
        QB_RANDOM_HOOK hook = {scripted_rand, nullptr, nullptr, &script};
        _qb_set_random_hook(&hook);
        stand_at(3, 3, 3);
    }
    void TearDown() override
    {
        // The hook is set globally and holds a pointer into this fixture, so it goes first; left
        // in place, it would point at a dead object when the next test starts.
        _qb_set_random_hook(nullptr);
        qb_destroy_particle_list(instance->game_particles);
        qb_destroy_instance(instance);
    }

    // Places player 0 only. Motion matters as much as position: a standing player's own tile is
    // dimmed, a hopping player's is not.
    void stand_at(int column, int row, int range)
    {
        QB_PLAYER *player = &game->players[0];
        player->column = column;
        player->row = row;
        player->move_range = range;
        player->motion = QB_PLAYER_MOTION_STAND;
    }
    // Takes the column first, while the tiles are stored row by row: tile(5, 2) is index 2 * 7 + 5
    // = 19. Some functions under test take the row first, so check the order when copying
    // coordinates between calls.
    QB_BOARD_TILE &tile(int column, int row)
    {
        return game->tiles[row * QB_BOARD_COLUMNS + column];
    }
    // Seeds the generator and then draws one letter per tile in storage order, so a seed fixes the
    // whole board. Passing false keeps power-ups out and leaves the countdown alone.
    void fill_board(uint32_t seed)
    {
        r7f_srand(&game->rng_state, seed);
        for(int i = 0; i < QB_BOARD_TILES; i++)
            game->tiles[i].letter = qb_board_generate_letter(false, instance);
    }
    std::string row_text(int row)
    {
        std::string text;
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
            text += tile(column, row).letter;
        return text;
    }
    // a story with these power-up kinds, one new tile short of an injection
    void story_bag(int health, int light_bulb, int hourglass)
    {
        // The switches have to be set before the bag is generated, since the bag is built from
        // them. A countdown of 1 makes the next allowed tile the injection.
        game->powerups_on = true;
        game->health_box_switch = health;
        game->light_bulb_switch = light_bulb;
        game->hourglass_switch = hourglass;
        qb_game_generate_powerups(game);
        game->powerup_countdown = 1;
    }
    // Winds the countdown to 1 before drawing, so each call is an injection without the 29 letters
    // in between. Returns the tile code, which is an ordinary letter if the bag is empty.
    char inject()
    {
        game->powerup_countdown = 1;
        return qb_board_generate_letter(true, instance);
    }
    int active_sprites()
    {
        int n = 0;
        for(const QB_SPRITE &sprite : game->sprites)
            n += sprite.active ? 1 : 0;
        return n;
    }
    int active_particles()
    {
        int n = 0;
        for(int i = 0; i < instance->game_particles->capacity; i++)
            n += instance->game_particles->particles[i].active ? 1 : 0;
        return n;
    }
};

// Compares channel by channel with a tolerance, because the colours are products of floats such as
// 162 / 255 * 0.6 and need not match bit for bit.
bool colors_equal(ALLEGRO_COLOR a, ALLEGRO_COLOR b)
{
    return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f && std::abs(a.b - b.b) < 1e-6f &&
           std::abs(a.a - b.a) < 1e-6f;
}

// Builds an expected tile tint from 0 to 255 values. The factor f darkens red, green and blue
// only; alpha stays at a / 255 whatever the state of the tile.
ALLEGRO_COLOR scaled(int r, int g, int b, int a, float f)
{
    return al_map_rgba_f(r / 255.0f * f, g / 255.0f * f, b / 255.0f * f, a / 255.0f);
}

// The generator state whose next fraction lies closest to 1 among the states whose
// second and third steps both hand out their largest upper bits.
uint32_t seed_for_largest_fraction()
{
    // Multiplier and increment of the generator's step, s * a + c modulo 2^32. They must match the
    // generator in use, or the seed found here leads somewhere else; the test that uses it checks
    // the result with a probe.
    const uint32_t a = 214013u, c = 2531011u;
    uint32_t inverse = a;
    // Newton's iteration for the inverse of a modulo 2^32. An odd number is its own inverse modulo
    // 8, so the start has 3 correct bits, and each round doubles them: 6, 12, 24, 48. Four rounds
    // would cover 32 bits. With the inverse, a step can be undone.
    for(int i = 0; i < 5; i++)
        inverse *= 2u - a * inverse;
    double best = -1.0;
    uint32_t best_seed = 0;
    // Searches backwards from the second step instead of trying all 2^32 seeds: its top byte is
    // fixed at 0xFF and the remaining 24 bits are run through.
    for(uint32_t low = 0; low < 0x1000000u; low++)
    {
        uint32_t s2 = 0xFF000000u | low;
        uint32_t s3 = s2 * a + c;
        // The third step supplies the most significant 16 bits of the fraction, so anything below
        // 0xFFFF there cannot be near 1. This drops nearly all candidates before the costlier
        // arithmetic.
        if((s3 >> 16) != 0xFFFFu)
            continue;
        uint32_t s1 = (s2 - c) * inverse;
        // Joins the upper halves of three steps into one 48-bit fraction, the first step being the
        // least significant. A double holds 48 bits exactly, so nothing is rounded up to 1 here.
        double fraction = ((static_cast<double>(s1 >> 16) / 65536.0 + (s2 >> 16)) / 65536.0 + (s3 >> 16)) / 65536.0;
        if(fraction > best && fraction < 1.0)
        {
            best = fraction;
            // s1 is the state after the first step, while seeding sets the state before it, so one
            // more step is undone.
            best_seed = (s1 - c) * inverse;
        }
    }
    return best_seed;
}

} // namespace

// The sum is the total against which a draw is weighed, so changing any single weight shifts the
// letters of every seeded board in these tests. The comparison allows a few units of float
// rounding from the additions.
TEST_F(Board, LetterWeightsSumTo126Point1)
{
    float sum = 0.0f;
    for(float weight : qb_letter_weights)
        sum += weight;
    EXPECT_FLOAT_EQ(sum, 126.1f);
}

// The literal rows pin the letter weights, the generator and the number of draws per letter all at
// once. Refilling from the same seed then shows that no state besides rng_state affects the
// letters, and seed 1 shows that the seed does matter.
TEST_F(Board, FixedSeedGivesTheSameBoardEveryRun)
{
    fill_board(0);
    const char *expected[QB_BOARD_ROWS] = {"TEOVGUS", "UWZMGEO", "LYCREFU", "CBQEURT",
                                           "ADEEUPE", "ICIUBRW", "LWAGEWI"};
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        EXPECT_EQ(row_text(row), expected[row]) << "row " << row;

    std::vector<std::string> first;
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        first.push_back(row_text(row));
    fill_board(0);
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        EXPECT_EQ(row_text(row), first[row]);

    fill_board(1);
    EXPECT_EQ(row_text(0), "BEIJOPZ");
    EXPECT_EQ(row_text(6), "AARLROL");
}

// A fraction less than 1e-8 below 1 becomes exactly 1 when rounded to float, whose steps just
// below 1 are about 6e-8. A walk through the weights could then run past the last one, and the
// draw must still end on Z.
TEST_F(Board, DrawCloseToOneStillGivesALetter)
{
    uint32_t seed = seed_for_largest_fraction();
    // A separate state checks the seed, so the game's own generator is still unused when the
    // letter is drawn.
    R7F_RNG_STATE probe;
    r7f_srand(&probe, seed);
    ASSERT_GT(r7f_drand(&probe), 0.99999999);
    r7f_srand(&game->rng_state, seed);
    EXPECT_EQ(qb_board_generate_letter(false, instance), 'Z');
}

// The countdown stands at 1, so a single counted tile would be an injection. Both refusals, a tile
// that may not hold a power-up and a game with power-ups off, must also leave the countdown where
// it is.
TEST_F(Board, PowerUpsOnlyWhenSwitchedOnAndAllowed)
{
    story_bag(4, 0, 0);
    EXPECT_NE(qb_board_generate_letter(false, instance), '!');
    EXPECT_EQ(game->powerup_countdown, 1);
    game->powerups_on = false;
    EXPECT_NE(qb_board_generate_letter(true, instance), '!');
    EXPECT_EQ(game->powerup_countdown, 1);
}

// Runs three full countdowns, with injections on tiles 30, 60 and 90. The bag of four outlasts
// them, so a refill plays no part here.
TEST_F(Board, EveryThirtiethAllowedTileIsAPowerUp)
{
    story_bag(4, 0, 0);
    game->powerup_countdown = QB_POWERUP_COUNTDOWN;
    r7f_srand(&game->rng_state, 7);
    for(int n = 1; n <= 90; n++)
    {
        char code = qb_board_generate_letter(true, instance);
        if(n % 30 == 0)
        {
            EXPECT_EQ(code, '!') << "tile " << n;
        }
        else
        {
            EXPECT_TRUE(code >= 'A' && code <= 'Z') << "tile " << n;
        }
    }
}

TEST_F(Board, HealthBoxOnlyBagHoldsFourAndRefillsBeforeTheFifth)
{
    story_bag(4, 0, 0);
    ASSERT_EQ(game->powerup_bag_count, 4);
    for(int i = 0; i < 4; i++)
        EXPECT_EQ(game->powerup_bag[i], QB_POWERUP_HEALTH_BOX);
    for(int n = 1; n <= 3; n++)
    {
        EXPECT_EQ(inject(), '!');
        EXPECT_EQ(game->powerup_bag_count, 4 - n);
    }
    EXPECT_EQ(inject(), '!');
    EXPECT_EQ(game->powerup_bag_count, 4);   // the fourth draw emptied it: refilled
    EXPECT_EQ(inject(), '!');
    EXPECT_EQ(game->powerup_bag_count, 3);
    // An injection starts the countdown again by itself; inject() overwrites it only before the
    // draw.
    EXPECT_EQ(game->powerup_countdown, QB_POWERUP_COUNTDOWN);
}

// With all three kinds on, the bag holds one light bulb, three hourglasses and four health boxes,
// in that order. Their codes are '?', '_' and '!'.
TEST_F(Board, FullBagGivesEachKindAsOftenAsItStandsInIt)
{
    story_bag(1, 1, 1);
    const int expected_bag[] = {QB_POWERUP_LIGHT_BULB, QB_POWERUP_HOURGLASS, QB_POWERUP_HOURGLASS,
                                QB_POWERUP_HOURGLASS, QB_POWERUP_HEALTH_BOX, QB_POWERUP_HEALTH_BOX,
                                QB_POWERUP_HEALTH_BOX, QB_POWERUP_HEALTH_BOX};
    ASSERT_EQ(game->powerup_bag_count, 8);
    for(int i = 0; i < 8; i++)
        EXPECT_EQ(game->powerup_bag[i], expected_bag[i]);

    // always draw the second entry: the later entries move down after each draw
    script.values = {1};
    std::string drawn;
    for(int i = 0; i < 8; i++)
        drawn += inject();
    // Index 1 takes the three hourglasses, then the four health boxes, as each removal moves the
    // next entry into place. The light bulb at index 0 is left until it is the only entry, where
    // the scripted 1 has to be brought into range.
    EXPECT_EQ(drawn, "___!!!!?");
    EXPECT_EQ(game->powerup_bag_count, 8);
}

// With every kind switched off there is nothing to draw, so the due tile falls back to a letter.
// The countdown still restarts: after 60 tiles it has run out twice and is back at its full value.
TEST_F(Board, EmptyBagGivesALetterOnTheThirtiethTile)
{
    story_bag(0, 0, 0);
    ASSERT_EQ(game->powerup_bag_count, 0);
    game->powerup_countdown = QB_POWERUP_COUNTDOWN;
    r7f_srand(&game->rng_state, 3);
    for(int n = 1; n <= 60; n++)
    {
        char code = qb_board_generate_letter(true, instance);
        EXPECT_TRUE(code >= 'A' && code <= 'Z') << "tile " << n;
    }
    EXPECT_EQ(game->powerup_countdown, QB_POWERUP_COUNTDOWN);
}

TEST_F(Board, InjectionExplodesTheOlderPowerUpAndEmptiesItsTile)
{
    fill_board(0);
    story_bag(4, 0, 0);
    tile(5, 2).letter = '?';
    // The sprite function takes row, then column, the reverse of tile(). The letter is written by
    // hand because the sprite and the tile's code are separate records of one power-up, and the
    // injection has to clear both.
    qb_board_generate_powerup_sprite(2, 5, '?', instance);
    tile(1, 6).letter = '_';
    qb_board_generate_powerup_sprite(6, 1, '_', instance);
    ASSERT_EQ(active_sprites(), 2);

    EXPECT_EQ(inject(), '!');
    EXPECT_FALSE(game->sprites[0].active);
    EXPECT_EQ(tile(5, 2).letter, ' ');
    // only the first power-up in slot order gives way
    EXPECT_TRUE(game->sprites[1].active);
    EXPECT_EQ(tile(1, 6).letter, '_');
}

// An injection removes an older power-up, but a bomb shares the same sprite array and must be
// passed over by kind.
TEST_F(Board, InjectionLeavesHazardsAlone)
{
    story_bag(4, 0, 0);
    int bomb = qb_game_add_sprite(game, QB_SPRITE_BOMB);
    ASSERT_GE(bomb, 0);
    EXPECT_EQ(inject(), '!');
    EXPECT_TRUE(game->sprites[bomb].active);
}

// Sprite positions are relative to the board, without its screen offset: row 4, column 2 gives x =
// 2 * 48 = 96 and y = 4 * 48 = 192. The counter holds the tile's index, 4 * 7 + 2 = 30, which
// links the sprite to its tile.
TEST_F(Board, PowerUpSpritesSitOnTheirTiles)
{
    struct Case
    {
        char code;
        int kind;
    } cases[] = {{'?', QB_SPRITE_LIGHT_BULB}, {'_', QB_SPRITE_HOURGLASS}, {'!', QB_SPRITE_HEALTH_BOX}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.code);
        for(QB_SPRITE &sprite : game->sprites)
            sprite.active = false;
        // Leftovers from an earlier sprite in the slot. Without them the checks for a cleared
        // angle and tick could pass on a slot that was zero anyway.
        game->sprites[0].angle = 2.0f;
        game->sprites[0].tick = 9;
        qb_board_generate_powerup_sprite(4, 2, c.code, instance);
        const QB_SPRITE &sprite = game->sprites[0];
        EXPECT_TRUE(sprite.active);
        EXPECT_EQ(sprite.kind, c.kind);
        EXPECT_FLOAT_EQ(sprite.x, 96.0f);
        EXPECT_FLOAT_EQ(sprite.y, 192.0f);
        EXPECT_EQ(sprite.counter, 30);
        if(c.kind == QB_SPRITE_HOURGLASS)
        {
            EXPECT_FLOAT_EQ(sprite.angle, 0.0f);
        }
        if(c.kind == QB_SPRITE_HEALTH_BOX)
        {
            EXPECT_EQ(sprite.tick, 0);
        }
    }
    for(QB_SPRITE &sprite : game->sprites)
        sprite.active = false;
    // Codes other than the three power-ups must not take a slot, so callers can pass on whatever
    // code they have drawn.
    qb_board_generate_powerup_sprite(0, 0, 'A', instance);
    qb_board_generate_powerup_sprite(0, 0, '@', instance);
    EXPECT_EQ(active_sprites(), 0);
}

// With every slot taken, the request is dropped and no running sprite is overwritten to make room.
TEST_F(Board, PowerUpWithoutAFreeSlotKeepsItsTile)
{
    for(int i = 0; i < QB_MAX_SPRITES; i++)
        ASSERT_GE(qb_game_add_sprite(game, QB_SPRITE_SPIKE), 0);
    qb_board_generate_powerup_sprite(1, 1, '!', instance);
    EXPECT_EQ(active_sprites(), QB_MAX_SPRITES);
    for(const QB_SPRITE &sprite : game->sprites)
        EXPECT_EQ(sprite.kind, QB_SPRITE_SPIKE);
}

TEST_F(Board, RefillNeverTouchesThePlayersOwnTile)
{
    fill_board(0);
    stand_at(3, 3, 3);
    // The player's tile is emptied along with a neighbour and two corners, so being empty is not
    // what spares it.
    tile(3, 3).letter = ' ';
    tile(0, 0).letter = ' ';
    tile(6, 6).letter = ' ';
    tile(4, 3).letter = ' ';
    r7f_srand(&game->rng_state, 5);
    qb_board_generate_new_letters(instance);
    EXPECT_EQ(tile(3, 3).letter, ' ');
    for(int i = 0; i < QB_BOARD_TILES; i++)
    {
        // The centre is index 3 * 7 + 3 = 24, where the player stands; every other tile must hold
        // a letter again.
        if(i != QB_BOARD_CENTER)
        {
            EXPECT_TRUE(game->tiles[i].letter >= 'A' && game->tiles[i].letter <= 'Z') << "tile " << i;
        }
    }
}

TEST_F(Board, RefillPlacesThePowerUpSpriteOnTheTileItFills)
{
    fill_board(0);
    // This is the player's own tile, which the refill skips. The injection therefore goes to
    // column 2, row 1, at index 9, ahead of column 5, row 4, at index 33; the countdown has
    // restarted by then, so the second tile gets a letter.
    tile(3, 3).letter = ' ';
    tile(2, 1).letter = ' ';
    tile(5, 4).letter = ' ';
    story_bag(4, 0, 0);
    qb_board_generate_new_letters(instance);
    EXPECT_EQ(tile(2, 1).letter, '!');   // first in row order, the injection
    EXPECT_TRUE(tile(5, 4).letter >= 'A' && tile(5, 4).letter <= 'Z');
    ASSERT_EQ(active_sprites(), 1);
    EXPECT_EQ(game->sprites[0].kind, QB_SPRITE_HEALTH_BOX);
    EXPECT_EQ(game->sprites[0].counter, 1 * 7 + 2);
}

// Letters, '_' and '@' survive, while blanks, '!', '?' and the digits 0, 2 and 3 are replaced by
// letters. The two groups are written at indices 0 to 3 and 10 to 15, apart from each other, on a
// board of E.
TEST_F(Board, RegenerateReplacesOnlyEmptiesAndLeftOvers)
{
    const char kept[] = "A_@Q";
    const char replaced[] = " !023?";
    for(int i = 0; i < QB_BOARD_TILES; i++)
        game->tiles[i].letter = 'E';
    for(int i = 0; kept[i]; i++)
        game->tiles[i].letter = kept[i];
    for(int i = 0; replaced[i]; i++)
        game->tiles[10 + i].letter = replaced[i];
    qb_board_regenerate(instance);
    for(int i = 0; kept[i]; i++)
        EXPECT_EQ(game->tiles[i].letter, kept[i]);
    for(int i = 0; replaced[i]; i++)
    {
        char code = game->tiles[10 + i].letter;
        EXPECT_TRUE(code >= 'A' && code <= 'Z') << "tile " << 10 + i;
    }
    EXPECT_EQ(active_sprites(), 0);
}

// The kinds are numbered 1 to 9 like a three by three block: corners 1, 3, 7 and 9, edges 2, 4, 6
// and 8, and 5 for the whole inside. The layout depends on position only.
TEST_F(Board, FramePiecesFollowTheBlockLayout)
{
    qb_setup_board_tiles(instance);
    const char *expected[QB_BOARD_ROWS] = {"1222223", "4555556", "4555556", "4555556",
                                           "4555556", "4555556", "7888889"};
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
            EXPECT_EQ(tile(column, row).frame_kind, expected[row][column] - '0') << column << "," << row;
}

TEST_F(Board, ClearingFlagsClearsMarksToo)
{
    tile(2, 2).flags = QB_BOARD_TILE_FLAG_DANGER | QB_BOARD_TILE_FLAG_POWERUP;
    tile(2, 2).hazard_marker = 1;
    tile(2, 2).letter = 'K';
    qb_clear_board_flags(instance);
    EXPECT_EQ(tile(2, 2).flags, 0u);
    EXPECT_EQ(tile(2, 2).hazard_marker, 0);
    EXPECT_EQ(tile(2, 2).letter, 'K');
}

// A tile is in reach when both its column and its row distance are below the range, so range 3
// covers two tiles each way, diagonals included. Being empty, or being the standing player's own
// tile, takes precedence over reach.
TEST_F(Board, StatesFollowReachAndEmptiness)
{
    fill_board(0);
    stand_at(3, 3, 3);
    tile(4, 4).letter = ' ';
    qb_board_logic(instance);
    struct Case
    {
        int column, row, state;
    } cases[] = {
        {3, 3, QB_BOARD_TILE_STATE_DIMMED},    // own tile while standing
        {4, 4, QB_BOARD_TILE_STATE_DIMMED},    // empty, though in range
        {5, 5, QB_BOARD_TILE_STATE_REACHABLE}, // corner of the 5 by 5 square
        {1, 3, QB_BOARD_TILE_STATE_REACHABLE},
        {6, 3, QB_BOARD_TILE_STATE_PLAIN},     // three columns away
        {3, 0, QB_BOARD_TILE_STATE_PLAIN},
        {0, 0, QB_BOARD_TILE_STATE_PLAIN},
    };
    for(const Case &c : cases)
        EXPECT_EQ(tile(c.column, c.row).state, c.state) << c.column << "," << c.row;

    // In mid-hop the own tile is no longer dimmed and counts as reachable at distance 0. The empty
    // tile stays dimmed whatever the motion.
    game->players[0].motion = QB_PLAYER_MOTION_HOP;
    qb_board_logic(instance);
    EXPECT_EQ(tile(3, 3).state, QB_BOARD_TILE_STATE_REACHABLE);
    EXPECT_EQ(tile(4, 4).state, QB_BOARD_TILE_STATE_DIMMED);
}

// Distance 0 is not below range 0, so even the own tile is out of reach. The player hops here
// because standing would dim that tile and hide the result.
TEST_F(Board, RangeZeroReachesNothingNotEvenTheOwnTile)
{
    fill_board(0);
    stand_at(3, 3, 0);
    game->players[0].motion = QB_PLAYER_MOTION_HOP;
    qb_board_logic(instance);
    for(int i = 0; i < QB_BOARD_TILES; i++)
        EXPECT_NE(game->tiles[i].state, QB_BOARD_TILE_STATE_REACHABLE) << "tile " << i;
}

TEST_F(Board, ColoursByPaletteAndState)
{
    fill_board(0);
    stand_at(3, 3, 2);
    tile(2, 2).flags = QB_BOARD_TILE_FLAG_POWERUP;
    tile(0, 0).flags = QB_BOARD_TILE_FLAG_POWERUP | QB_BOARD_TILE_FLAG_DANGER;
    tile(4, 4).flags = QB_BOARD_TILE_FLAG_DANGER;
    tile(6, 6).letter = ' ';
    qb_board_logic(instance);
    EXPECT_TRUE(colors_equal(tile(2, 2).color, scaled(255, 223, 96, 204, 1.0f)));  // reachable, yellow
    EXPECT_TRUE(colors_equal(tile(0, 0).color, scaled(255, 155, 155, 204, 0.6f))); // danger wins, plain
    EXPECT_TRUE(colors_equal(tile(4, 4).color, scaled(255, 155, 155, 204, 1.0f)));
    EXPECT_TRUE(colors_equal(tile(3, 4).color, scaled(162, 180, 213, 204, 1.0f)));
    EXPECT_TRUE(colors_equal(tile(5, 0).color, scaled(162, 180, 213, 204, 0.6f)));
    EXPECT_TRUE(colors_equal(tile(6, 6).color, scaled(162, 180, 213, 204, 0.4f))); // empty, dimmed
    EXPECT_TRUE(colors_equal(tile(3, 3).color, scaled(162, 180, 213, 204, 0.4f))); // own tile
}

TEST_F(Board, BoardParticleIsAFlashOnTheTilesCorner)
{
    ALLEGRO_COLOR orange = al_map_rgba_f(1.0f, 0.5f, 0.0f, 1.0f);
    // Column first here, then row, then life. Unlike the power-up sprites, the particle is placed
    // in screen coordinates, with the board's origin at (179, 72) added.
    qb_add_board_particle(orange, 2, 5, 10, instance);
    const QB_PARTICLE &particle = instance->game_particles->particles[0];
    EXPECT_TRUE(particle.active);
    EXPECT_EQ(particle.kind, QB_PARTICLE_FLASH);
    EXPECT_FLOAT_EQ(particle.x, 179.0f + 96.0f);
    EXPECT_FLOAT_EQ(particle.y, 72.0f + 240.0f);
    EXPECT_FLOAT_EQ(particle.z, 0.0f);
    EXPECT_FLOAT_EQ(particle.size, 48.0f);
    EXPECT_EQ(particle.life, 10);
    EXPECT_TRUE(colors_equal(particle.color, orange));
}

// Three steps give rings 1 and 2. From a corner, ring r has 2r + 1 tiles on the board, hence 3 and
// 5. The outer ring lives two ticks longer, 14 against 12, and the slots are filled ring by ring.
TEST_F(Board, RingAroundACornerAddsThreeThenFive)
{
    ALLEGRO_COLOR white = al_map_rgba_f(1, 1, 1, 1);
    qb_generate_board_particles(white, 0, 0, 3, instance);
    ASSERT_EQ(active_particles(), 8);
    const QB_PARTICLE *p = instance->game_particles->particles;
    for(int i = 0; i < 3; i++)
        EXPECT_EQ(p[i].life, 12) << i;
    for(int i = 3; i < 8; i++)
        EXPECT_EQ(p[i].life, 14) << i;
    // ring 1: (0,1) and (1,1) along the columns, then (1,0) down the right side
    EXPECT_FLOAT_EQ(p[0].x, 179.0f);
    EXPECT_FLOAT_EQ(p[0].y, 72.0f + 48.0f);
    EXPECT_FLOAT_EQ(p[1].x, 179.0f + 48.0f);
    EXPECT_FLOAT_EQ(p[1].y, 72.0f + 48.0f);
    EXPECT_FLOAT_EQ(p[2].x, 179.0f + 48.0f);
    EXPECT_FLOAT_EQ(p[2].y, 72.0f);
}

// A count of n steps draws rings 1 to n - 1, so 0 and 1 draw nothing. A complete ring r has 8r
// tiles; from the middle of the right edge, rings 1 and 2 keep 5 and 9 of them. Tiles off the
// board add no particles.
TEST_F(Board, RingCounts)
{
    struct Case
    {
        int column, row, steps, particles;
    } cases[] = {
        {3, 3, 0, 0}, {3, 3, 1, 0}, {3, 3, 2, 8}, {3, 3, 4, 8 + 16 + 24},
        {3, 3, 10, 8 + 16 + 24},                  // rings 4 to 9 lie off the board
        {0, 0, 10, 3 + 5 + 7 + 9 + 11 + 13},      // six visible rings from a corner
        {6, 3, 3, 5 + 9},
    };
    ALLEGRO_COLOR white = al_map_rgba_f(1, 1, 1, 1);
    for(const Case &c : cases)
    {
        // The list keeps its particles between calls, so without the reset each case would also
        // count those before it.
        qb_reset_particle_list(instance->game_particles);
        qb_generate_board_particles(white, c.column, c.row, c.steps, instance);
        EXPECT_EQ(active_particles(), c.particles) << c.column << "," << c.row << " steps " << c.steps;
    }
}

// Drawing on memory bitmaps with a kit cut from a plain white tile: each tile shows
// its own tint, so state and palette can be read back from the screen.
class BoardDrawing : public Board, protected QbMemoryTarget
{
protected:
    // The base fixture comes first because the tile kit is stored in its instance. Memory bitmaps
    // need no display, and the flag has to be set before the first bitmap is created, since it
    // applies only to bitmaps made afterwards.
    void SetUp() override
    {
        Board::SetUp();
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr) && al_init_image_addon());
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        ASSERT_TRUE(_r7f_initialize_resource_manager(1024));
        ASSERT_TRUE(_r7f_init_bitmap_system());
        std::string dir = qb_scratch_dir() + "/board";
        mkdir(dir.c_str(), 0700);
        ALLEGRO_BITMAP *white = al_create_bitmap(QB_BOARD_TILE_SIZE, QB_BOARD_TILE_SIZE);
        al_set_target_bitmap(white);
        al_clear_to_color(al_map_rgb(255, 255, 255));
        ASSERT_TRUE(al_save_bitmap((dir + "/tile.png").c_str(), white));
        // The bitmap is still the drawing target at this point and must be released from that role
        // before it is destroyed.
        al_set_target_bitmap(nullptr);
        al_destroy_bitmap(white);
        qb_write_file(dir + "/tile.ini", "[Bitmap]\nfilename = tile.png\n");
        instance->tile[2] = qb_load_tile((dir + "/tile.ini").c_str(), 8);
        ASSERT_NE(instance->tile[2], nullptr);
        open_target(854, 480);
    }
    // Undoes the set-up in reverse: the tile kit goes while the bitmap and resource systems still
    // run, and the instance that holds its pointer goes last.
    void TearDown() override
    {
        close_target();
        qb_destroy_tile(instance->tile[2]);
        _r7f_exit_bitmap_system();
        _r7f_uninitialize_resource_manager();
        Board::TearDown();
    }
    // the colour at the centre of a tile, in 0 to 255
    QB_RGBA centre(int column, int row)
    {
        // The board's origin plus half a tile: 179 + 24 = 203 and 72 + 24 = 96.
        return qb_pixel(target, 203 + 48 * column, 96 + 48 * row);
    }
};

TEST_F(BoardDrawing, TilesShowTheirStateAndPalette)
{
    fill_board(0);
    qb_setup_board_tiles(instance);
    stand_at(3, 3, 2);
    tile(2, 2).flags = QB_BOARD_TILE_FLAG_POWERUP;
    tile(0, 0).flags = QB_BOARD_TILE_FLAG_DANGER | QB_BOARD_TILE_FLAG_POWERUP;
    // Rendering shows the colours that the board logic stored in the tiles, so the logic has to
    // run after the flags and the player are set and before the render.
    qb_board_logic(instance);
    qb_board_render(instance);
    struct Case
    {
        int column, row, r, g, b;
        float f;
    } cases[] = {
        {2, 2, 255, 223, 96, 1.0f},  // reachable power-up
        {3, 4, 162, 180, 213, 1.0f}, // reachable
        {6, 6, 162, 180, 213, 0.6f}, // plain
        {3, 3, 162, 180, 213, 0.4f}, // own tile while standing
        {0, 0, 255, 155, 155, 0.6f}, // danger beats power-up
    };
    for(const Case &c : cases)
    {
        QB_RGBA pixel = centre(c.column, c.row);
        // White times the tint leaves the tint itself, so a plain tile should read 162 * 0.6 =
        // 97.2 in red. The margin of 2 allows for rounding to whole channel values.
        EXPECT_NEAR(pixel[0], c.r * c.f, 2.0) << c.column << "," << c.row;
        EXPECT_NEAR(pixel[1], c.g * c.f, 2.0) << c.column << "," << c.row;
        EXPECT_NEAR(pixel[2], c.b * c.f, 2.0) << c.column << "," << c.row;
    }
    // the board ends at x 515 and y 408
    QB_RGBA outside = qb_pixel(target, 516, 100);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
}

// The tile letters in the shipped letter font (size 40) at every resource scale, over
// the white kit: a letter's dark ink stays inside its tile's face with a margin, "Qu"
// included, and every single letter keeps the font's own size.
struct LetterCase
{
    float scale;
    char code;
};

class BoardLetters : public BoardDrawing, public ::testing::WithParamInterface<LetterCase>
{
protected:
    void SetUp() override
    {
        BoardDrawing::SetUp();
        ASSERT_TRUE(al_init_font_addon() && al_init_ttf_addon());
        r7f_color_white = al_map_rgb_f(1, 1, 1); // the glyph sheet is drawn in it
        r7f_color_black = al_map_rgb_f(0, 0, 0);
        char name[64];
        // The part after # names the section for one resource scale, written with one decimal,
        // such as "Size 2.0". The requested font size stays 40 at every scale, so the letters
        // should cover the same area of the tile.
        snprintf(name, sizeof(name), "/data/fonts/teen.ini#Size %.1f", GetParam().scale);
        font = r7f_load_font((qb_build_dir() + name).c_str(), 0, 40, 0, false);
        ASSERT_TRUE(font && font->data) << name;
        instance->font[2] = font;
    }
    void TearDown() override
    {
        // The font belongs to this fixture, so the instance's pointer is cleared before the font
        // is destroyed and the instance is torn down without it.
        instance->font[2] = nullptr;
        r7f_destroy_font(font);
        BoardDrawing::TearDown();
    }
    R7F_FONT *font = nullptr;
};

TEST_P(BoardLetters, StayInsideTheTileFace)
{
    // Column 2 starts at x = 179 + 96 = 275. Its face runs from 277 to 321, and with the margin
    // ink may lie from 279 to 319.
    const int column = 2, row = 2, left = QB_BOARD_X + 48 * column;
    const int face_left = left + 2, face_right = left + 46, margin = 2;
    // Every other tile is blanked so that no neighbour's letter is taken for ink of the one
    // measured.
    for(QB_BOARD_TILE &t : instance->game.tiles)
        t.letter = QB_TILE_EMPTY;
    tile(column, row).letter = GetParam().code;
    qb_setup_board_tiles(instance);
    qb_board_logic(instance);
    qb_board_render(instance);
    // The bounds start out crossed, so if no dark pixel turns up, ink_right stays below ink_left
    // and the test fails instead of passing on an empty tile.
    int ink_left = 854, ink_right = -1;
    // The scan reaches half a tile beyond each side, because ink that spills over the edge is just
    // what it has to find.
    for(int y = QB_BOARD_Y + 48 * row; y < QB_BOARD_Y + 48 * (row + 1); y++)
        for(int x = left - 24; x < left + 72; x++)
        {
            QB_RGBA p = qb_pixel(target, x, y);
            // Ink is darker than 60 on average. The blank neighbours are dimmed to 0.4 and still
            // sum to about (162 + 180 + 213) * 0.4 = 222, above the limit of 180, so they do not
            // count as ink.
            if(p[0] + p[1] + p[2] < 3 * 60)
            {
                ink_left = std::min(ink_left, x);
                ink_right = std::max(ink_right, x);
            }
        }
    ASSERT_GE(ink_right, ink_left) << "the letter is drawn";
    EXPECT_GE(ink_left, face_left + margin) << "ink from x " << ink_left << " to " << ink_right;
    EXPECT_LE(ink_right, face_right - margin) << "ink from x " << ink_left << " to " << ink_right;
    const char text[2] = {GetParam().code, 0};
    // Q is drawn as the wider "Qu" and may be shrunk to fit, so only the other 25 letters must
    // have a scale of exactly 1.
    if(GetParam().code != 'Q')
    {
        EXPECT_FLOAT_EQ(qb_tile_text_scale(font, text, QB_TILE_TEXT_WIDTH), 1.0f) << "a single letter keeps its size";
    }
}

// Four scales times 26 letters make 104 cases, each with its own fixture and its own freshly
// loaded font.
std::vector<LetterCase> letter_cases()
{
    std::vector<LetterCase> cases;
    for(float scale : {1.0f, 2.0f, 3.0f, 4.0f})
        for(char code = 'A'; code <= 'Z'; code++)
            cases.push_back({scale, code});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryScale, BoardLetters, ::testing::ValuesIn(letter_cases()),
                         [](const ::testing::TestParamInfo<LetterCase> &info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, so the scale is cut to a whole number: Q at 2.0
                             // becomes "Q_at_2". A fractional scale such as 2.5 would collide with
                             // that name.
                             return std::string(1, info.param.code) + "_at_" +
                                    std::to_string(static_cast<int>(info.param.scale));
                         });
