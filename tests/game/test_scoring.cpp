// Scoring: letter values, base and total points over a fixture dictionary, the
// switches of every game mode, and what a scored word does to life and progress.
#include "game/scoring.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/session.h"
#include "modules/dictionary.h"
#include "support/dictionary_instance.h"

#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Each line gives a word and the number that picks its multiplier: 50 and 9 count once, 6 twice, 3
// and 2 three times, and 0 five times. Changing a number here changes the totals, the best word
// and the word effects expected below.
const char *const fixture_words = "A 20\n"
                                  "CAT 50\n"
                                  "JAZZ 0\n"
                                  "JUKEBOX 2\n"
                                  "QUEUE 9\n"
                                  "QUIZ 3\n"
                                  "QUIZZICALLY 0\n"
                                  "ZEBRA 6\n";

// The hook reads this at each draw, so a test can set another value between two setups without
// installing the hook again.
int fixed_rand_value = 0;

int fixed_rand(void *)
{
    return fixed_rand_value;
}

class Scoring : public QbDictionaryInstance
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper ends only the helper; the wrapper makes it end SetUp
        // too, before anything uses an instance that did not open.
        ASSERT_NO_FATAL_FAILURE(open_instance("scoring_dictionary.txt", fixture_words));
        QB_RANDOM_HOOK hook = {fixed_rand, nullptr, nullptr, nullptr};
        _qb_set_random_hook(&hook);
        fixed_rand_value = 0;
    }
    void TearDown() override
    {
        // The hook is global to the process, so a test that left it installed would fix the draws
        // of later ones.
        _qb_set_random_hook(nullptr);
        close_instance();
    }
};

} // namespace

TEST(LetterValues, FollowTheLetterWeights)
{
    // The index is the value, hence the unused first string. The other four hold 7, 6, 8 and 5
    // letters, together the whole alphabet.
    const char *by_value[] = {"", "AEINORT", "CDLPSU", "BFGHKMWY", "JQVXZ"};
    for(int value = 1; value <= 4; value++)
        for(const char *c = by_value[value]; *c; c++)
            EXPECT_EQ(qb_game_letter_value(*c), value) << *c;
    for(char c = 'A'; c <= 'Z'; c++)
        EXPECT_NE(qb_game_letter_value(c), 5) << c;
}

TEST(LetterValues, AnythingButCapitalLettersIsWorthNothing)
{
    // The at sign comes directly before A in ASCII, so it catches a lower bound that is off by
    // one. Small letters are not converted to capitals.
    for(char c : {'a', 'z', '@', ' ', '0', '!', '?', '_', '\x7f'})
        EXPECT_EQ(qb_game_letter_value(c), 0) << static_cast<int>(c);
}

TEST(BasePoints, SumOfValuesTimesLengthLessTwoTimesTen)
{
    // CAT is (2 + 1 + 1) * (3 - 2) * 10 = 40 and JUKEBOX is 18 * 5 * 10 = 900. Two letters give a
    // factor of zero, so AT scores nothing. C@T sums to 3 but still has length 3, which makes 30.
    struct Case
    {
        const char *word;
        int points;
    } cases[] = {
        {"CAT", 40}, {"QUIZ", 220}, {"JAZZ", 260}, {"QUEUE", 300}, {"JUKEBOX", 900},
        {"QUIZZICALLY", 2340}, {"CATS", 120}, {"CATSS", 240},
        {"", 0}, {"AT", 0},
        {"A", 0},                // one letter would come out below zero
        {"C@T", 30},             // a non-letter adds nothing but counts in the length
    };
    for(const Case &c : cases)
        EXPECT_EQ(qb_game_figure_base_points(c.word), c.points) << c.word;
    EXPECT_EQ(qb_game_figure_base_points(nullptr), 0);
}

TEST_F(Scoring, TotalPointsByCommonness)
{
    // The multiplier applies to the base points: ZEBRA has the same base as QUEUE, 10 * 3 * 10 =
    // 300, but its number 6 doubles it to 600. JAZZ is 260 * 5 = 1300.
    struct Case
    {
        const char *word;
        int points;
    } cases[] = {
        {"CAT", 40},            // number 50: x1
        {"QUEUE", 300},         // 9: x1
        {"ZEBRA", 600},         // 6: x2
        {"QUIZ", 660},          // 3: x3
        {"JUKEBOX", 2700},      // 2: x3
        {"JAZZ", 1300},         // 0, rare: x5
        {"QUIZZICALLY", 11700}, // rare and long
        {"A", 0},
    };
    for(const Case &c : cases)
    {
        int index = word_index(c.word);
        ASSERT_GE(index, 0) << c.word;
        EXPECT_EQ(qb_game_figure_total_points(instance->dictionary, index), c.points) << c.word;
    }
}

TEST_F(Scoring, CommonnessBoundaries)
{
    // A reference into the dictionary itself, so each number written below is what the next
    // scoring call reads. SetUp opens the dictionary again for each test, which keeps the change
    // from spreading.
    QB_DICTIONARY_ENTRY &cat = instance->dictionary->entry[word_index("CAT")];
    // The rows stand on both sides of each step: 0 and below multiply by 5, 1 to 4 by 3, 5 to 8 by
    // 2, and 9 and above by 1. Negative numbers count as rare.
    struct Case
    {
        int number, multiplier;
    } cases[] = {{-3, 5}, {0, 5}, {1, 3}, {4, 3}, {5, 2}, {8, 2}, {9, 1}, {1000, 1}};
    for(const Case &c : cases)
    {
        cat.number = c.number;
        EXPECT_EQ(qb_game_figure_total_points(instance->dictionary, word_index("CAT")), 40 * c.multiplier)
            << "number " << c.number;
    }
}

TEST_F(Scoring, IndexOutsideTheDictionaryScoresNothing)
{
    // The count itself is the first index past the end, the one a comparison with the wrong sign
    // would let through.
    for(int index : {-1, instance->dictionary->count, 1 << 30})
        EXPECT_EQ(qb_game_figure_total_points(instance->dictionary, index), 0) << index;
    EXPECT_EQ(qb_game_figure_total_points(nullptr, 0), 0);
}

TEST_F(Scoring, BestWordIsTheFirstOfEqualMaxima)
{
    // With no words yet there is no index to give, so callers must be ready for -1.
    EXPECT_EQ(qb_get_best_word(instance), -1);
    int words[] = {word_index("CAT"), word_index("JAZZ"), word_index("QUIZ"), word_index("JAZZ")};
    for(int word : words)
        player->words[player->word_count++] = word;
    EXPECT_EQ(qb_get_best_word(instance), word_index("JAZZ"));
    // Now the best word stands in the last place, so the search has to reach the end: 11700 points
    // against 1300 for JAZZ.
    player->words[3] = word_index("QUIZZICALLY");
    EXPECT_EQ(qb_get_best_word(instance), word_index("QUIZZICALLY"));
}

TEST(WordFactor, ByPoints)
{
    struct Case
    {
        // The factor steps up at 1000, 2000 and 3000 points, and the last step goes from 3 to 5.
        // Each limit belongs to the higher factor: 999 gives 1, 1000 gives 2.
        int points, factor;
    } cases[] = {{0, 1}, {999, 1}, {1000, 2}, {1999, 2}, {2000, 3}, {2999, 3}, {3000, 5}, {11700, 5}};
    for(const Case &c : cases)
        EXPECT_EQ(qb_game_word_factor(c.points), c.factor) << c.points;
}

TEST_F(Scoring, ModeSwitches)
{
    struct Case
    {
        // Modes from QB_MODE_STORY upwards are all stories, so the row three above it expects the
        // same switches. A range of 9 means that the setup left the value alone.
        int mode, range;
        bool life, progress, powerups, hazards, invalid;
    } cases[] = {
        {QB_MODE_CASUAL, 3, false, false, false, false, false},
        {QB_MODE_PUZZLE, 3, false, false, false, false, false},
        {QB_MODE_GURU, 7, true, false, false, false, false},
        {QB_MODE_MUSIC, 9, false, false, false, false, false},   // range unchanged
        {QB_MODE_TURNS, 9, false, false, false, false, false},
        {QB_MODE_STORY, 9, true, true, true, true, true},       // no level list: range unchanged
        {QB_MODE_STORY + 3, 9, true, true, true, true, true},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        game->mode = c.mode;
        // The range starts at a value that no mode sets and the switches start on, so a mode that
        // forgot to turn one off would show it.
        game->normal_move_range = 9;
        game->life_meter_on = game->progress_by_word = game->powerups_on = true;
        game->hazards_on = game->invalid_words_exchangeable = true;
        qb_game_setup_type(instance);
        EXPECT_EQ(game->normal_move_range, c.range);
        EXPECT_EQ(game->life_meter_on, c.life);
        EXPECT_EQ(game->progress_by_word, c.progress);
        EXPECT_EQ(game->powerups_on, c.powerups);
        EXPECT_EQ(game->hazards_on, c.hazards);
        EXPECT_EQ(game->invalid_words_exchangeable, c.invalid);
    }
}

TEST_F(Scoring, MusicModeClearsItsFields)
{
    game->mode = QB_MODE_MUSIC;
    // Values of an earlier track; each differs from its cleared state, so the setup has to reset
    // every one of them.
    game->music_position = 12.5;
    game->music_previous_position = 11.0;
    game->music_track_length = 180.0;
    game->music_fast_forward = true;
    game->music_end_fade = 0.5f;
    game->music_ending = true;
    qb_game_setup_type(instance);
    EXPECT_EQ(game->music_position, 0.0);
    EXPECT_EQ(game->music_previous_position, 0.0);
    EXPECT_EQ(game->music_track_length, 0.0);
    EXPECT_FALSE(game->music_fast_forward);
    EXPECT_EQ(game->music_end_fade, 0.0f);
    EXPECT_FALSE(game->music_ending);
}

TEST_F(Scoring, StoryTakesItsRangeAndPowerUpsAndTimesTheFirstHazard)
{
    // The player's level 2 selects entry 2, which names story 1. Everything else stays zero, so a
    // lookup through a wrong index would bring zeros instead of the values set here.
    QB_LEVEL_ENTRY entries[3] = {};
    QB_STORY_MODE stories[QB_MAX_STORY_MODES] = {};
    entries[2].story_index = 1;
    entries[2].hazard_delay = 10;
    stories[1].base_range = 4;
    stories[1].health_box = 1;
    stories[1].light_bulb = 0;
    stories[1].hourglass = 2;
    QB_LEVEL_LIST list = {};
    list.entries = entries;
    list.count = 3;
    list.stories = stories;
    list.story_count = 2;
    // The list lives on this function's stack, so the pointer is taken back at the end, before the
    // instance is closed in TearDown.
    instance->level_list = &list;
    game->mode = QB_MODE_STORY + 1;
    player->level = 2;
    // Starts at 1 because the story says 0: the switch has to be copied even when it turns the
    // power-up off.
    game->light_bulb_switch = 1;

    // With a delay of 10 the timer is 450 plus the draw modulo 300, so it runs from 450 to 749. A
    // draw of 299 gives the longest wait, and 300 wraps round to 450.
    struct Case
    {
        int rand_value, timer;
    } cases[] = {{0, 450}, {299, 749}, {300, 450}, {150, 600}};
    for(const Case &c : cases)
    {
        fixed_rand_value = c.rand_value;
        qb_game_setup_type(instance);
        EXPECT_EQ(game->hazard_timer, c.timer) << c.rand_value;
    }
    EXPECT_EQ(game->normal_move_range, 4);
    EXPECT_EQ(game->health_box_switch, 1);
    EXPECT_EQ(game->light_bulb_switch, 0);
    EXPECT_EQ(game->hourglass_switch, 2);

    // Zero is a range like any other and replaces the 4; only a missing level list leaves the
    // range as it was.
    stories[1].base_range = 0;
    qb_game_setup_type(instance);
    EXPECT_EQ(game->normal_move_range, 0);

    // a delay whose ticks pass int32 keeps the first hazard as far off as it can be
    entries[2].hazard_delay = INT32_MAX;
    // The largest random part on top of the largest delay: the sum has to stop at the limit, since
    // a wrapped one would be negative.
    fixed_rand_value = 299;
    qb_game_setup_type(instance);
    EXPECT_EQ(game->hazard_timer, INT32_MAX);
    instance->level_list = nullptr;
}

TEST_F(Scoring, WordEffectsOverTheModes)
{
    // The gain is the word's length times its factor. JUKEBOX scores 2700, factor 3, so 7 * 3 = 21
    // goes to life and to progress. QUIZZICALLY gives 11 * 5 = 55, which takes life from 50 to the
    // cap of 100 while progress gets all 55. Guru has a life meter but no progress by word; casual
    // adds a flat 15 whatever the word.
    struct Case
    {
        const char *word;
        int mode;
        float life;
        uint32_t progress;
    } cases[] = {
        // from life 50 and progress 0; casual alone gets 15 a word
        {"CAT", QB_MODE_CASUAL, 50, 15},
        {"CAT", QB_MODE_PUZZLE, 50, 0},
        {"CAT", QB_MODE_GURU, 53, 0},
        {"CAT", QB_MODE_STORY, 53, 3},
        {"QUIZ", QB_MODE_GURU, 54, 0},
        {"QUIZ", QB_MODE_STORY, 54, 4},
        {"JAZZ", QB_MODE_CASUAL, 50, 15},
        {"JAZZ", QB_MODE_GURU, 58, 0},
        {"JAZZ", QB_MODE_STORY, 58, 8},
        {"JUKEBOX", QB_MODE_STORY, 71, 21},
        {"ZEBRA", QB_MODE_STORY + 1, 55, 5},
        {"QUIZZICALLY", QB_MODE_CASUAL, 50, 15},
        {"QUIZZICALLY", QB_MODE_PUZZLE, 50, 0},
        {"QUIZZICALLY", QB_MODE_GURU, 100, 0},
        {"QUIZZICALLY", QB_MODE_MUSIC, 50, 0},
        {"QUIZZICALLY", QB_MODE_TURNS, 50, 0},
        {"QUIZZICALLY", QB_MODE_STORY, 100, 55},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + " in mode " + std::to_string(c.mode));
        game->mode = c.mode;
        // Applying a score follows the switches and not the mode alone, so they must be set for
        // the row's mode first.
        qb_game_setup_type(instance);
        player->life = 50.0f;
        // Starts set, so the check at the end sees it cleared where life is gained and left alone
        // in modes without a life meter.
        player->life_empty = true;
        player->progress = 0;
        // A score above zero shows that the points are added to it and do not replace it.
        player->score = 1000;
        int points = qb_game_figure_total_points(instance->dictionary, word_index(c.word));
        QB_WORD_SCORE result = qb_game_apply_word_score(game, player, points, static_cast<int>(strlen(c.word)));
        EXPECT_EQ(player->score, 1000 + points);
        EXPECT_FLOAT_EQ(player->life, c.life);
        EXPECT_EQ(player->progress, c.progress);
        EXPECT_EQ(result.factor, qb_game_word_factor(points));
        EXPECT_FALSE(result.level_passed);
        EXPECT_EQ(player->life_empty, !game->life_meter_on);
    }
}

TEST_F(Scoring, PassingAMultipleOf150HealsTwentyFive)
{
    // The bonus comes on top of the word's own gain. From 140 the first word adds 5 * 2 = 10, so
    // life goes 40 + 10 + 25 = 75. Starting at 150 passes nothing, because that multiple was
    // reached earlier. From 290, 55 more crosses 300, and 90 + 55 + 25 is capped at 100.
    struct Case
    {
        uint32_t progress;
        int points, length;
        float life_before, life_after;
        uint32_t progress_after;
        bool passed;
    } cases[] = {
        {140, 1300, 5, 40, 75, 150, true},   // u 2: +10 reaches 150
        {149, 40, 3, 40, 68, 152, true},
        {150, 40, 3, 40, 43, 153, false},
        {290, 11700, 11, 90, 100, 345, true},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.progress);
        game->mode = QB_MODE_STORY;
        qb_game_setup_type(instance);
        player->progress = c.progress;
        player->life = c.life_before;
        QB_WORD_SCORE result = qb_game_apply_word_score(game, player, c.points, c.length);
        EXPECT_EQ(result.level_passed, c.passed);
        EXPECT_FLOAT_EQ(player->life, c.life_after);
        EXPECT_EQ(player->progress, c.progress_after);
    }
}

TEST_F(Scoring, TenCasualWordsFillTheLevel)
{
    game->mode = QB_MODE_CASUAL;
    qb_game_setup_type(instance);
    // Ten times the flat 15 is one progress step of 150; neither the 40 points nor the length of 3
    // plays a part.
    for(int i = 0; i < 10; i++)
        qb_game_apply_word_score(game, player, 40, 3);
    EXPECT_EQ(player->progress, static_cast<uint32_t>(QB_STORY_PROGRESS_STEP));
}
