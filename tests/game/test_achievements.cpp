// Achievements: every condition at its boundary, reached through the play that
// tests it (a word exchanged by a click on the own tile, the level meter filling,
// death, landing on the home tile), as one table; earned once and kept; kept across
// a save and load of the user data file.
#include "game/achievements.h"
#include "game/instance.h"
#include "game/level.h"
#include "game/level_list.h"
#include "game/particles.h"
#include "game/player.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/sprites_internal.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/achievements.h"
#include "r7f/rng.h"
#include "support/dictionary_instance.h"
#include "support/test_env.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{

// a word for every first letter, and words by length: B x 9 and x 10, A x 11 and
// x 12, QU and A up to 19 and 20 letters
const char *const achievement_words =
    "AAAAAAAAAAA 50\nAAAAAAAAAAAA 50\nBBBBBBBBB 50\nBBBBBBBBBB 50\nCAT 50\nDAMN 50\nDOG 50\nEAR 50\nFIG 50\n"
    "GUM 50\nHAT 50\nHELL 50\nICE 50\nJAM 50\nKIT 50\nLOG 50\nMAP 50\nNET 50\nOAK 50\nPIG 50\n"
    "QUAAAAAAAAAAAAAAAAA 50\nQUAAAAAAAAAAAAAAAAAA 50\nRRR 0\nRUE 50\nSUN 50\nTEA 50\nURN 50\nVAN 50\nWEB 50\n"
    "XIS 50\nYAK 50\nZOO 50\n";

// Plays short scripted games on a small dictionary and looks at which achievements they earn. The
// fixture builds the instance, levels and profile once per test; start then lays out a fresh game,
// exchange, click and fill_level_meter drive it, and they all end in tick, which runs the player's
// control, movement and rules. The random hook and the seeds are fixed, so the games repeat
// exactly. Achievements live in the instance and not in the game, so start leaves them as they
// are, and a test that plays several games must reset them itself.
int fixed_rand(void *)
{
    return 7;
}

// Takes the place of the sprite sound procedure, so that moves and words need no sound set up.
void no_sound(QB_INSTANCE *, int, float, float, float, void *)
{
}

class Achievements : public QbDictionaryInstance
{
public: // the table's rows play through the fixture
    using QbDictionaryInstance::instance;
    using QbDictionaryInstance::game;
    using QbDictionaryInstance::player;

    // Adds to the dictionary instance what the rules reach through it: achievements, profile,
    // particles and levels. TearDown frees these, so anything new allocated here needs its
    // counterpart there.
    void SetUp() override
    {
        // The words go in as a dictionary file. ASSERT_NO_FATAL_FAILURE leaves SetUp when opening
        // fails, because the lines below use the instance.
        ASSERT_NO_FATAL_FAILURE(open_instance("achievement_dictionary.txt", achievement_words));
        ASSERT_TRUE(qb_set_up_achievements(instance));
        instance->profile = qb_create_profile();
        // A plain assignment, so the other profile flags are clear and no tutorial counts as seen.
        // The rows about tutorials replace this value.
        instance->profile->flags = QB_PROFILE_FLAG_NO_TUTORIALS;
        instance->game_particles = qb_create_particle_list(QB_MAX_PARTICLES);
        QB_RANDOM_HOOK hook = {fixed_rand, nullptr, nullptr, nullptr};
        _qb_set_random_hook(&hook);
        _qb_set_sprite_sound_proc(no_sound, nullptr);
        // The game and the instance have separate generators, and both must be seeded for a
        // repeatable run.
        r7f_srand(&game->rng_state, 0);
        r7f_srand(&instance->rng_state, 0);
        instance->input_type = QB_INPUT_MOUSE;
        make_levels();
    }

    // Removes the hooks first, as they are not part of the instance and would carry over into
    // other tests. close_instance comes last because the lines before it read their pointers
    // through the instance.
    void TearDown() override
    {
        _qb_set_sprite_sound_proc(nullptr, nullptr);
        _qb_set_random_hook(nullptr);
        qb_destroy_level_list(instance->level_list);
        qb_destroy_particle_list(instance->game_particles);
        qb_destroy_profile(instance->profile);
        r7f_destroy_achievements_list(instance->achievements);
        close_instance();
    }

    // three levels of one story, the first named "Zoo"
    void make_levels()
    {
        QB_LEVEL_LIST *list = qb_create_level_list(3);
        for(int i = 0; i < 3; i++)
        {
            list->entries[i].story_index = 0;
            list->entries[i].slot = i;
            list->entries[i].base_range = 3;
        }
        // Only this entry gets a name; the rows about a level's own name rely on it being at index
        // 0.
        list->entries[0].level_name = strdup("Zoo");
        list->count = 3;
        // The story spans levels 0 to 2, so filling the meter on level 2 completes the story and
        // on level 1 does not.
        list->stories[0].first_level = 0;
        list->stories[0].last_level = 2;
        list->stories[0].base_range = 3;
        list->story_count = 1;
        instance->level_list = list;
    }

    // a game of the mode in play: a board of T, the player standing on the centre
    void start(int mode)
    {
        // The order matters: the mode must be set before qb_game_setup_type reads the game, and
        // board and player are written after it so that the values below are the ones in force.
        instance->state = QB_STATE_GAME;
        game->mode = mode;
        qb_game_setup_type(instance);
        for(int i = 0; i < QB_BOARD_TILES; i++)
            game->tiles[i] = QB_BOARD_TILE{'T', 0, {}, 0, 0, 5};
        // The tile under the player is empty, while the other tiles hold a T.
        game->tiles[QB_BOARD_CENTER].letter = QB_TILE_EMPTY;
        *player = QB_PLAYER{};
        // Column and row 3 are the centre tile, and the sprite position below agrees with it: 3 *
        // 48 = 144.
        player->column = player->row = 3;
        player->hover_column = player->hover_row = -1;
        player->motion = QB_PLAYER_MOTION_STAND;
        player->move_range = 3;
        player->life = player->shown_life = 100.0f;
        // No word has been played yet; 0 would be a valid dictionary index.
        player->last_word = -1;
        player->sprite.x = player->sprite.y = 144.0f;
        game->player_count = 1;
    }

    // Runs one step of play: control turns the input into an action, logic moves the player, and
    // the rules judge the outcome. The input is cleared afterwards, so a click lasts for a single
    // tick.
    void tick()
    {
        qb_game_player_control(instance);
        qb_game_player_logic(instance);
        qb_player_rules_logic(instance);
        instance->user_input = QB_USER_INPUT{};
        instance->tick++;
    }

    // Presses in the middle of a tile. The board begins at (179, 72) with tiles of 48, so column
    // 3, row 3 gives x = 179 + 144 + 24 = 347 and y = 72 + 144 + 24 = 240. The click takes effect
    // in the tick made here.
    void click(int column, int row)
    {
        instance->user_input.pointer_x = 179.0f + 48.0f * column + 24.0f;
        instance->user_input.pointer_y = 72.0f + 48.0f * row + 24.0f;
        instance->user_input.select.pressed = true;
        tick();
    }

    // Puts the word straight into the player's hands instead of collecting its letters, then
    // clicks the tile the player stands on, which hands it in. The word has to be in
    // achievement_words to count and must fit player->word.
    void exchange(const char *word)
    {
        strcpy(player->word, word);
        player->word_length = static_cast<int>(strlen(word));
        click(player->column, player->row);
    }

    // the recent words list holds the word n times
    void listed(const char *word, int n)
    {
        // Writes dictionary indices directly into the list, so no rule runs and valid_words stays
        // unchanged. Call it after start, which clears the player and this list with it.
        int index = qb_word_in_dictionary(instance->dictionary, word);
        for(int i = 0; i < n; i++)
            player->words[player->word_count++] = index;
    }

    // the level meter shows a full level on the given level
    void fill_level_meter(int level)
    {
        // A level takes 150 points, so level 0 is full at 150 and level 2 at 450. The shown
        // progress is set equal to the real one, so the meter need not climb first, and
        // progress_moved tells the rules that it changed.
        player->level = level;
        player->progress = static_cast<uint32_t>(150 * (level + 1));
        player->shown_progress = static_cast<int32_t>(player->progress);
        player->progress_moved = true;
        tick();
    }

    // Asks the list in the instance, which keeps its answer from one start to the next.
    bool earned(int number)
    {
        return r7f_achievement_gotten(instance->achievements, number);
    }
};

// These must match entries of achievement_words letter for letter. The number in a name is the
// letter count: QU20 is 2 + 18 letters, and the Q and the U are counted separately.
const std::string A12(12, 'A'), A11(11, 'A'), B10(10, 'B'), B9(9, 'B');
const std::string QU20 = "QU" + std::string(18, 'A'), QU19 = "QU" + std::string(17, 'A');

// One row of the table. play receives the fixture as a pointer because the lambdas capture
// nothing, which is also why the fixture makes its inherited members public.
struct Case
{
    // Printed when the row fails, and the only thing that tells the rows apart in the output.
    const char *name;
    int achievement;
    bool earned;
    std::function<void(Achievements *)> play;
};

} // namespace

// Each row sets up a game, plays the moment that tests the achievement and looks at
// whether it was earned. The rows come in pairs: just reached, just missed.
TEST_F(Achievements, EachConditionHoldsAtItsBoundary)
{
    using T = Achievements;
    // Rows that count something start one short of the tested number and let the exchange supply
    // the last one: 20 valid words and RUE make 21, 99 listed CATs and RUE make 100, and one HELL,
    // two DAMNs and a played DAMN make 4.
    const Case cases[] = {
        {"the 21st guru word", QB_ACHIEVEMENT_A_GURU_OF_GURUS, true,
         [](T *t) { t->start(QB_MODE_GURU); t->player->valid_words = 20; t->exchange("RUE"); }},
        {"the 20th guru word", QB_ACHIEVEMENT_A_GURU_OF_GURUS, false,
         [](T *t) { t->start(QB_MODE_GURU); t->player->valid_words = 19; t->exchange("RUE"); }},
        {"ten long words", QB_ACHIEVEMENT_CONSISTENTLY_WORDY, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed(B10.c_str(), 9); t->exchange(B10.c_str()); }},
        {"one short word among the first ten", QB_ACHIEVEMENT_CONSISTENTLY_WORDY, false,
         [](T *t) {
             // One nine-letter word and eight of ten letters are listed, and the first exchange
             // makes ten words. The second makes eleven, of which the last ten are all long; the
             // achievement must still be missed, because the short word is among the first ten.
             t->start(QB_MODE_CASUAL);
             t->listed(B9.c_str(), 1);
             t->listed(B10.c_str(), 8);
             t->exchange(B10.c_str());
             t->exchange(B10.c_str());
         }},
        {"nine long words", QB_ACHIEVEMENT_CONSISTENTLY_WORDY, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed(B10.c_str(), 8); t->exchange(B10.c_str()); }},
        {"ten long words outside casual mode", QB_ACHIEVEMENT_CONSISTENTLY_WORDY, false,
         [](T *t) { t->start(QB_MODE_PUZZLE); t->listed(B10.c_str(), 9); t->exchange(B10.c_str()); }},
        {"the last story level completed", QB_ACHIEVEMENT_ENLIGHTENMENT, true,
         [](T *t) { t->start(QB_MODE_STORY); t->player->start_level = 1; t->fill_level_meter(2); }},
        {"a level before the last completed", QB_ACHIEVEMENT_ENLIGHTENMENT, false,
         [](T *t) { t->start(QB_MODE_STORY); t->fill_level_meter(1); }},
        {"four listed foul words, repeats counting", QB_ACHIEVEMENT_FOUL_MOUTH, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed("HELL", 1); t->listed("DAMN", 2); t->exchange("DAMN"); }},
        {"three listed foul words", QB_ACHIEVEMENT_FOUL_MOUTH, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed("DAMN", 2); t->exchange("DAMN"); }},
        {"the 100th word", QB_ACHIEVEMENT_HUNDREDFOLD, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed("CAT", 99); t->exchange("RUE"); }},
        {"the 99th word", QB_ACHIEVEMENT_HUNDREDFOLD, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->listed("CAT", 98); t->exchange("RUE"); }},
        {"a story lost through life with no word", QB_ACHIEVEMENT_LOSER, true,
         [](T *t) {
             t->start(QB_MODE_STORY);
             // Both the life value and life_empty are set, as the game is lost when the meter has
             // run out; one tick then lets the rules see it.
             t->player->life = 0.0f;
             t->player->life_empty = true;
             t->tick();
         }},
        {"a story lost through life after one word", QB_ACHIEVEMENT_LOSER, false,
         [](T *t) {
             t->start(QB_MODE_STORY);
             // The single listed word is the only difference from the row before.
             t->listed("CAT", 1);
             t->player->life = 0.0f;
             t->player->life_empty = true;
             t->tick();
         }},
        {"a word at life 0", QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY, true,
         [](T *t) { t->start(QB_MODE_STORY); t->player->life = 0.0f; t->exchange("RUE"); }},
        {"a word at life 1", QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY, false,
         [](T *t) { t->start(QB_MODE_STORY); t->player->life = 1.0f; t->exchange("RUE"); }},
        {"a word at life 0 with the life meter off", QB_ACHIEVEMENT_NEAR_DEATH_VERBOSITY, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->player->life = 0.0f; t->exchange("RUE"); }},
        {"home on a cleared board", QB_ACHIEVEMENT_PUZZLE_SOLVER, true,
         [](T *t) {
             t->start(QB_MODE_PUZZLE);
             // The board must be cleared before the home tile is placed, or the loop would wipe
             // that too.
             for(QB_BOARD_TILE &tile : t->game->tiles)
                 tile.letter = QB_TILE_EMPTY;
             t->game->tiles[QB_BOARD_CENTER].letter = QB_TILE_HOME;
             // Stands the player directly above the centre, one step from home, with one valid
             // word already made.
             t->player->row = 2;
             t->player->valid_words = 1;
             t->click(3, 3);
             // The click only starts the move. The achievement is tested on landing, so further
             // ticks are needed for the player to arrive.
             for(int i = 0; i < 21; i++)
                 t->tick();
         }},
        {"home with one letter left", QB_ACHIEVEMENT_PUZZLE_SOLVER, false,
         [](T *t) {
             t->start(QB_MODE_PUZZLE);
             for(QB_BOARD_TILE &tile : t->game->tiles)
                 tile.letter = QB_TILE_EMPTY;
             t->game->tiles[QB_BOARD_CENTER].letter = QB_TILE_HOME;
             // A single letter in the first tile, away from the player's path, keeps the board
             // from being clear; the rest matches the row before.
             t->game->tiles[0].letter = 'K';
             t->player->row = 2;
             t->player->valid_words = 1;
             t->click(3, 3);
             for(int i = 0; i < 21; i++)
                 t->tick();
         }},
        {"a level completed with nine words", QB_ACHIEVEMENT_QUICKIE, true,
         [](T *t) { t->start(QB_MODE_STORY); t->player->words_this_level = 9; t->fill_level_meter(0); }},
        {"a level completed with ten words", QB_ACHIEVEMENT_QUICKIE, false,
         [](T *t) { t->start(QB_MODE_STORY); t->player->words_this_level = 10; t->fill_level_meter(0); }},
        {"the last level completed with no word", QB_ACHIEVEMENT_QUICKIE, false,
         [](T *t) { t->start(QB_MODE_STORY); t->fill_level_meter(2); }},
        {"a word numbered 0", QB_ACHIEVEMENT_RARE_WORD, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange("RRR"); }},
        {"a word numbered 50", QB_ACHIEVEMENT_RARE_WORD, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange("RUE"); }},
        {"20 letters with QU counting 2", QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange(QU20.c_str()); }},
        {"19 letters with QU counting 2", QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange(QU19.c_str()); }},
        {"the 30th word on a level", QB_ACHIEVEMENT_TAKING_IT_IN_STRIDE, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->player->words_this_level = 29; t->exchange("RUE"); }},
        {"the 29th word on a level", QB_ACHIEVEMENT_TAKING_IT_IN_STRIDE, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->player->words_this_level = 28; t->exchange("RUE"); }},
        {"life 100 after the level-up bonus", QB_ACHIEVEMENT_TO_HEALTH, true,
         [](T *t) {
             t->start(QB_MODE_STORY);
             // One point short of 150, so the word itself completes the level and brings the
             // bonus. Life has to go from 72 to exactly 100, a gain of 28.
             t->player->progress = 149;
             t->player->life = 72.0f;
             t->exchange("RUE");
         }},
        {"life 99 after the level-up bonus", QB_ACHIEVEMENT_TO_HEALTH, false,
         [](T *t) {
             t->start(QB_MODE_STORY);
             t->player->progress = 149;
             // The same gain of 28 takes 71 to 99, one short.
             t->player->life = 71.0f;
             t->exchange("RUE");
         }},
        {"a story completed from the first level of the list", QB_ACHIEVEMENT_TRUE_ENLIGHTENMENT, true,
         [](T *t) { t->start(QB_MODE_STORY); t->player->start_level = 0; t->fill_level_meter(2); }},
        {"a story completed from its second level", QB_ACHIEVEMENT_TRUE_ENLIGHTENMENT, false,
         [](T *t) { t->start(QB_MODE_STORY); t->player->start_level = 1; t->fill_level_meter(2); }},
        {"12 letters", QB_ACHIEVEMENT_WORDSMITH, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange(A12.c_str()); }},
        {"11 letters", QB_ACHIEVEMENT_WORDSMITH, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange(A11.c_str()); }},
        {"the level's own name in another case", QB_ACHIEVEMENT_EPONYMOUS, true,
         [](T *t) { t->start(QB_MODE_CASUAL); t->exchange("ZOO"); }},
        {"another level's word", QB_ACHIEVEMENT_EPONYMOUS, false,
         [](T *t) { t->start(QB_MODE_CASUAL); t->player->level = 1; t->exchange("ZOO"); }},
        {"a completed story: beyond enlightenment is never tested", QB_ACHIEVEMENT_TRANSCENDENCE, false,
         [](T *t) {
             t->start(QB_MODE_STORY);
             // Completes the whole story first and then asks for the test directly, so that not
             // even the strongest case earns it.
             t->fill_level_meter(2);
             qb_achievements_logic(t->instance->achievements, QB_ACHIEVEMENT_TRANSCENDENCE, t->instance);
         }},
        {"a tutorial seen", QB_ACHIEVEMENT_GOOD_PUPIL, true,
         [](T *t) {
             // Replaces the flags from SetUp, and start does not restore them. A row added after
             // these two must set the flags it needs.
             t->instance->profile->flags = QB_PROFILE_FLAG_TUTORIAL_PUZZLE;
             qb_achievements_logic(t->instance->achievements, QB_ACHIEVEMENT_GOOD_PUPIL, t->instance);
         }},
        {"only the no-tutorials flag", QB_ACHIEVEMENT_GOOD_PUPIL, false,
         [](T *t) {
             // Overwrites the tutorial flag of the row before, leaving a profile with a flag set
             // but no tutorial seen.
             t->instance->profile->flags = QB_PROFILE_FLAG_NO_TUTORIALS;
             qb_achievements_logic(t->instance->achievements, QB_ACHIEVEMENT_GOOD_PUPIL, t->instance);
         }},
    };
    for(const Case &c : cases)
    {
        // All rows share one fixture, and a game may earn more than the achievement its row is
        // about. Without this reset the row with 11 letters would still find the one earned by 12
        // letters.
        for(int i = 0; i < QB_ACHIEVEMENT_COUNT; i++)
            r7f_update_achievement_progress(instance->achievements, i, 0);
        c.play(this);
        // EXPECT rather than ASSERT, so a failing row is reported and the remaining rows still
        // run.
        EXPECT_EQ(earned(c.achievement), c.earned) << c.name;
    }
}

// Once earned an achievement stays as it is: a condition that holds again marks
// nothing to report, and stored progress beyond the one step is not rewritten.
TEST_F(Achievements, EarnedOnceAndLeftAlone)
{
    R7F_ACHIEVEMENTS_LIST *list = instance->achievements;
    start(QB_MODE_CASUAL);
    exchange(A12.c_str());
    ASSERT_TRUE(earned(QB_ACHIEVEMENT_WORDSMITH));
    // Earning also raises store_step, the mark the lines below clear to see whether it comes back.
    EXPECT_EQ(list->entry[QB_ACHIEVEMENT_WORDSMITH].store_step, 1);
    // Clears the traces of the first time and sets step to 5, beyond the one step needed. Any
    // rewrite would then show as a raised mark or a step other than 5.
    list->dirty = false;
    list->entry[QB_ACHIEVEMENT_WORDSMITH].store_step = 0;
    list->entry[QB_ACHIEVEMENT_WORDSMITH].step = 5;
    exchange(A12.c_str());
    EXPECT_FALSE(list->dirty);
    EXPECT_EQ(list->entry[QB_ACHIEVEMENT_WORDSMITH].step, 5);
    EXPECT_EQ(list->entry[QB_ACHIEVEMENT_WORDSMITH].store_step, 0);
    // Numbers just outside the range and a missing list must be ignored without touching the list.
    qb_achievements_logic(list, -1, instance);
    qb_achievements_logic(list, QB_ACHIEVEMENT_COUNT, instance);
    qb_achievements_logic(nullptr, QB_ACHIEVEMENT_WORDSMITH, instance);
    EXPECT_FALSE(list->dirty);
}

// An achievement earned in play is in the user data file's "Achievements" section
// and earned again after the file is read into a fresh list.
TEST_F(Achievements, AnEarnedAchievementSurvivesTheUserDataFile)
{
    start(QB_MODE_CASUAL);
    exchange(A12.c_str());
    ASSERT_TRUE(earned(QB_ACHIEVEMENT_WORDSMITH));
    ALLEGRO_CONFIG *config = al_create_config();
    // Writes into the config in memory; the file itself is made by al_save_config_file below.
    r7f_save_achievements_data(instance->achievements, config, QB_ACHIEVEMENTS_SECTION);
    std::string path = qb_scratch_dir() + "/achievements_user_data.ini";
    ASSERT_TRUE(al_save_config_file(path.c_str(), config));
    al_destroy_config(config);
    std::string text = qb_read_file(path);
    EXPECT_NE(text.find("[Achievements]"), std::string::npos) << text;
    // The keys are compared as literal text. A change to their format or numbering fails here,
    // even where saving and loading would still agree with each other.
    EXPECT_NE(text.find("entry_15_step=1"), std::string::npos) << text;
    EXPECT_NE(text.find("entry_14_step=0"), std::string::npos) << text;

    // Drops the list that earned the achievement, so that what is found later can come only from
    // the file. The pointer is cleared because TearDown would otherwise free the same list again
    // if the new set-up failed.
    r7f_destroy_achievements_list(instance->achievements);
    instance->achievements = nullptr;
    ASSERT_TRUE(qb_set_up_achievements(instance));
    // Shows that the fresh list starts unearned; without this the check after loading would prove
    // nothing.
    EXPECT_FALSE(earned(QB_ACHIEVEMENT_WORDSMITH));
    config = al_load_config_file(path.c_str());
    ASSERT_NE(config, nullptr);
    r7f_load_achievements_data(instance->achievements, config, QB_ACHIEVEMENTS_SECTION);
    al_destroy_config(config);
    EXPECT_TRUE(earned(QB_ACHIEVEMENT_WORDSMITH));
    // An achievement that was not earned must stay so, which rules out a load that marks
    // everything.
    EXPECT_FALSE(earned(QB_ACHIEVEMENT_RARE_WORD));
}
