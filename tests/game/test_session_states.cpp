// The states around play without a display: the puzzle tally and its penalty, the
// personal high score and best word with their pending flags, the tally's delay to
// the done screen, the intro's start of play, the win's credits and its way back to
// the title, and the end of a game by quitting or by closing the program, which
// saves the profile and frees what the game held.
#include "game/effects.h"
#include "game/menu.h"
#include "game/preferences.h"
#include "game/scoring.h"
#include "game/session_states.h"
#include "game/session_states_internal.h"
#include "modules/dictionary.h"
#include "r7f/core.h"
#include "support/dictionary.h"
#include "support/session_fixture.h"

#include <vector>

namespace
{

// Runs the functions of the states around play on a fixture instance and checks what they leave in
// the game, in the profile in memory and in the profile file. Most tests write scores, words or
// input straight into the instance, then call one state's logic, either directly or through
// state_ticks, which also moves on the fade that some states wait for. Words travel as dictionary
// indices, so the small word list here fixes what word() can find. Tests that end a game load the
// saved file again, since the instance alone can't show what was written.
const char *const state_words = "ACT 50\n"
                                "CAT 50\n"
                                "DOG 50\n"
                                "JAZZ 50\n";

class StatesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base fixture must go first: the instance and root used below come from it.
        SessionTest::SetUp();
        instance->dictionary = qb_load_test_dictionary("states_dictionary.txt", state_words);
        ASSERT_NE(instance->dictionary, nullptr);
        instance->effects = qb_create_effects_data();
        // r7f_data_path is a global shared with the code under test. The old pointer is kept so
        // that TearDown can put it back, and the new one sends profile saves into the test's own
        // directory.
        saved_data_path = r7f_data_path;
        r7f_data_path = al_create_path_for_directory(root.c_str());
        profile_path = root + "/profile.dat";
        // A file left at this path would make profile_saved() report a save this test never made.
        // The result is ignored because the file is usually not there.
        unlink(profile_path.c_str());
    }

    void TearDown() override
    {
        // What SetUp added is released while the instance still exists, as these pointers are read
        // from it; the base teardown comes last.
        qb_destroy_dictionary(instance->dictionary);
        qb_destroy_effects_data(instance->effects);
        // At this point the global holds the path made in SetUp, so that one is destroyed and the
        // saved one restored. Swapping the two lines would destroy the wrong path.
        al_destroy_path(r7f_data_path);
        r7f_data_path = saved_data_path;
        SessionTest::TearDown();
    }

    // Looks a word up by text and gives its dictionary index, so the tests don't depend on the
    // order in which entries are stored. An unknown word gives -1, the same value that best_word
    // holds when there is no word.
    int word(const char *text)
    {
        for(int i = 0; i < instance->dictionary->count; i++)
            if(strcmp(instance->dictionary->entry[i].word, text) == 0)
                return i;
        return -1;
    }

    void play_words(const std::vector<const char *> &words)
    {
        QB_PLAYER &player = instance->game.players[0];
        // Resetting the count is enough to forget earlier words, as old entries past it no longer
        // count. There is no check against the size of the array, so lists must stay short.
        player.word_count = 0;
        for(const char *w : words)
            player.words[player.word_count++] = word(w);
    }

    /* every tile empty but the first n, which hold an "A" */
    void leave_letters(int n)
    {
        // With n = 0 the whole board becomes empty. Only the letter field is written; anything
        // else a tile holds stays as it was.
        for(int i = 0; i < QB_BOARD_TILES; i++)
            instance->game.tiles[i].letter = i < n ? 'A' : QB_TILE_EMPTY;
    }

    /* one logic tick of the state with the screen fade, as the program runs them */
    void state_ticks(void (*logic)(QB_INSTANCE *), int n)
    {
        // The logic runs before the fade moves on, so on each tick it sees the fade as the tick
        // before left it. With n = 0 nothing runs, which the tally test relies on for its one-tick
        // delays.
        for(int i = 0; i < n; i++)
        {
            logic(instance);
            qb_process_effects(instance->effects);
        }
    }

    // Tests for existence only. What was saved has to be checked by loading the file.
    bool profile_saved()
    {
        return access(profile_path.c_str(), F_OK) == 0;
    }

    // Value of the global path before SetUp replaced it, held until TearDown restores it.
    ALLEGRO_PATH *saved_data_path = nullptr;
    std::string profile_path;
};

TEST_F(StatesTest, ThePuzzleTallyChargesAHundredForEveryLetterLeftOver)
{
    // Held letters count along with the board: 2 tiles and "CAT" make 5, so 1000 becomes 500. A
    // score can't go below zero: 300 less 500 ends at 0. Casual and guru games report 0 unused
    // tiles and keep their score, even with letters left and a word held.
    struct Case
    {
        int mode;
        int letters_on_board;
        const char *held;
        int score;
        int unused;
        int score_after;
    } cases[] = {{QB_MODE_PUZZLE, 5, "", 1000, 5, 500},  {QB_MODE_PUZZLE, 0, "", 1000, 0, 1000},
                 {QB_MODE_PUZZLE, 2, "CAT", 1000, 5, 500}, {QB_MODE_PUZZLE, 5, "", 300, 5, 0},
                 {QB_MODE_CASUAL, 5, "", 1000, 0, 1000},  {QB_MODE_GURU, 5, "CAT", 1000, 0, 1000}};
    for(const Case &c : cases)
    {
        // Starting anew for each case matters because the popup count below is compared with fixed
        // numbers, so popups from an earlier case must not remain.
        ASSERT_TRUE(start(c.mode, 0, 0));
        leave_letters(c.letters_on_board);
        QB_PLAYER &player = instance->game.players[0];
        snprintf(player.word, sizeof(player.word), "%s", c.held);
        // The length is stored apart from the text and has to agree with it.
        player.word_length = static_cast<int32_t>(strlen(c.held));
        player.score = c.score;
        qb_game_tally_score(instance);
        EXPECT_EQ(instance->game.unused_tiles, c.unused) << c.mode << " " << c.letters_on_board;
        EXPECT_EQ(player.score, c.score_after) << c.mode << " " << c.letters_on_board;
        // With nothing to charge no popup appears, and the checks after this block apply only to a
        // game that paid a penalty.
        if(c.unused == 0)
        {
            EXPECT_EQ(instance->popup_queue.count, 0) << c.mode;
            continue;
        }
        EXPECT_EQ(player.word_length, 0) << "the held word is counted and cleared";
        ASSERT_EQ(instance->popup_queue.count, 2);
        EXPECT_STREQ(instance->popup_queue.message[0].text, ("Unused Tiles: " + std::to_string(c.unused)).c_str());
        EXPECT_EQ(instance->popup_queue.message[0].kind, QB_MESSAGE_POPUP_HIGH);
        // The popup names the full charge even when the score can't cover it: with 300 points and
        // 5 tiles it says 500, although only 300 are lost.
        EXPECT_STREQ(instance->popup_queue.message[1].text, ("Penalty: " + std::to_string(c.unused * 100)).c_str());
        EXPECT_EQ(instance->popup_queue.message[1].kind, QB_MESSAGE_POPUP);
    }
}

TEST_F(StatesTest, AHighScoreIsRecordedOnlyWhenBeatenAndIsLeftPendingForUpload)
{
    struct Case
    {
        int mode;
        int stored;
        int score;
        int unused;
        int high_after;
        int pending;
        // Expected leftover tiles stored beside the score. Puzzle keeps its 4, while guru sets a
        // new high with 3 unused tiles and still stores 0.
        int extra;
    } cases[] = {{QB_MODE_CASUAL, 0, 120, 0, 120, 1, 0},  // a first game
                 {QB_MODE_CASUAL, 0, 0, 0, 0, 0, 0},      // nothing scored, nothing recorded
                 {QB_MODE_CASUAL, 120, 120, 0, 120, 0, 0}, // an equal score is not a new one
                 {QB_MODE_GURU, 200, 120, 0, 200, 0, 0},
                 {QB_MODE_PUZZLE, 0, 300, 4, 300, 1, 4},   // puzzle keeps the tiles left over
                 {QB_MODE_GURU, 50, 51, 3, 51, 1, 0},
                 {QB_MODE_STORY, 10, 90, 0, 90, 1, 0}};
    for(const Case &c : cases)
    {
        QB_PROFILE *profile = instance->profile;
        profile->high_score[c.mode] = c.stored;
        // Clearing the flag and the extra value first means that anything found there afterwards
        // was written by this one call.
        profile->high_score_pending[c.mode] = 0;
        profile->high_score_extra[c.mode] = 0;
        instance->game.mode = c.mode;
        instance->game.unused_tiles = c.unused;
        instance->game.players[0].score = c.score;
        _qb_update_high_scores(instance);
        EXPECT_EQ(profile->high_score[c.mode], c.high_after) << c.mode << " " << c.stored << " " << c.score;
        EXPECT_EQ(profile->high_score_pending[c.mode], c.pending) << c.mode << " " << c.stored << " " << c.score;
        EXPECT_EQ(profile->high_score_extra[c.mode], c.extra) << c.mode << " " << c.stored << " " << c.score;
    }
}

TEST_F(StatesTest, TheBestWordIsTheFirstWithTheMostPointsAndReplacesOnlyALesserOne)
{
    // The cases below rest on JAZZ being worth more than CAT and on ACT and CAT being equal.
    // Checking that first makes a change in letter values show up here rather than as a puzzling
    // mismatch in the table.
    ASSERT_GT(qb_game_figure_total_points(instance->dictionary, word("JAZZ")),
              qb_game_figure_total_points(instance->dictionary, word("CAT")));
    ASSERT_EQ(qb_game_figure_total_points(instance->dictionary, word("ACT")),
              qb_game_figure_total_points(instance->dictionary, word("CAT")));
    // The count is the first index past the end, the nearest value that must be treated as no
    // stored word.
    const int count = instance->dictionary->count;
    // Two results are kept apart: the best word of this game and the best in the profile. With
    // JAZZ stored and CAT and ACT played, the game's best is CAT, yet the profile keeps JAZZ and
    // nothing becomes pending. For CAT then ACT the winner is CAT because it was played first,
    // although ACT stands earlier in the word list. Stored values outside the dictionary, such as
    // -7 or 1 << 30, must be replaced without being used as an index.
    struct Case
    {
        int stored;
        std::vector<const char *> words;
        const char *game_best;
        int stored_after;
        int pending;
    } cases[] = {{-1, {"CAT", "JAZZ", "DOG"}, "JAZZ", word("JAZZ"), 1},
                 {-1, {"CAT", "ACT"}, "CAT", word("CAT"), 1},         // the first of equals
                 {word("ACT"), {"CAT"}, "CAT", word("ACT"), 0},       // equal points keep the old word
                 {word("JAZZ"), {"CAT", "ACT"}, "CAT", word("JAZZ"), 0},
                 {word("CAT"), {"DOG", "JAZZ"}, "JAZZ", word("JAZZ"), 1},
                 {count, {"CAT"}, "CAT", word("CAT"), 1},             // a stored index past the end is none
                 {1 << 30, {"CAT"}, "CAT", word("CAT"), 1},
                 {-7, {"CAT"}, "CAT", word("CAT"), 1},
                 {word("ACT"), {}, nullptr, word("ACT"), 0}};          // no word, nothing recorded
    for(const Case &c : cases)
    {
        QB_PROFILE *profile = instance->profile;
        instance->game.mode = QB_MODE_CASUAL;
        profile->best_word[QB_MODE_CASUAL] = c.stored;
        profile->best_word_pending[QB_MODE_CASUAL] = 0;
        play_words(c.words);
        qb_game_update_best_flags(instance);
        // A null game_best stands for a game without words, for which the index must be -1.
        EXPECT_EQ(instance->game.best_word, c.game_best ? word(c.game_best) : -1) << c.stored;
        EXPECT_EQ(profile->best_word[QB_MODE_CASUAL], c.stored_after) << c.stored;
        EXPECT_EQ(profile->best_word_pending[QB_MODE_CASUAL], c.pending) << c.stored;
    }
}

TEST_F(StatesTest, TheTallyWaitsItsDelayThenRecordsTheGameAndOffersTheRetryOrTheLeaderboard)
{
    struct Case
    {
        int mode;
        bool uploads;
        // Logic ticks the tally lasts: 60 in puzzle mode, where the penalty popups can appear, and
        // 1 in the other modes listed.
        int ticks;
        int menu;
    } cases[] = {{QB_MODE_PUZZLE, false, 60, QB_MENU_RETRY},
                 {QB_MODE_CASUAL, false, 1, QB_MENU_RETRY},
                 {QB_MODE_GURU, false, 1, QB_MENU_RETRY},
                 {QB_MODE_CASUAL, true, 1, QB_MENU_DYNAMIC}};
    for(const Case &c : cases)
    {
        ASSERT_TRUE(start(c.mode, 0, 0));
        ticks(31);
        // Casual mode comes twice in the table. A 700 left from its first run would equal the
        // second run's score, and an equal score is not recorded as new.
        instance->profile->high_score[c.mode] = 0;
        instance->profile->high_score_pending[c.mode] = 0;
        instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = c.uploads;
        instance->download_request = false;
        // An empty board leaves a puzzle game nothing to be charged for, so its 700 points reach
        // the high score whole.
        leave_letters(0);
        play_words({"JAZZ"});
        instance->game.players[0].score = 700;
        qb_game_end(instance);
        ASSERT_EQ(instance->state, QB_STATE_GAME_TALLY);
        // Stops one tick short of the delay: 59 runs for puzzle, none for the rest. The single
        // tick further down must then make the change of state, which pins the delay exactly.
        state_ticks(qb_game_tally_logic, c.ticks - 1);
        EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY) << c.mode;
        EXPECT_EQ(instance->profile->high_score[c.mode], 0) << "recorded only when the tally is over";
        state_ticks(qb_game_tally_logic, 1);
        EXPECT_EQ(instance->state, QB_STATE_GAME_DONE) << c.mode;
        EXPECT_EQ(instance->current_menu, c.menu) << c.mode;
        // The request flag was cleared before the game ended, so it can only be set here by the
        // tally, and that must happen just when uploading is switched on.
        EXPECT_EQ(instance->download_request, c.uploads) << c.mode;
        const QB_PLAYER &player = instance->game.players[0];
        EXPECT_EQ(player.motion, QB_PLAYER_MOTION_FLY_AWAY);
        EXPECT_EQ(letter(player.column, player.row), QB_TILE_EMPTY);
        EXPECT_EQ(instance->profile->high_score[c.mode], 700) << c.mode;
        EXPECT_EQ(instance->profile->high_score_pending[c.mode], 1) << c.mode;
        EXPECT_EQ(instance->profile->best_word[c.mode], word("JAZZ")) << c.mode;
        EXPECT_EQ(instance->profile->best_word_pending[c.mode], 1) << c.mode;

        // the done screen keeps the character flying off the board
        float z = player.sprite.z;
        state_ticks(qb_game_done_logic, 10);
        EXPECT_EQ(instance->state, QB_STATE_GAME_DONE);
        EXPECT_LT(player.sprite.z, z) << c.mode;
    }
}

TEST_F(StatesTest, TheIntroStartsPlayOnTheKeptLevelWithItsNameUnlessATutorialFollows)
{
    // The level's name is shown as a message when tutorials are off. When a tutorial may follow,
    // the message list must stay empty.
    struct Case
    {
        bool tutorials_off;
        int banners;
    } cases[] = {{true, 1}, {false, 0}};
    for(const Case &c : cases)
    {
        ASSERT_TRUE(start(QB_MODE_STORY, 1, QB_GAME_INIT_NO_MUSIC));
        // Compared by address afterwards: the intro has to go on with this very object and not
        // load the level again.
        QB_LEVEL *level = instance->level;
        instance->profile->flags = c.tutorials_off ? QB_PROFILE_FLAG_NO_TUTORIALS : 0;
        instance->state = QB_STATE_GAME_INTRO;
        // Read after start, so a game counted there doesn't matter and the check sees just the one
        // added by the intro.
        int games = instance->profile->games_played;
        qb_game_intro_logic(instance);
        EXPECT_EQ(instance->state, QB_STATE_GAME);
        EXPECT_EQ(instance->level, level) << "the intro's level is kept";
        EXPECT_EQ(instance->profile->games_played, games + 1);
        EXPECT_EQ(instance->game.messages.count, c.banners);
        EXPECT_EQ(instance->cinema, nullptr);
    }
}

TEST_F(StatesTest, QuittingFromPauseWaitsForTheFadeThenSavesTheProfileAndFreesTheGame)
{
    ASSERT_TRUE(start(QB_MODE_CASUAL, 0, 0));
    ticks(31);
    instance->state = QB_STATE_GAME_QUIT;
    // Sets up by hand the fade that the quit state waits for, from clear to opaque black in 60
    // ticks. The first 30 ticks end halfway through it, when nothing may be saved or freed yet.
    qb_fade_to(instance->effects, al_map_rgba_f(0, 0, 0, 0), al_map_rgba_f(0, 0, 0, 1), 60);
    state_ticks(qb_game_quit_logic, 30);
    EXPECT_EQ(instance->state, QB_STATE_GAME_QUIT) << "the fade to black is still running";
    EXPECT_FALSE(profile_saved());
    // Together with the 30 ticks before, this allows up to 70, ten more than the fade needs. The
    // limit keeps the test from looping for ever if the state doesn't change.
    for(int i = 0; i < 40 && instance->state == QB_STATE_GAME_QUIT; i++)
        state_ticks(qb_game_quit_logic, 1);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_EQ(instance->game.players[0].sprite.cobject, nullptr);
    EXPECT_TRUE(instance->effects->active) << "the title fades in from black";
    // The new fade starts at full black, where the last one ended, so the picture doesn't jump
    // between the game and the title.
    EXPECT_FLOAT_EQ(instance->effects->from_color.a, 1.0f);
    ASSERT_TRUE(profile_saved());
    QB_PROFILE *saved = qb_load_profile(profile_path.c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->games_played, 1);
    // The loaded copy belongs to the test and is separate from the instance's profile.
    qb_destroy_profile(saved);
}

TEST_F(StatesTest, TheWinScrollsTheCreditsFasterWhileSelectIsHeldAndBackLeavesForTheTitle)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 2, 0));
    instance->game.story_completed = true;
    instance->game.players[0].score = 450;
    instance->state = QB_STATE_GAME_WIN;
    // A known start makes the scroll exact: one tick takes it to -1, and a tick with select held
    // takes off 16 more, giving -17.
    instance->credits.scroll = 0.0f;
    state_ticks(qb_game_win_logic, 1);
    EXPECT_FLOAT_EQ(instance->credits.scroll, -1.0f);
    instance->user_input.select.held = true;
    state_ticks(qb_game_win_logic, 1);
    EXPECT_FLOAT_EQ(instance->credits.scroll, -17.0f);
    instance->user_input.select.held = false;

    instance->user_input.back.pressed = true;
    state_ticks(qb_game_win_logic, 1);
    // The press must last a single tick; left set, it would be seen again on all the ticks of the
    // fade.
    instance->user_input.back.pressed = false;
    EXPECT_EQ(instance->win_flag, 1);
    EXPECT_TRUE(instance->effects->active);
    EXPECT_FLOAT_EQ(instance->effects->to_color.a, 1.0f) << "the ending fades to black";
    for(int i = 0; i < 70 && instance->state == QB_STATE_GAME_WIN; i++)
        state_ticks(qb_game_win_logic, 1);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_EQ(instance->profile->high_score[QB_MODE_STORY], 450);
    ASSERT_TRUE(profile_saved());
    QB_PROFILE *saved = qb_load_profile(profile_path.c_str());
    ASSERT_NE(saved, nullptr);
    // Finding the score in the file shows that the record was made before the profile was saved.
    // The pending flag is stored too, so it outlasts the program.
    EXPECT_EQ(saved->high_score[QB_MODE_STORY], 450);
    EXPECT_EQ(saved->high_score_pending[QB_MODE_STORY], 1);
    qb_destroy_profile(saved);
}

// A window closed mid-game ends the program through the shutdown, which must save
// the profile and free the game's levels (the one in play and the one preloading).
TEST_F(StatesTest, ClosingTheProgramMidGameSavesTheProfileAndFreesTheGame)
{
    ASSERT_TRUE(start(QB_MODE_STORY, 0, 0));
    ticks(2);
    // Preloading must have begun by now, or the check that the next level is freed would pass
    // without testing anything.
    ASSERT_NE(instance->next_level, nullptr);
    instance->level_list = nullptr; // the fixture's own list is not the program's to free
    qb_exit(instance);
    EXPECT_EQ(instance->level, nullptr);
    EXPECT_EQ(instance->next_level, nullptr);
    EXPECT_EQ(instance->game.players[0].sprite.cobject, nullptr);
    EXPECT_EQ(instance->game.sprites[0].cobject, nullptr);
    // The profile is gone from memory after the shutdown, so its contents can only be checked
    // through the file. The instance itself is still there to be read.
    EXPECT_EQ(instance->profile, nullptr);
    ASSERT_TRUE(profile_saved());
    QB_PROFILE *saved = qb_load_profile(profile_path.c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->games_played, 1);
    qb_destroy_profile(saved);
    // Undoes the detachment above so that teardown meets the instance as the fixture had set it
    // up.
    instance->level_list = &list;
}

} // namespace
