// Player: scripted play on a hand-set board with fixed random numbers. Hops and
// their timing, reach, building and exchanging words, undo, the invalid-word
// penalty, puzzle mode, power-ups, the level meter, level changes, death, the
// tutorial decision and the fixed capacities of the record.
#include "game/player.h"
#include "game/sprites_internal.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/particles.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/scoring.h"
#include "game/session.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/rng.h"
#include "support/dictionary_instance.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// every letter has a word, so every first-letter bucket exists
const char *const fixture_words = "ABA 50\nBEE 50\nCAT 50\nDOG 50\nEAR 50\nFIG 50\nGUM 50\nHAT 50\nICE 50\n"
                                  "JAM 50\nJAZZ 0\nJAZZY 0\nKIT 50\nLOG 50\nMAP 50\nNET 50\nOAK 50\nPIG 50\n"
                                  "QUIZZES 0\nRUE 50\nRUT 50\nSUN 50\nTEA 50\nURN 50\nVAN 50\nWEB 50\nXIS 50\n"
                                  "YAK 50\nZOO 50\n";

// Stands in for the game's random source through the hook installed in SetUp. Each call gives the
// same number, so refills and random effects come out alike on every run.
int fixed_rand(void *)
{
    return 7;
}

// Sample numbers in the order they were requested. It lives outside the fixture because
// record_sound is a plain function with no fixture to write to; start() empties it, so counts
// begin afresh after each restart of the board.
std::vector<int> played;

// Takes the place of sound playback: it keeps the sample number and drops the three float
// arguments, so tests can tell which sound was asked for and how often.
void record_sound(QB_INSTANCE *, int sample, float, float, float, void *)
{
    played.push_back(sample);
}

int count_sound(int sample)
{
    return static_cast<int>(std::count(played.begin(), played.end(), sample));
}

// Sample numbers as the player code passes them to the sound callback. They are written out here
// by hand, so a change to the game's numbering has to be repeated in this list.
enum
{
    JUMP = 0, LAND = 1, BAD_WORD = 2, WORD = 3, GOOD_WORD = 4, AMAZING_WORD = 6, SHATTER = 7, LIFE_UP = 11,
    GURU = 13, HOURGLASS = 14, SWOOSH = 15, BEST_WORD = 20, FREEZE = 21, THAW = 22
};

// Fixture that drives the player through simulated input. A test arranges the board or the record
// directly, then sends clicks through tick(), which runs the control, logic and rules steps;
// afterwards it reads the record, the tiles, the message queues and the recorded sounds.
class Player : public QbDictionaryInstance
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_instance("player_dictionary.txt", fixture_words));
        instance->profile = qb_create_profile();
        instance->profile->flags = QB_PROFILE_FLAG_NO_TUTORIALS;
        instance->game_particles = qb_create_particle_list(QB_MAX_PARTICLES);
        // The hook and the sound callback go in before start(), so that setting up the game
        // already runs with fixed numbers and recorded sounds.
        QB_RANDOM_HOOK hook = {fixed_rand, nullptr, nullptr, nullptr};
        _qb_set_random_hook(&hook);
        _qb_set_sprite_sound_proc(record_sound, nullptr);
        played.clear();
        r7f_srand(&game->rng_state, 0);
        r7f_srand(&instance->rng_state, 0);
        instance->state = QB_STATE_GAME;
        instance->input_type = QB_INPUT_MOUSE;
        // Comes last because it needs the profile, particles, state and input type set above.
        // Tests that want another mode simply call start() again.
        start(QB_MODE_CASUAL);
    }
    void TearDown() override
    {
        // The callback and the hook are set globally, not per instance, so they are removed here
        // to keep them from reaching into the next test.
        _qb_set_sprite_sound_proc(nullptr, nullptr);
        _qb_set_random_hook(nullptr);
        qb_destroy_level(instance->level);
        qb_destroy_level(instance->next_level);
        qb_destroy_level_list(instance->level_list);
        qb_destroy_particle_list(instance->game_particles);
        qb_destroy_profile(instance->profile);
        close_instance();
    }

    // The board: T everywhere, the centre empty, R above it, U to its lower right
    // and E below it; the player standing on the centre at the mode's reach.
    void start(int mode)
    {
        // The mode is set first and the board is overwritten after the setup call, so whatever
        // tiles the setup dealt are replaced by the known layout.
        game->mode = mode;
        qb_game_setup_type(instance);
        for(int i = 0; i < QB_BOARD_TILES; i++)
            game->tiles[i] = QB_BOARD_TILE{'T', 0, {}, 0, 0, 5};
        set_tile(3, 3, ' ');
        set_tile(3, 2, 'R');
        set_tile(4, 3, 'U');
        set_tile(3, 4, 'E');
        *player = QB_PLAYER{};
        player->column = player->row = 3;
        // -1 means that no tile is under the pointer or cursor.
        player->hover_column = player->hover_row = -1;
        player->motion = QB_PLAYER_MOTION_STAND;
        // A range of 7 reaches six tiles each way, which covers the whole 7 by 7 board from any
        // tile, so puzzle tests can hop anywhere.
        player->move_range = mode == QB_MODE_PUZZLE ? 7 : game->normal_move_range;
        player->life = 100.0f;
        player->shown_life = 100.0f;
        // -1 stands for no word yet; a dictionary index may be 0, so 0 could not serve.
        player->last_word = -1;
        // Sprite positions are relative to the board in 48-unit tiles: 3 x 48 = 144 for the
        // centre.
        player->sprite.x = player->sprite.y = 144.0f;
        game->player_count = 1;
        played.clear();
    }
    char tile(int column, int row)
    {
        // Tiles are stored row by row, seven to a row: column 3, row 2 is 2 x 7 + 3 = 17.
        return game->tiles[row * 7 + column].letter;
    }
    void set_tile(int column, int row, char letter)
    {
        game->tiles[row * 7 + column].letter = letter;
    }
    // One game step. The three calls keep this order because a click has to start its hop or
    // exchange before the later steps move the player and judge life and progress.
    void tick()
    {
        qb_game_player_control(instance);
        qb_game_player_logic(instance);
        qb_player_rules_logic(instance);
        // Input lasts a single tick: a press left in place would be taken again on the next one.
        // This also returns the pointer to 0,0, which lies off the board.
        instance->user_input = QB_USER_INPUT{};
        // Counted last, so code that reads the tick within a step sees the number from before the
        // increase.
        instance->tick++;
    }
    void ticks(int n)
    {
        for(int i = 0; i < n; i++)
            tick();
    }
    // a mouse click on a tile, acted on within the same tick
    void click(int column, int row)
    {
        // The board's corner is at 179,72 and a tile is 48 wide; the 24 aims at the middle. Tile
        // 3,2 gives 179 + 144 + 24 = 347 and 72 + 96 + 24 = 192.
        instance->user_input.pointer_x = 179.0f + 48.0f * column + 24.0f;
        instance->user_input.pointer_y = 72.0f + 48.0f * row + 24.0f;
        instance->user_input.select.pressed = true;
        tick();
    }
    // Returns on the tick of the landing, since the click itself is the first tick of the hop. It
    // needs a standing player and a reachable target; otherwise the click is queued or dropped and
    // the ticks pass without this hop.
    void hop(int column, int row)
    {
        click(column, row);
        ticks(QB_HOP_TICKS - 1);
    }
    // Clicking the tile the player stands on hands in the word. It works from any position because
    // it reads the current column and row.
    void exchange()
    {
        click(player->column, player->row);
    }
    // Leaves the player on 3,4, the E tile, with 3,3, 3,2 and 4,3 empty behind. Each step goes to
    // a neighbouring tile, diagonals included, so it stays within the normal reach.
    void build_rue()
    {
        hop(3, 2);
        hop(4, 3);
        hop(3, 4);
    }
    int index_of(const char *word)
    {
        return qb_word_in_dictionary(instance->dictionary, word);
    }
    // Puts letters into the record without hopping, so no tile is used up and word_valid is left
    // as it was. The word must fit the record's limit of 255 characters.
    void set_word(const char *word)
    {
        strcpy(player->word, word);
        player->word_length = static_cast<int>(strlen(word));
    }
    // three story levels of one story, each hop costing the given life
    void make_story(float life_decrease)
    {
        // The list is attached before start() runs, so that the setup for story mode finds it. It
        // then belongs to the instance and is destroyed in TearDown, which is why a test calls
        // this once.
        QB_LEVEL_LIST *list = qb_create_level_list(3);
        for(int i = 0; i < 3; i++)
        {
            list->entries[i].story_index = 0;
            list->entries[i].slot = i;
            list->entries[i].life_decrease = life_decrease;
            list->entries[i].base_range = 3;
        }
        list->count = 3;
        list->stories[0].first_level = 0;
        // last_level is an inclusive index: levels 0, 1 and 2 form the story.
        list->stories[0].last_level = 2;
        list->stories[0].base_range = 3;
        list->story_count = 1;
        instance->level_list = list;
        start(QB_MODE_STORY);
    }
    // Builds a level with a number and a name, the rest zeroed by calloc. Once stored in
    // instance->level or next_level it is destroyed in TearDown; a test that replaces one earlier
    // has to destroy it itself.
    QB_LEVEL *make_level(int index, const char *name)
    {
        QB_LEVEL *level = static_cast<QB_LEVEL *>(calloc(1, sizeof(QB_LEVEL)));
        level->level_index = index;
        level->name = strdup(name);
        level->shape_placed = true; // a level without shapes counts as having placed them
        return level;
    }
    int active_particles(int kind)
    {
        int n = 0;
        // Goes through the full capacity, not a count, because activity is marked slot by slot and
        // active particles need not be next to one another.
        for(int i = 0; i < instance->game_particles->capacity; i++)
        {
            const QB_PARTICLE *p = &instance->game_particles->particles[i];
            n += p->active && p->kind == kind;
        }
        return n;
    }
};

} // namespace

TEST_F(Player, HopTakesTwentyOneTicksAlongItsArcAndLandsOnTheTarget)
{
    click(3, 2);
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_HOP);
    // Column and row already name the target at take-off; the sprite alone is still on its way.
    EXPECT_EQ(player->column, 3);
    EXPECT_EQ(player->row, 2);
    EXPECT_EQ(count_sound(JUMP), 1);
    float peak = 0.0f;
    // The click was tick 1, so this covers ticks 2 to 20 and the tick after the loop is the 21st.
    for(int t = 2; t <= 20; t++)
    {
        tick();
        // Height is negative above the board, so the top of the arc is the smallest z.
        peak = std::min(peak, player->sprite.z);
        ASSERT_EQ(player->motion, QB_PLAYER_MOTION_HOP) << "tick " << t;
    }
    EXPECT_FLOAT_EQ(peak, -27.5f);
    tick();
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_STAND);
    EXPECT_EQ(count_sound(LAND), 1);
    // The letter is taken on landing, not at take-off, along with emptying the tile and counting
    // the move.
    EXPECT_STREQ(player->word, "R");
    EXPECT_EQ(tile(3, 2), ' ');
    EXPECT_EQ(instance->profile->moves, 1u);
    tick();
    EXPECT_FLOAT_EQ(player->sprite.x, 144.0f);
    EXPECT_FLOAT_EQ(player->sprite.y, 96.0f);
    EXPECT_FLOAT_EQ(player->sprite.z, 0.0f);
}

TEST_F(Player, ClickOutsideTheRangeOrOnABlockedTileDiscardsTheQueue)
{
    // From 3,3 with range 3 the reach is two tiles each way, so 0,0 is too far. The second entry
    // would be reachable, yet it goes too: later clicks were planned from a tile the player never
    // got to.
    player->click[0] = {0, 0};
    player->click[1] = {3, 2};
    player->click_count = 2;
    tick();
    EXPECT_EQ(player->click_count, 0);
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_STAND);
    EXPECT_EQ(tile(3, 2), 'R');

    // The tile is within reach, so the flag alone is what refuses the hop.
    game->tiles[2 * 7 + 3].flags = QB_BOARD_TILE_FLAG_BLOCKED;
    click(3, 2);
    EXPECT_EQ(player->click_count, 0);
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_STAND);
}

TEST_F(Player, ReachIsTheSquareOfSideTwiceTheRangeLessOne)
{
    // With range 3 the side is 2 x 3 - 1 = 5, which is columns and rows 1 to 5 around the centre.
    // Corner 1,1 counts as near as a straight step of two, while 0,3 fails although it is in the
    // same row.
    struct
    {
        int column, row;
        bool reachable;
    } cases[] = {{1, 1, true}, {5, 5, true}, {0, 3, false}, {3, 6, false}, {6, 6, false}};
    for(const auto &c : cases)
    {
        instance->user_input.pointer_x = 179.0f + 48.0f * c.column;
        instance->user_input.pointer_y = 72.0f + 48.0f * c.row;
        tick();
        EXPECT_EQ(player->hover_reachable, c.reachable) << c.column << "," << c.row;
    }
    // With range 0 even the own tile is out of reach, so a click on it is not kept and no exchange
    // can happen.
    player->move_range = 0;
    click(3, 3);
    EXPECT_FALSE(player->hover_reachable);
    EXPECT_EQ(player->click_count, 0);
}

TEST_F(Player, MouseHoverCoversTheBoardInWholeUnits)
{
    // The board runs from 179 up to but not including 179 + 7 x 48 = 515, and from 72 up to 408.
    // The value 178.9 matters: cutting (178.9 - 179) / 48 towards zero would give column 0 instead
    // of off the board.
    struct
    {
        float x, y;
        int column, row;
    } cases[] = {{178.9f, 100.0f, -1, -1}, {179.0f, 100.0f, 0, 0}, {514.9f, 407.9f, 6, 6},
                 {515.0f, 100.0f, -1, -1}, {200.0f, 71.9f, -1, -1}, {227.0f, 120.0f, 1, 1}};
    for(const auto &c : cases)
    {
        instance->user_input.pointer_x = c.x;
        instance->user_input.pointer_y = c.y;
        tick();
        EXPECT_EQ(player->hover_column, c.column) << c.x;
        EXPECT_EQ(player->hover_row, c.row) << c.y;
    }
    // A press beside the board must not enter the queue, or it would later be looked up as tile
    // -1.
    instance->user_input.pointer_x = 100.0f;
    instance->user_input.select.pressed = true;
    tick();
    EXPECT_EQ(player->click_count, 0);
}

TEST_F(Player, KeyboardCursorStartsOnTheOwnTileAndStopsAtTheEdges)
{
    instance->input_type = QB_INPUT_KEYBOARD;
    // The cursor starts at -1, so it is first placed on the player's tile; down and up then cancel
    // out, which leaves 3,3 visible to the test.
    instance->user_input.up.pressed = true;
    instance->user_input.down.pressed = true;
    tick();
    EXPECT_EQ(player->hover_column, 3);
    EXPECT_EQ(player->hover_row, 3);
    player->hover_row = 6;
    player->hover_column = 0;
    instance->user_input.up.pressed = true;
    instance->user_input.down.pressed = true;
    instance->user_input.left.pressed = true;
    tick();
    // Down is applied before up and stops at the edge: 6 stays 6, then up gives 5. The other order
    // would go to 5 and back to 6.
    EXPECT_EQ(player->hover_row, 5);
    EXPECT_EQ(player->hover_column, 0);
    player->hover_row = 3;
    player->hover_column = 3;
    // Movement comes before selection within a tick, so the press acts on row 2, where the cursor
    // has just arrived, and not on the player's own tile.
    instance->user_input.up.pressed = true;
    instance->user_input.select.pressed = true;
    tick();
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_HOP);
    EXPECT_EQ(player->row, 2);
}

TEST_F(Player, RueFromTheCentreScoresRefillsAndFillsTheLists)
{
    build_rue();
    EXPECT_STREQ(player->word, "RUE");
    EXPECT_TRUE(player->word_valid);
    // Tiles left behind stay empty while the word is being built; the exchange refills them.
    EXPECT_EQ(tile(3, 3), ' ');
    exchange();
    int rue = index_of("RUE");
    // (R 1 + U 2 + E 1) x (3 - 2) x 10, common word
    EXPECT_EQ(player->score, 40);
    EXPECT_EQ(player->progress, 15u);
    EXPECT_EQ(player->valid_words, 1);
    EXPECT_EQ(player->words_this_level, 1);
    EXPECT_EQ(player->last_word, rue);
    EXPECT_STREQ(player->word, "");
    EXPECT_EQ(player->word_length, 0);
    EXPECT_FALSE(player->word_valid);
    ASSERT_EQ(player->word_count, 1);
    EXPECT_EQ(player->words[0], rue);
    ASSERT_EQ(player->best_count, 1);
    EXPECT_EQ(player->best_words[0], rue);
    EXPECT_EQ(count_sound(WORD), 1);
    // The first entry of an empty best list takes first place without the fanfare.
    EXPECT_EQ(count_sound(BEST_WORD), 0);
    ASSERT_EQ(instance->popup_queue.count, 1);
    EXPECT_STREQ(instance->popup_queue.message[0].text, "40");
    EXPECT_EQ(instance->popup_queue.message[0].kind, QB_MESSAGE_POPUP);
    ASSERT_EQ(instance->profile->history_count, 1u);
    EXPECT_EQ(instance->profile->history[0], static_cast<uint32_t>(rue));
    EXPECT_NE(tile(3, 2), ' ');
    EXPECT_NE(tile(4, 3), ' ');
    // The starting tile, empty since the beginning, is refilled too, and here with a plain letter
    // rather than a special tile.
    EXPECT_GE(tile(3, 3), 'A');
    EXPECT_LE(tile(3, 3), 'Z');
    EXPECT_EQ(tile(3, 4), ' ') << "the own tile is never refilled";
    EXPECT_GT(active_particles(QB_PARTICLE_FLASH), 0);
    EXPECT_EQ(player->words_timer, QB_LIST_ANIMATION_TICKS - 1) << "set, then counted down in the same tick";
}

// The censor list only hides words from the title screen: a censored word is spelt,
// exchanged and scored like any other.
TEST_F(Player, ACensoredWordIsValidAndScoresLikeAnyOther)
{
    instance->dictionary->entry[index_of("RUE")].censored = 1;
    build_rue();
    EXPECT_TRUE(player->word_valid);
    exchange();
    EXPECT_EQ(player->score, 40);
    EXPECT_EQ(player->valid_words, 1);
    EXPECT_EQ(player->last_word, index_of("RUE"));
}

TEST_F(Player, PointsSetTheAnnouncementAndTheFactor)
{
    struct
    {
        const char *word;
        int points, sound;
        const char *banner;
        int state;
    } cases[] = {
        {"RUE", 40, WORD, nullptr, QB_SPRITE_STATE_NORMAL},
        {"JAZZ", 1300, GOOD_WORD, nullptr, QB_SPRITE_STATE_NORMAL},
        {"JAZZY", 2400, GOOD_WORD, "Great Word!", QB_SPRITE_STATE_NORMAL},
        {"QUIZZES", 4500, AMAZING_WORD, "Amazing Word!", QB_SPRITE_STATE_HAPPY},
    };
    for(const auto &c : cases)
    {
        // A fresh start for each row clears score, word and recorded sounds; the popup queue is
        // emptied by hand so that the counts below concern one word.
        start(QB_MODE_GURU);
        instance->popup_queue.count = 0;
        // Half life leaves room to see the gain, which is factor times letters up to 100: JAZZ
        // with factor 2 and 4 letters gives 50 + 8 = 58.
        player->life = 50.0f;
        set_word(c.word);
        exchange();
        SCOPED_TRACE(c.word);
        EXPECT_EQ(player->score, c.points);
        EXPECT_EQ(count_sound(c.sound), 1);
        EXPECT_EQ(player->sprite.state, c.state);
        // The factor comes from the game's own function, so this checks how it is applied to life,
        // not the thresholds behind it.
        int factor = qb_game_word_factor(c.points);
        EXPECT_FLOAT_EQ(player->life, std::min(100.0f, 50.0f + factor * static_cast<float>(strlen(c.word))));
        int n = instance->popup_queue.count;
        // A banner is queued ahead of the points, so the points are the last message in either
        // case.
        ASSERT_EQ(n, c.banner ? 2 : 1);
        if(c.banner)
        {
            EXPECT_STREQ(instance->popup_queue.message[0].text, c.banner);
            EXPECT_EQ(instance->popup_queue.message[0].kind, QB_MESSAGE_POPUP_HIGH);
        }
        // Reading the text as a number also requires plain digits: "1,300" would be read as 1.
        EXPECT_EQ(std::atoi(instance->popup_queue.message[n - 1].text), c.points);
    }
}

TEST_F(Player, SteppingBackReturnsTheLastLetter)
{
    hop(3, 2);
    EXPECT_STREQ(player->word, "R");
    // The centre is empty, and landing on an empty tile is what makes a hop a step back: the last
    // letter returns to the tile just left.
    hop(3, 3);
    EXPECT_STREQ(player->word, "");
    EXPECT_EQ(tile(3, 2), 'R');
    EXPECT_EQ(game->tiles[2 * 7 + 3].state, QB_BOARD_TILE_STATE_REACHABLE);
    EXPECT_EQ(instance->profile->undos, 1u);
    // with an empty word the tile left stays empty, and the undo still counts
    set_tile(2, 2, ' ');
    hop(2, 2);
    EXPECT_EQ(tile(3, 3), ' ');
    EXPECT_EQ(game->tiles[3 * 7 + 3].state, QB_BOARD_TILE_STATE_DIMMED);
    EXPECT_EQ(instance->profile->undos, 2u);
    EXPECT_STREQ(player->word, "");
}

TEST_F(Player, SteppingBackOverQuReturnsTheQTile)
{
    // One Q tile supplied two characters, so both go when the word ends in QU and the tile becomes
    // Q again. In QUU the final U follows a U, so it came from a tile of its own and goes back
    // alone.
    struct
    {
        const char *word, *left;
        char tile;
    } cases[] = {{"QU", "", 'Q'}, {"AQU", "A", 'Q'}, {"QUU", "QU", 'U'}};
    for(const auto &c : cases)
    {
        start(QB_MODE_CASUAL);
        set_word(c.word);
        // The player is moved next to the empty centre, so the hop there is a step back and the
        // letter must appear on 2,3.
        player->column = 2;
        hop(3, 3);
        SCOPED_TRACE(c.word);
        EXPECT_STREQ(player->word, c.left);
        EXPECT_EQ(player->word_length, static_cast<int>(strlen(c.left)));
        EXPECT_EQ(tile(2, 3), c.tile);
    }
}

TEST_F(Player, LandingOnQAppendsQu)
{
    set_tile(3, 2, 'Q');
    hop(3, 2);
    EXPECT_STREQ(player->word, "QU");
    EXPECT_EQ(player->word_length, 2);
}

TEST_F(Player, InvalidWordIsPunishedInStoryModeOnly)
{
    // Casual mode keeps the word and the empty tiles, so the player can go on spelling after the
    // refusal.
    start(QB_MODE_CASUAL);
    hop(3, 2);
    hop(4, 3);
    exchange();
    EXPECT_STREQ(player->word, "RU");
    EXPECT_FLOAT_EQ(player->life, 100.0f);
    EXPECT_EQ(count_sound(BAD_WORD), 0);
    EXPECT_EQ(tile(3, 2), ' ');

    // Hops cost nothing here, so the loss seen below is the penalty alone.
    make_story(0.0f);
    player->powers = QB_POWER_HOURGLASS | QB_POWER_LIGHT_BULB;
    hop(3, 2);
    hop(4, 3);
    exchange();
    EXPECT_STREQ(player->word, "");
    EXPECT_EQ(player->word_length, 0);
    // One point of life per letter: 100 - 2 for RU. Both held powers are lost as well.
    EXPECT_FLOAT_EQ(player->life, 98.0f);
    EXPECT_EQ(player->powers, 0u);
    EXPECT_EQ(count_sound(BAD_WORD), 1);
    EXPECT_EQ(player->sprite.state, QB_SPRITE_STATE_SAD);
    EXPECT_EQ(player->sprite.counter, 30);
    EXPECT_EQ(instance->profile->invalid_words, 1u);
    EXPECT_NE(tile(3, 2), ' ') << "the lost letters' tiles are refilled";
    EXPECT_NE(tile(3, 3), ' ');
    EXPECT_EQ(player->score, 0);
}

TEST_F(Player, ThreeLettersMissingFromTheDictionaryArePunished)
{
    make_story(0.0f);
    set_word("TTT");
    exchange();
    EXPECT_EQ(player->last_word, -1);
    // Three letters cost 100 - 3 = 97.
    EXPECT_FLOAT_EQ(player->life, 97.0f);
    EXPECT_EQ(player->valid_words, 0);
}

TEST_F(Player, PuzzleModeNeverRefillsAndEndsOnTheHomeTile)
{
    start(QB_MODE_PUZZLE);
    build_rue();
    exchange();
    EXPECT_EQ(player->score, 40);
    // Puzzle mode scores the word but has no level meter to fill.
    EXPECT_EQ(player->progress, 0u);
    EXPECT_EQ(tile(3, 2), ' ');
    EXPECT_EQ(tile(4, 3), ' ');
    // The player exchanged on 3,4, so the centre was free to become the home tile at once. Landing
    // on it below ends the game instead of counting as a step back, as an empty tile would.
    EXPECT_EQ(tile(3, 3), '@');
    hop(3, 3);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
    EXPECT_EQ(instance->tally_delay, 60);
}

TEST_F(Player, PuzzleHomeAppearsWhenLeavingTheCentreAfterTheFirstWord)
{
    start(QB_MODE_PUZZLE);
    // The word is set directly so that it can be handed in while still standing on the centre.
    set_word("RUE");
    exchange();
    EXPECT_EQ(tile(3, 3), ' ') << "not while the player stands on it";
    hop(3, 2);
    EXPECT_EQ(tile(3, 3), '@');
    EXPECT_STREQ(player->word, "R");

    // in the tutorial not before step 18
    start(QB_MODE_PUZZLE);
    // The state is set after start(), and step 17 is the last one that still holds the home tile
    // back.
    instance->state = QB_STATE_GAME_TUTORIAL;
    instance->tutorial_step = 17;
    set_word("RUE");
    exchange();
    hop(3, 2);
    EXPECT_EQ(tile(3, 3), ' ');
    // Without the home tile the centre is merely empty, so this is a step back and the tutorial
    // goes on.
    hop(3, 3);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
}

TEST_F(Player, HealthBoxRefillsLife)
{
    make_story(0.0f);
    player->life = 12.5f;
    // Set beforehand to show that the box also withdraws the mark that would otherwise end the
    // game on landing.
    player->life_empty = true;
    set_tile(3, 2, '!');
    hop(3, 2);
    EXPECT_FLOAT_EQ(player->life, 100.0f);
    EXPECT_FALSE(player->life_empty);
    EXPECT_EQ(count_sound(LIFE_UP), 1);
    EXPECT_STREQ(player->word, "");
    EXPECT_EQ(tile(3, 2), ' ');
}

TEST_F(Player, LightBulbWidensTheReachUntilTheNextExchange)
{
    make_story(0.0f);
    set_tile(3, 2, '?');
    hop(3, 2);
    EXPECT_TRUE(player->powers & QB_POWER_LIGHT_BULB);
    EXPECT_EQ(count_sound(GURU), 1);
    EXPECT_TRUE(game->apparition.active);
    EXPECT_EQ(game->apparition.state, QB_GURU_APPARITION_APPEARING);
    EXPECT_FLOAT_EQ(game->apparition.size, 64.0f);
    // The range grows one step for every four counts: from 3 it reaches 4, 5 and 6 at counts 4, 8
    // and 12, and 7 at count 16. Starting from 0 makes the 15 and 16 below exact.
    player->range_tick = 0;
    ticks(15);
    EXPECT_EQ(player->move_range, 6);
    tick();
    EXPECT_EQ(player->move_range, 7);
    ticks(20);
    EXPECT_EQ(player->move_range, 7) << "kept while held";
    exchange();
    EXPECT_FALSE(player->powers & QB_POWER_LIGHT_BULB);
    EXPECT_EQ(game->apparition.state, QB_GURU_APPARITION_LEAVING);
    EXPECT_EQ(player->range_tick, 1) << "reset, then counted in the same tick";
    // The exchange left the count at 1, so fifteen more make 16, time for four steps back from 7
    // to 3.
    ticks(15);
    EXPECT_EQ(player->move_range, 3);
}

TEST_F(Player, HourglassFreezesLifeUntilTheNextValidWord)
{
    make_story(5.0f);
    set_tile(3, 2, '_');
    hop(3, 2);
    EXPECT_FLOAT_EQ(player->life, 95.0f) << "the hop onto it still costs";
    EXPECT_TRUE(player->powers & QB_POWER_HOURGLASS);
    EXPECT_EQ(count_sound(HOURGLASS), 1);
    // The freeze fades in over several ticks; the sound and the 32 falling particles belong to its
    // start and must not repeat on each tick.
    ticks(15);
    EXPECT_FLOAT_EQ(player->freeze, 1.0f);
    EXPECT_EQ(count_sound(FREEZE), 1);
    EXPECT_EQ(active_particles(QB_PARTICLE_FALL), 32);
    hop(4, 3);
    hop(3, 4);
    EXPECT_FLOAT_EQ(player->life, 95.0f) << "hops are free while frozen";
    // Replaces the letters picked up on the two hops with a word that the dictionary holds.
    set_word("RUE");
    exchange();
    EXPECT_FALSE(player->powers & QB_POWER_HOURGLASS);
    tick();
    EXPECT_EQ(count_sound(THAW), 1);
    EXPECT_EQ(active_particles(QB_PARTICLE_DRIFT), 32);
    ticks(15);
    EXPECT_FLOAT_EQ(player->freeze, 0.0f);
    // Checked again after the fade-out, so the sound comes once per thaw.
    EXPECT_EQ(count_sound(THAW), 1);
}

TEST_F(Player, LifeLossNeverTakesTheLastPointAndThenMarksDeath)
{
    // A loss that would leave less than 1 stops at 1, a loss from 1 goes to 0, and only a loss at
    // 0 sets the mark. So 0.5 - 0.2 ends at 1, higher than it began, and a negative amount heals
    // up to 100.
    struct
    {
        float life, amount, after;
        bool empty;
    } cases[] = {{3.6f, 3.6f, 1.0f, false}, {1.0f, 3.6f, 0.0f, false}, {0.0f, 3.6f, 0.0f, true},
                 {50.0f, 0.5f, 49.5f, false}, {0.5f, 0.2f, 1.0f, false}, {99.0f, -5.0f, 100.0f, false}};
    for(const auto &c : cases)
    {
        player->life = c.life;
        player->life_empty = false;
        qb_game_player_subtract_life(c.amount, instance);
        EXPECT_FLOAT_EQ(player->life, c.after) << c.life << " - " << c.amount;
        EXPECT_EQ(player->life_empty, c.empty);
    }
}

TEST_F(Player, StoryDeathComesWhenTheHopAfterAnEmptyMeterLands)
{
    make_story(3.6f);
    player->life = 3.6f;
    hop(3, 2);
    EXPECT_FLOAT_EQ(player->life, 1.0f);
    hop(3, 1);
    EXPECT_FLOAT_EQ(player->life, 0.0f);
    EXPECT_FALSE(player->life_empty);
    // The cost is charged at take-off, so the mark is set on this first tick while the fall out of
    // the game waits for the landing on tick 21.
    click(3, 0);
    EXPECT_TRUE(player->life_empty);
    ticks(19);
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_HOP) << "a hop in progress finishes first";
    tick();
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_FLY_AWAY);
}

TEST_F(Player, AWordAtZeroLifeStillHeals)
{
    make_story(0.0f);
    player->life = 0.0f;
    player->life_empty = true;
    // The exchange has to count before death is judged in the same tick; otherwise a standing
    // player with the mark set would already fly away. The gain is factor 1 times 3 letters.
    set_word("RUE");
    exchange();
    EXPECT_FLOAT_EQ(player->life, 3.0f);
    EXPECT_FALSE(player->life_empty);
    tick();
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_STAND);
}

TEST_F(Player, CasualGameEndsWhenTheMeterShowsTheTenthWord)
{
    // Nine words at 15 points each; the tenth brings 150, which fills the casual meter.
    player->progress = 135;
    player->shown_progress = 135;
    set_word("RUE");
    exchange();
    EXPECT_EQ(player->progress, 150u);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    // The shown value climbs by one each tick. The exchange tick brings 136, thirteen more bring
    // 149, and the next reaches 150 and ends the game.
    ticks(13);
    EXPECT_EQ(instance->state, QB_STATE_GAME);
    tick();
    EXPECT_EQ(player->shown_progress, 150);
    EXPECT_EQ(count_sound(SHATTER), 1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
}

TEST_F(Player, StoryLevelUpWaitsForTheMeterThenForTheNextLevel)
{
    make_story(0.0f);
    player->progress = 140;
    player->shown_progress = 140;
    player->life = 50.0f;
    set_word("JAZZ"); // 1300 points: factor 2, 4 letters
    exchange();
    // In story mode a word adds factor times letters: 140 + 2 x 4 = 148, then 148 + 1 x 3 = 151.
    EXPECT_EQ(player->progress, 148u);
    set_word("JAM");  // 40 points: factor 1
    exchange();
    EXPECT_EQ(player->progress, 151u);
    EXPECT_EQ(count_sound(LIFE_UP), 1);
    // The last 25 is the gift for filling the level. It comes with the word that passes 150,
    // before the meter has shown it.
    EXPECT_FLOAT_EQ(player->life, std::min(100.0f, 50.0f + 8.0f + 3.0f + 25.0f));
    EXPECT_EQ(instance->profile->story_progress[0], 151u);
    ticks(10);
    // The change is noted as pending and retried on later ticks, because the next level may still
    // be on its way.
    EXPECT_EQ(game->pending_level_changes, 1);
    EXPECT_EQ(player->level, 0) << "no next level loaded yet";

    instance->level = make_level(0, "ONE");
    // Its index is 0, while the player at level 0 needs level 1, so it is left alone.
    instance->next_level = make_level(0, "STALE");
    tick();
    EXPECT_EQ(player->level, 0) << "a stale level is not taken";
    qb_destroy_level(instance->next_level);
    instance->next_level = make_level(1, "TWO");
    game->transition_running = true;
    tick();
    EXPECT_EQ(player->level, 0) << "the running change finishes first";
    game->transition_running = false;
    // Set to a value other than 0 so that the reset by the level change can be seen.
    player->words_this_level = 5;
    tick();
    EXPECT_EQ(player->level, 1);
    EXPECT_STREQ(instance->level->name, "TWO");
    // The two pointers change places: the old level stays alive in next_level and is not destroyed
    // by the change.
    EXPECT_STREQ(instance->next_level->name, "ONE");
    EXPECT_EQ(game->pending_level_changes, 0);
    EXPECT_EQ(game->transition_timer, 240);
    EXPECT_TRUE(game->transition_running);
    EXPECT_EQ(player->words_this_level, 0);
    ASSERT_EQ(game->messages.count, 1);
    EXPECT_STREQ(game->messages.message[0].text, "TWO");
    EXPECT_EQ(game->messages.message[0].kind, QB_MESSAGE_BANNER);
}

TEST_F(Player, PassingTheLastStoryLevelCompletesTheStory)
{
    make_story(0.0f);
    player->level = 2;
    // Each level takes 150 points, so the third ends at 450. RUE adds 3, and the shown value gets
    // from 449 to 450 on the exchange tick.
    player->progress = 449;
    player->shown_progress = 449;
    set_word("RUE");
    exchange();
    tick();
    EXPECT_TRUE(game->story_completed);
    EXPECT_EQ(game->pending_level_changes, 0);
    // The player leaves with the same motion as on death; story_completed is what tells the two
    // apart.
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_FLY_AWAY);
}

TEST_F(Player, BestWordsStayRankedAndTheFirstEntersSilently)
{
    int rue = index_of("RUE"), rut = index_of("RUT"), jazz = index_of("JAZZ"), quiz = index_of("QUIZZES");
    // Calls the list code directly with the word's real points, so no ticks run and the timer
    // keeps the value it was given.
    auto add = [&](int index) {
        qb_game_player_add_word_to_list(index, qb_game_figure_total_points(instance->dictionary, index), instance);
    };
    add(rue);
    EXPECT_EQ(count_sound(BEST_WORD), 0);
    EXPECT_EQ(player->best_timer, QB_LIST_ANIMATION_TICKS);
    add(rut);
    EXPECT_EQ(count_sound(BEST_WORD), 0) << "a tie goes after";
    EXPECT_EQ(player->best_words[0], rue);
    EXPECT_EQ(player->best_words[1], rut);
    add(jazz);
    EXPECT_EQ(count_sound(BEST_WORD), 1);
    EXPECT_EQ(player->best_insert_position, 0);
    EXPECT_EQ(player->best_insert_word, jazz);
    // Repeats are kept as separate entries; these two go behind RUT, giving JAZZ, RUE, RUT, RUE,
    // RUE.
    add(rue);
    add(rue);
    // Cleared so that a restart of the animation by the next addition would show.
    player->best_timer = 0;
    add(rue);
    EXPECT_EQ(player->best_count, 6);
    EXPECT_EQ(player->best_insert_position, 5);
    EXPECT_EQ(player->best_timer, 0) << "the sixth place is not animated";
    add(rut);
    EXPECT_EQ(player->best_count, 6) << "no better than a full list: not added";
    EXPECT_EQ(player->best_insert_position, 5);
    add(quiz);
    // The fanfare is for a new first place over an earlier word, here JAZZ and then QUIZZES.
    EXPECT_EQ(count_sound(BEST_WORD), 2);
    int expected[] = {quiz, jazz, rue, rut, rue, rue};
    for(int i = 0; i < 6; i++)
        EXPECT_EQ(player->best_words[i], expected[i]) << i;
    // The list of words takes all eight additions, including the RUT that the best list refused.
    EXPECT_EQ(player->word_count, 8);
}

TEST_F(Player, CapacitiesAreNeverPassed)
{
    // the word holds 255 characters; a QU that does not fit is not taken
    std::string long_word(254, 'A');
    set_word(long_word.c_str());
    set_tile(3, 2, 'Q');
    hop(3, 2);
    // 254 + 2 would pass 255, so the pair is refused as a whole; a lone Q would break stepping
    // back, which expects QU.
    EXPECT_EQ(player->word_length, 254);
    set_tile(3, 1, 'B');
    hop(3, 1);
    EXPECT_EQ(player->word_length, 255);
    set_tile(3, 0, 'C');
    hop(3, 0);
    EXPECT_EQ(player->word_length, 255);
    // The length found in the text itself shows that the closing zero is still in its place.
    EXPECT_EQ(strlen(player->word), 255u);

    // the words list holds 1024 entries; scoring goes on beyond them
    start(QB_MODE_GURU);
    player->word_count = QB_MAX_PLAYER_WORDS;
    player->words_timer = 0;
    set_word("RUE");
    exchange();
    EXPECT_EQ(player->word_count, QB_MAX_PLAYER_WORDS);
    EXPECT_EQ(player->words_timer, QB_LIST_ANIMATION_TICKS - 1);
    EXPECT_EQ(player->score, 40);

    // the click queue holds 64
    start(QB_MODE_CASUAL);
    player->motion = QB_PLAYER_MOTION_HOP;
    // The strong upward speed keeps the player in the air during all the clicks, so none is taken
    // from the queue while it fills.
    player->sprite.vz = -100.0f;
    for(int i = 0; i < QB_MAX_CLICKS + 5; i++)
        click(3, 2);
    EXPECT_EQ(player->click_count, QB_MAX_CLICKS);

    // the profile's history grows beyond its reserve
    start(QB_MODE_CASUAL);
    ASSERT_TRUE(qb_expand_profile(instance->profile, 1));
    // Marks the reserve as used up, so the next word has to enlarge the history before it is
    // stored.
    instance->profile->history_count = instance->profile->history_capacity;
    uint32_t before = instance->profile->history_count;
    set_word("RUE");
    exchange();
    EXPECT_EQ(instance->profile->history_count, before + 1);
}

TEST_F(Player, DropInLandsOnTick31AndDecidesTheTutorial)
{
    // The tutorial starts at step 0 for a new profile, at step 14 when the basic part is done, and
    // not at all when both parts are done or tutorials are off. Forcing it overrides the flags.
    // The life meter stays hidden only when starting at step 0.
    struct
    {
        uint32_t flags;
        bool forced;
        int state, step;
        bool life_meter;
    } cases[] = {
        {QB_PROFILE_FLAG_NO_TUTORIALS, false, QB_STATE_GAME, -1, true},
        {0, false, QB_STATE_GAME_TUTORIAL, 0, false},
        {QB_PROFILE_FLAG_TUTORIAL_BASIC, false, QB_STATE_GAME_TUTORIAL, 14, true},
        {QB_PROFILE_FLAG_TUTORIAL_BASIC | QB_PROFILE_FLAG_TUTORIAL_GURU, false, QB_STATE_GAME, -1, true},
        {QB_PROFILE_FLAG_NO_TUTORIALS, true, QB_STATE_GAME_TUTORIAL, 0, false},
    };
    for(const auto &c : cases)
    {
        start(QB_MODE_GURU);
        instance->state = QB_STATE_GAME;
        instance->tutorial_step = -1;
        instance->tutorial_forced = c.forced;
        instance->profile->flags = c.flags;
        player->motion = QB_PLAYER_MOTION_DROP_IN;
        // At 14 a tick the height is -427 + 30 x 14 = -7 after 30 ticks, still above the board,
        // and passes 0 on the 31st.
        player->sprite.z = -427.0f;
        player->sprite.vz = 14.0f;
        // Ten ticks without the sound and one with it fix its start at tick 11.
        ticks(10);
        EXPECT_EQ(count_sound(SWOOSH), 0);
        tick();
        EXPECT_EQ(count_sound(SWOOSH), 1);
        ticks(19);
        EXPECT_EQ(player->motion, QB_PLAYER_MOTION_DROP_IN);
        tick();
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(player->motion, QB_PLAYER_MOTION_STAND);
        EXPECT_EQ(count_sound(LAND), 1);
        EXPECT_EQ(instance->state, c.state);
        EXPECT_EQ(instance->tutorial_step, c.step);
        EXPECT_EQ(game->life_meter_on, c.life_meter);
    }
}

TEST_F(Player, TurnsModeGivesPlayerZeroTheProgressOfEachRound)
{
    start(QB_MODE_TURNS);
    player->move_range = 3;
    set_word("RUE");
    exchange();
    // With one player in the game the turn comes straight back to player 0, and the new turn is
    // still announced with a name.
    EXPECT_EQ(game->current_player, 0);
    EXPECT_EQ(player->progress, 15u);
    ASSERT_EQ(game->messages.count, 1);
    EXPECT_STREQ(game->messages.message[0].text, "GUEST");
}

TEST_F(Player, MoveIndexes)
{
    // The index is row x 7 + column: 3 x 7 + 3 = 24 and 2 x 7 + 6 = 20. The two functions after it
    // undo this by remainder and division.
    EXPECT_EQ(qb_game_player_pos_to_move(3, 3), 24);
    EXPECT_EQ(qb_game_player_move_to_x(24), 3);
    EXPECT_EQ(qb_game_player_move_to_y(24), 3);
    EXPECT_EQ(qb_game_player_pos_to_move(6, 2), 20);
}

TEST_F(Player, LowLifeBeepsOncePerSecondWithoutTheHourglass)
{
    make_story(0.0f);
    // The first row meets every condition and each later one breaks a single one: life above 10, a
    // tick off the beat, the hourglass held, or the tutorial state.
    struct
    {
        float life;
        uint32_t powers;
        int tick, state, beeps;
    } cases[] = {{10.0f, 0, 120, QB_STATE_GAME, 1},
                 {10.5f, 0, 120, QB_STATE_GAME, 0},
                 {10.0f, 0, 121, QB_STATE_GAME, 0},
                 {10.0f, QB_POWER_HOURGLASS, 120, QB_STATE_GAME, 0},
                 {10.0f, 0, 120, QB_STATE_GAME_TUTORIAL, 0}};
    for(const auto &c : cases)
    {
        played.clear();
        player->life = c.life;
        player->powers = c.powers;
        instance->tick = c.tick;
        instance->state = c.state;
        // Called alone instead of through tick(), so the tick number stays as set and the other
        // steps add no sounds.
        qb_game_player_logic(instance);
        EXPECT_EQ(count_sound(12), c.beeps) << c.life << " " << c.tick;
    }
}
