// The title's numbers: where the logo letters start, when each lands, the bounce,
// the flight off at the exit, the shadow alpha by depth and the drawing order; the
// floating words from a seeded generator (never a censored one, none at all when no
// word is eligible); and the hand-over to a game in every mode.
#include "game/effects.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "game/title.h"
#include "game/title_internal.h"
#include "modules/cinema.h"
#include "r7f/rng.h"
#include "support/dictionary.h"
#include "support/scripted_rand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

// Gives each test a fresh instance with an effects record and a scripted source of random numbers.
// Dictionary and cinema are left to the tests that need them; whatever a test hangs on the
// instance is released in TearDown, so a test must hand those two over and not destroy them again
// itself.
class TitleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion here makes googletest skip the test body, so no test runs on a
        // half-built instance.
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        instance->effects = qb_create_effects_data();
        scripted_rand::install();
    }
    void TearDown() override
    {
        scripted_rand::remove();
        qb_destroy_dictionary(instance->dictionary);
        qb_destroy_effects_data(instance->effects);
        qb_destroy_cinema(instance->cinema);
        qb_destroy_instance(instance);
    }
    QB_INSTANCE *instance = nullptr;
};

} // namespace

// Depth is negative in front of the screen and 0 on it. Letter 0 starts at -427 and each next one
// 210 further out, so letter 7 starts at -427 - 1470 = -1897, at x 235 + 336 = 571. The order
// array must already point at the letters, since sorting only rearranges those pointers.
TEST_F(TitleTest, LettersStartInFrontOfTheScreenWithTheEvenOnesLifted)
{
    qb_place_title_letters(instance);
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
    {
        const QB_TITLE_LETTER &letter = instance->title.letter[i];
        EXPECT_FLOAT_EQ(letter.x, 235.0f + 48.0f * i) << i;
        EXPECT_FLOAT_EQ(letter.y, i % 2 ? 64.0f : 57.125f) << i;
        EXPECT_FLOAT_EQ(letter.vertical_speed, i % 2 ? -1.25f : 0.0f) << i;
        EXPECT_FLOAT_EQ(letter.depth, -427.0f - 210.0f * i) << i;
        EXPECT_FLOAT_EQ(letter.depth_speed, 20.0f) << i;
        EXPECT_TRUE(letter.falling) << i;
        EXPECT_EQ(instance->title.order[i], &letter) << i;
    }
}

// The ticks follow from the start depths at 20 a tick: 427 / 20 = 21.35 gives 22, and 637 / 20 =
// 31.85 gives 32. Neighbours are 210 / 20 = 10.5 ticks apart, which is why the gaps alternate
// between 10 and 11.
TEST_F(TitleTest, EachLetterLandsAboutTenAndAHalfTicksAfterItsNeighbour)
{
    const int landing_tick[QB_TITLE_LETTERS] = {22, 32, 43, 53, 64, 74, 85, 95};
    qb_place_title_letters(instance);
    // Zero means not landed yet, which is free to use because ticks count from 1. Only the first
    // touch is kept, as an early letter bounces and touches again before the last one arrives at
    // tick 95.
    int landed[QB_TITLE_LETTERS] = {};
    for(int tick = 1; tick <= 100; tick++)
    {
        _qb_animate_title_logo(instance);
        // The exact comparison with 0 works only because a landing letter is put on the screen and
        // not past it: letter 0 is at -7 after 21 ticks, and a full step would take it to 13.
        for(int i = 0; i < QB_TITLE_LETTERS; i++)
            if(!landed[i] && instance->title.letter[i].depth == 0.0f)
                landed[i] = tick;
        // in front of the screen the approach is held at 20 a tick
        for(const QB_TITLE_LETTER &letter : instance->title.letter)
            EXPECT_LE(letter.depth_speed, 20.0f);
    }
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
        EXPECT_EQ(landed[i], landing_tick[i]) << "letter " << i;
    // the hop is not run again: the letters keep their alternating heights
    EXPECT_FLOAT_EQ(instance->title.letter[0].y, 57.125f);
    EXPECT_FLOAT_EQ(instance->title.letter[1].y, 64.0f);
}

// The figures fit a speed that gains 0.5 a tick: -5, -4.5 and so on to -0.5 add up to -27.5 in ten
// ticks, one tick stands still, and ten more bring the letter back, 21 in all. Three rounds show
// that the bounce loses no height or time.
TEST_F(TitleTest, ALandedLetterBouncesTwentySevenAndAHalfDeepEveryTwentyOneTicks)
{
    QB_TITLE_LETTER letter = {nullptr, 0, 0, 0.0f, 0, -5.0f, true};
    float deepest = 0.0f;
    std::vector<int> touches;
    for(int tick = 1; tick <= 63; tick++)
    {
        qb_title_tile_logic(&letter, true, false, false);
        // The minimum is the deepest point because the bounce goes towards the viewer, into
        // negative depth.
        deepest = std::min(deepest, letter.depth);
        if(letter.depth == 0.0f)
            touches.push_back(tick);
    }
    EXPECT_FLOAT_EQ(deepest, -27.5f);
    EXPECT_EQ(touches, (std::vector<int>{21, 42, 63}));
}

// A letter must not change direction in mid-air when the exit begins. It finishes its bounce, and
// the touch is what turns it into a steady flight of -15 a tick.
TEST_F(TitleTest, AtTheExitALetterFliesOffOnlyAtItsNextTouch)
{
    // mid-bounce, five ticks after a touch
    QB_TITLE_LETTER letter = {nullptr, 0, 0, 0.0f, 0, -5.0f, true};
    // Five ticks at -5, -4.5, -4, -3.5 and -3 leave the letter at -20, with 16 of its 21 ticks
    // still to go.
    for(int tick = 0; tick < 5; tick++)
        qb_title_tile_logic(&letter, true, false, false);
    int ticks_to_touch = 0;
    // The cap of 100 turns a letter that never comes back into a failed count, where the test
    // would otherwise hang.
    while(letter.depth < 0.0f && ticks_to_touch < 100)
    {
        qb_title_tile_logic(&letter, true, false, true);
        ticks_to_touch++;
    }
    EXPECT_EQ(ticks_to_touch, 16);
    EXPECT_FLOAT_EQ(letter.depth_speed, -15.0f);
    EXPECT_FALSE(letter.falling);
    // After the touch the speed stays constant, so the depth is an exact multiple of -15; any
    // leftover pull towards the screen would show at the second tick.
    for(int tick = 1; tick <= 50; tick++)
    {
        qb_title_tile_logic(&letter, true, false, true);
        ASSERT_FLOAT_EQ(letter.depth, -15.0f * tick);
    }

    // the exit state is what makes the whole logo fly off
    qb_place_title_letters(instance);
    instance->state = QB_STATE_TITLE_EXIT;
    // Two hundred ticks leave time for the last letter too: landing at tick 95, it has 105 ticks
    // to fly, about -1575 at 15 a tick.
    for(int tick = 0; tick < 200; tick++)
        _qb_animate_title_logo(instance);
    for(const QB_TITLE_LETTER &l : instance->title.letter)
        EXPECT_LT(l.depth, -1000.0f);
}

// Holding the logo back takes both conditions, the options menu being current and the first-run
// preference being set. Clearing the preference alone releases it: one tick moves letter 0 from
// -427 to -407 while the options are still showing.
TEST_F(TitleTest, DuringTheInitialSetupTheLettersWaitAndDropOnceItIsDone)
{
    qb_place_title_letters(instance);
    instance->current_menu = QB_MENU_OPTIONS;
    instance->preference[QB_PREFERENCE_FIRST_RUN] = 1;
    for(int tick = 0; tick < 30; tick++)
        qb_title_logic(instance);
    EXPECT_FLOAT_EQ(instance->title.letter[0].depth, -427.0f);
    // the options opened later from the main menu do not hold the logo back
    instance->preference[QB_PREFERENCE_FIRST_RUN] = 0;
    qb_title_logic(instance);
    EXPECT_FLOAT_EQ(instance->title.letter[0].depth, -407.0f);
    instance->current_menu = QB_MENU_MAIN;
    qb_title_logic(instance);
    EXPECT_FLOAT_EQ(instance->title.letter[0].depth, -387.0f);
}

// Between -200 and -30 the alpha rises in a straight line, 0.25 * (depth + 200) / 170, so -115
// gives 0.25 * 85 / 170 = 0.125. Outside that span it is held at 0 or 0.25, and the cases on both
// sides of each end catch a missing clamp.
TEST_F(TitleTest, ShadowAlphaGrowsFromTwoHundredToThirtyInFrontOfTheScreen)
{
    struct Case
    {
        float depth, alpha;
    } cases[] = {
        {-1000.0f, 0.0f}, {-200.5f, 0.0f}, {-200.0f, 0.0f}, {-115.0f, 0.125f},
        {-31.0f, 169.0f * 0.25f / 170.0f}, {-30.0f, 0.25f}, {-5.0f, 0.25f}, {0.0f, 0.25f},
    };
    for(const Case &c : cases)
        EXPECT_NEAR(qb_title_shadow_alpha(c.depth), c.alpha, 1e-6) << c.depth;
}

// Sorting runs from the largest depth to the smallest, so letters on the screen come first and the
// nearest to the viewer, at -300, comes last and is drawn over the others. The two letters at 0
// are a tie, and either order between them passes.
TEST_F(TitleTest, DrawingOrderPutsTheDeepestLetterFirst)
{
    qb_place_title_letters(instance);
    const float depth[QB_TITLE_LETTERS] = {-5, 0, -100, -27.5f, 0, -300, -1, -2};
    for(int i = 0; i < QB_TITLE_LETTERS; i++)
        instance->title.letter[i].depth = depth[i];
    // What is sorted is the array of pointers; the letters keep their places, so letter[i] still
    // means the same logo letter afterwards.
    qsort(instance->title.order, QB_TITLE_LETTERS, sizeof(instance->title.order[0]), _qb_title_tile_sorter);
    for(int i = 1; i < QB_TITLE_LETTERS; i++)
        EXPECT_GE(instance->title.order[i - 1]->depth, instance->title.order[i]->depth);
    EXPECT_FLOAT_EQ(instance->title.order[7]->depth, -300.0f);
}

TEST_F(TitleTest, AWordSkipsCensoredEntriesAndTakesItsPlaceFromTheGenerator)
{
    instance->dictionary = qb_load_test_dictionary("title_words.txt", "ALPHA 1\nBRAVO 2\nCHARLIE 3\nDELTA 4\n");
    ASSERT_NE(instance->dictionary, nullptr);
    // Entries keep the order of the word list, so 1 and 2 are BRAVO and CHARLIE.
    instance->dictionary->entry[1].censored = 1;
    instance->dictionary->entry[2].censored = 1;
    r7f_srand(&instance->rng_state, 1234);
    // A twin generator with the same seed replays the draws the word should have taken. They must
    // be compared in the order x, x speed, y, y speed, because each call advances the twin.
    R7F_RNG_STATE expected_rng;
    r7f_srand(&expected_rng, 1234);
    // Three values are spent on the choice, with 7 % 4 = 3 landing on DELTA at last, and the
    // fourth sets the fade-in length.
    scripted_rand::values = {5, 6, 7, 119}; // 5 % 4 = 1 and 6 % 4 = 2 are censored
    QB_TITLE_WORD word;
    qb_generate_title_word(&word, instance);
    EXPECT_EQ(word.entry, 3);
    // For a draw between 0 and 1 the place runs from -160 to 854 across and from -160 to 480 down,
    // and both speeds from -1 to 1.
    EXPECT_FLOAT_EQ(word.x, static_cast<float>(r7f_drand(&expected_rng) * 1014.0 - 160.0));
    EXPECT_FLOAT_EQ(word.x_speed, static_cast<float>(2.0 * r7f_drand(&expected_rng) - 1.0));
    EXPECT_FLOAT_EQ(word.y, static_cast<float>(r7f_drand(&expected_rng) * 640.0 - 160.0));
    EXPECT_FLOAT_EQ(word.y_speed, static_cast<float>(2.0 * r7f_drand(&expected_rng) - 1.0));
    EXPECT_EQ(word.alpha, 0.0f);
    EXPECT_FLOAT_EQ(word.alpha_step, 0.01f);
    EXPECT_EQ(word.fade_in_ticks, 119 + 60);
    EXPECT_EQ(scripted_rand::unscripted, 0);
}

// Alpha climbs by 0.01 a tick, so 60 ticks of fade-in end at 0.6. Once the word has faded out
// again, the same slot is refilled within the same call.
TEST_F(TitleTest, AWordWithSixtyFadeInTicksPeaksAtPointSixThenMakesWayForANewOne)
{
    instance->dictionary = qb_load_test_dictionary("title_words.txt", "ALPHA 1\nBRAVO 2\n");
    ASSERT_NE(instance->dictionary, nullptr);
    scripted_rand::values = {0, 0}; // ALPHA, 60 ticks of fade-in
    QB_TITLE_WORD &word = instance->title.word[0];
    qb_generate_title_word(&word, instance);
    // An entry of -1 marks an empty slot. With the others empty, word 0 is the only one that can
    // use up the scripted values.
    for(int i = 1; i < QB_TITLE_WORDS; i++)
        instance->title.word[i].entry = -1;
    // Copied now because word refers to the slot itself, which is overwritten when the next word
    // moves in.
    float x = word.x, x_speed = word.x_speed;
    float peak = 0.0f;
    for(int ticks = 1; word.entry == 0 && ticks < 300; ticks++)
    {
        // Refilled before each tick, since the test does not know in advance which one brings the
        // replacement. Whenever it comes, 1 % 2 picks BRAVO and 20 + 60 gives 80 ticks.
        scripted_rand::values = {1, 20}; // the next word: BRAVO with 80 ticks
        qb_title_word_logic(instance);
        if(word.entry == 0)
            peak = std::max(peak, word.alpha);
        if(ticks == 10)
        {
            EXPECT_NEAR(word.x, x + 10 * x_speed, 1e-3);
        }
    }
    EXPECT_NEAR(peak, 0.6f, 1e-4);
    EXPECT_EQ(word.entry, 1);
    EXPECT_EQ(word.alpha, 0.0f);
    EXPECT_EQ(word.fade_in_ticks, 79); // one of its ticks is used at once
}

// The search has to end even when every entry is censored; picking again until an allowed word
// turns up would never finish. An entry of -1 reports that there is none, and the word logic
// leaves such a slot as it is.
TEST_F(TitleTest, NoEligibleWordPlacesNoWordAndStopsSearching)
{
    struct Case
    {
        const char *words;
    } cases[] = {{""}, {"ALPHA 1\nBRAVO 2\n"}};
    for(const Case &c : cases)
    {
        qb_destroy_dictionary(instance->dictionary);
        instance->dictionary = qb_load_test_dictionary("title_words.txt", c.words);
        // The loop also tests the pointer, so a word list that yields no dictionary goes through
        // the same checks.
        for(int i = 0; instance->dictionary && i < instance->dictionary->count; i++)
            instance->dictionary->entry[i].censored = 1;
        QB_TITLE_WORD word;
        qb_generate_title_word(&word, instance);
        EXPECT_EQ(word.entry, -1) << c.words;
        instance->title.word[0] = word;
        qb_title_word_logic(instance);
        EXPECT_EQ(instance->title.word[0].entry, -1);
    }
    QB_TITLE_WORD word;
    qb_destroy_dictionary(instance->dictionary);
    // Cleared after the destroy for two reasons: the generator must cope with no dictionary at
    // all, and TearDown must not destroy the same one twice.
    instance->dictionary = nullptr;
    qb_generate_title_word(&word, instance);
    EXPECT_EQ(word.entry, -1);
}

// ---- the hand-over to a game ----------------------------------------------------

namespace
{

std::vector<int> initialize_flags;
std::vector<bool> board_animates_in; // as each start found it
std::vector<std::string> scripts_read;
// Tests set these two to choose whether the recorders below report success or failure.
bool initialize_result = true;
bool script_loads = true;

// Stands in for starting a game. Only a plain start, with no flags, sets the playing state; a
// start with flags leaves the state alone, so the intro state seen later must come from the
// hand-over itself.
bool record_initialize(QB_INSTANCE *instance, int flags)
{
    initialize_flags.push_back(flags);
    board_animates_in.push_back(instance->game.board_animates_in);
    if(initialize_result && !flags)
        instance->state = instance->game.mode == QB_MODE_MUSIC ? QB_STATE_MUSIC : QB_STATE_GAME;
    return initialize_result;
}

// Notes the path and returns a zeroed cinema, or null to play a script that fails to load. The
// block belongs to whoever receives it, and the tests release it through instance->cinema.
QB_CINEMA *record_script(const char *path, float)
{
    scripts_read.push_back(path);
    return script_loads ? static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA))) : nullptr;
}

// Swaps the hand-over's two function pointers for the recorders, so the tests see what would be
// started without loading a level or a script. The story and level list are members of the
// fixture, and the instance only borrows them.
class HandOverTest : public TitleTest
{
protected:
    void SetUp() override
    {
        TitleTest::SetUp();
        // The table is global, so it is saved here and put back in TearDown; otherwise later tests
        // would call the recorders.
        saved = qb_title_hand_over;
        qb_title_hand_over = {record_initialize, record_script};
        initialize_flags.clear();
        scripts_read.clear();
        initialize_result = true;
        script_loads = true;
        story.first_level = 7;
        story.last_level = 11;
        story.intro_script = "data/scripts/story_main/intro.script";
        list.stories = &story;
        list.story_count = 1;
        instance->level_list = &list;
        instance->state = QB_STATE_TITLE_TO_GAME;
        instance->game.board_animates_in = true;
    }
    void TearDown() override
    {
        // The list is a fixture member and not the instance's to release, so the link is cut
        // before the instance is destroyed.
        instance->level_list = nullptr;
        qb_title_hand_over = saved;
        TitleTest::TearDown();
    }
    QB_TITLE_HAND_OVER saved;
    QB_STORY_MODE story = {};
    QB_LEVEL_LIST list = {};
};

} // namespace

TEST_F(HandOverTest, WaitsForTheFadeToBlackThenStartsOnce)
{
    instance->game.mode = QB_MODE_CASUAL;
    qb_fade_to(instance->effects, al_map_rgba_f(0, 0, 0, 0), al_map_rgba_f(0, 0, 0, 1), 60);
    // The hand-over runs before the effects in each round, so even its sixtieth call still finds a
    // tick of the fade left. Only the call after the loop sees the finished fade and starts the
    // game.
    for(int tick = 0; tick < 60; tick++)
    {
        qb_title_to_game_logic(instance);
        qb_process_effects(instance->effects);
    }
    EXPECT_TRUE(initialize_flags.empty());
    qb_title_to_game_logic(instance);
    EXPECT_EQ(initialize_flags, (std::vector<int>{0}));
    EXPECT_EQ(instance->state, QB_STATE_GAME);
}

// Each case starts with board_animates_in set, so a false in the record means the hand-over
// cleared it before the game was initialized. Story mode replaces the start level -1 with the
// story's first level, 7, while casual keeps its chosen 3.
TEST_F(HandOverTest, EveryModeStartsItsOwnWay)
{
    struct Case
    {
        const char *what;
        int mode, start_level;
        bool script_loads;
        std::vector<int> flags;
        std::vector<std::string> scripts;
        int state, start_level_after;
        bool fades_in, animates_in;
    } cases[] = {
        {"music", QB_MODE_MUSIC, -1, true, {0}, {}, QB_STATE_MUSIC, -1, true, false},
        {"casual", QB_MODE_CASUAL, 3, true, {0}, {}, QB_STATE_GAME, 3, true, false},
        {"story from its intro", QB_MODE_STORY, -1, true, {QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_UNCOUNTED},
         {"data/scripts/story_main/intro.script"},
         QB_STATE_GAME_INTRO, 7, false, false},
        // without its intro the story's board still animates in, straight away
        {"story whose intro fails", QB_MODE_STORY, -1, false, {0}, {"data/scripts/story_main/intro.script"},
         QB_STATE_GAME, 7, false, true},
    };
    for(const Case &c : cases)
    {
        initialize_flags.clear();
        board_animates_in.clear();
        scripts_read.clear();
        script_loads = c.script_loads;
        // All cases share one instance, so the cinema of an earlier story case is released before
        // the next case can replace it.
        qb_destroy_cinema(instance->cinema);
        instance->cinema = nullptr;
        // A 60-tick fade-in left by the previous case would make the next hand-over wait, and its
        // single call would start nothing.
        qb_stop_fade(instance->effects);
        instance->game.mode = c.mode;
        instance->game.players[0].start_level = c.start_level;
        instance->game.board_animates_in = true;
        instance->state = QB_STATE_TITLE_TO_GAME;
        qb_title_to_game_logic(instance);
        EXPECT_EQ(initialize_flags, c.flags) << c.what;
        EXPECT_EQ(board_animates_in, std::vector<bool>{c.animates_in}) << c.what;
        EXPECT_EQ(scripts_read, c.scripts) << c.what;
        EXPECT_EQ(instance->state, c.state) << c.what;
        EXPECT_EQ(instance->game.players[0].start_level, c.start_level_after) << c.what;
        EXPECT_EQ(instance->cinema != nullptr, c.state == QB_STATE_GAME_INTRO) << c.what;
        // The intro case gets no fade here; the others fade from opaque to transparent over 60
        // ticks.
        EXPECT_EQ(instance->effects->ticks_left, c.fades_in ? 60 : 0) << c.what;
        if(c.fades_in)
        {
            EXPECT_FLOAT_EQ(instance->effects->from_color.a, 1.0f) << c.what;
            EXPECT_FLOAT_EQ(instance->effects->to_color.a, 0.0f) << c.what;
        }
    }
}

// By the time the start fails the screen may already be black, so returning to the title needs a
// fade of its own. The menu changes from the dynamic one to the main menu, and the state does not
// stay in the hand-over.
TEST_F(HandOverTest, AGameThatCannotStartLeavesThePlayerOnTheTitle)
{
    instance->game.mode = QB_MODE_PUZZLE;
    instance->current_menu = QB_MENU_DYNAMIC;
    initialize_result = false;
    qb_title_to_game_logic(instance);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->effects->ticks_left, 60);
}
