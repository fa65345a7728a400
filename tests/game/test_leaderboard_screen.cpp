// The leaderboard and high-score screens: rows of 21 letter cells built from a
// board (names shortened with an ellipsis, values at the right edge, descriptions),
// outside names that carry format specifiers, backslashes and invalid UTF-8 drawn
// as plain cells, the loading rows, the mode and type arrows with their steps, and
// where DONE leads.
#include "game/instance.h"
#include "game/leaderboard.h"
#include "game/leaderboard_internal.h"
#include "game/leaderboard_screen.h"
#include "game/leaderboard_screen_internal.h"
#include "game/menu.h"
#include "game/menu_common.h"
#include "game/scoring.h"
#include "modules/dictionary.h"
#include "online/leaderboard.h"
#include "r7f/async_loader.h"
#include "r7f/utf8.h"
#include "support/dictionary.h"
#include "support/menu_instance.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Running totals filled by the drawing stubs below. The cell count is set back to zero before each
// row is rendered, while the texts pile up over the whole run so that a search can be made through
// them afterwards.
int tiles_drawn = 0;
std::vector<std::string> texts_drawn;

void count_tile(const QB_TILE *, ALLEGRO_COLOR, float, float, float, int w, int, int)
{
    tiles_drawn += w; // a row of tiles is drawn as one strip of w cells
}

void keep_text(const R7F_FONT *, ALLEGRO_COLOR, float, float, float, int, const char *text)
{
    texts_drawn.push_back(text);
}

// Reports success without touching audio, so rendering can go on without a sound being played.
bool no_sample(ALLEGRO_SAMPLE *, float, float, float)
{
    return true;
}

// The truncation works in place on an Allegro string, so the C text is copied into it first. The
// result is copied out before the free, because al_cstr points into the string's own buffer.
std::string shorten(const std::string &text, unsigned n)
{
    ALLEGRO_USTR *s = al_ustr_new(text.c_str());
    _qb_truncate_string(s, n);
    std::string out = al_cstr(s);
    al_ustr_free(s);
    return out;
}

// Gives each test a menu instance with a two-word dictionary, a profile named GUEST and no board.
// Tests either build rows straight from a single entry, or install a whole board and read the menu
// that is built from it.
class LeaderboardScreen : public QbMenuInstance
{
protected:
    void SetUp() override
    {
        QbMenuInstance::SetUp();
        // Line order gives the indexes used throughout: CAT is 0 and the 24-letter word is 1.
        // Indexes such as 7 or 99 therefore lie outside the dictionary.
        instance->dictionary = qb_load_test_dictionary("screen_words.txt", "CAT 50\nPNEUMONOULTRAMICROSCOPIC 1\n");
        ASSERT_NE(instance->dictionary, nullptr);
        snprintf(instance->profile->name, sizeof(instance->profile->name), "GUEST");
    }

    void TearDown() override
    {
        // The board and the dictionary are reached through the instance, so they are released
        // before the base class tears it down.
        qb_free_leaderboard_data(instance);
        qb_destroy_dictionary(instance->dictionary);
        QbMenuInstance::TearDown();
    }

    // a downloaded board of entries {name, scrambled score, extra}
    void show_board(const std::vector<std::vector<const char *>> &entries)
    {
        // Room for ten entries, so a test must pass no more than ten. Names and extras become heap
        // copies, and a null stays null to stand for a field that did not arrive.
        R7NET_LEADERBOARD *board = r7net_create_leaderboard(10);
        ASSERT_NE(board, nullptr);
        for(size_t i = 0; i < entries.size(); i++)
        {
            board->entry[i]->name = entries[i][0] ? strdup(entries[i][0]) : nullptr;
            // The score is stored as given, still scrambled, unlike in entry() below: "1038" shows
            // on the screen as 1 and "1067" as 2.
            board->entry[i]->score = atoi(entries[i][1]);
            board->entry[i]->extra = entries[i][2] ? strdup(entries[i][2]) : nullptr;
        }
        board->entries_filled = static_cast<int>(entries.size());
        // The previous board goes before the new pointer is stored. The other way round, the call
        // would release the board just built.
        qb_free_leaderboard_data(instance);
        instance->leaderboard = board;
    }

    // Takes a plain score and scrambles it. The entry only borrows the two strings, so they must
    // outlive it and it must not be handed to anything that frees its fields.
    R7NET_LEADERBOARD_ENTRY entry(const char *name, int score, const char *extra)
    {
        return {const_cast<char *>(name), qb_obfuscate_score(score), const_cast<char *>(extra)};
    }
};

TEST(LeaderboardText, ShorteningCutsToCellsWithAnEllipsis)
{
    // The limit counts cells, and the ellipsis "\." is one cell written with two characters.
    // PLAYER cut to 5 keeps four letters plus the ellipsis. "AB  CD" cut to 4 first keeps "AB ",
    // then loses the space, so the result is only three cells long.
    struct Case
    {
        const char *text;
        unsigned n;
        const char *expected;
    } cases[] = {
        {"PLAYER", 6, "PLAYER"},           {"PLAYER", 9, "PLAYER"},
        {"PLAYER", 5, "PLAY\\."},          {"AB  CD", 4, "AB\\."},  // trailing spaces go
        {"ABC", 1, "\\."},                 {"Zo\xc3\xab\xc3\xab", 3, "Zo\\."},     {"\xc3\xab\xc3\xab\xc3\xab\xc3\xab", 3, "\xc3\xab\xc3\xab\\."},
        // a byte that is no character is one cell, as the menu draws it
        {"\x80\x80\x80\x80", 3, "\x80\x80\\."},  {"\xf4\x90\x80\x80hi", 3, "\xf4\x90\\."},
        {"\xe2\x82" "abc", 4, "\xe2\x82" "a\\."},
    };
    for(const Case &c : cases)
        EXPECT_EQ(shorten(c.text, c.n), c.expected) << c.text << " to " << c.n;
}

TEST_F(LeaderboardScreen, RowsFillTwentyOneCellsWithTheValueAtTheRightEdge)
{
    const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string name20 = "ABCDEFGHIJKLMNOPQRST";
    // The name gives way to the value. With score 7, the 25-letter name keeps 18 letters, then
    // come the ellipsis, a space and the digit: 18 + 1 + 1 + 1 = 21. For best words the extra is a
    // dictionary index and the word takes the value's place, leaving the score to the description.
    // For high scores the extra appears only in the puzzle slot's description, and not when it is
    // empty.
    struct Case
    {
        std::string name;
        int score;
        const char *extra;
        int slot, type;
        std::string caption, description;
    } cases[] = {
        {"PLAYERONE", 123456, "0", 0, QB_LEADERBOARD_HIGH_SCORE, "PLAYERONE      123456", "PLAYERONE - 123456"},
        {name25, 7, nullptr, 0, QB_LEADERBOARD_HIGH_SCORE, name25.substr(0, 18) + "\\. 7", name25 + " - 7"},
        {name20, 12, "1", 2, QB_LEADERBOARD_BEST_WORD, name20.substr(0, 17) + "\\.  \\.",
         name20 + " - 12 (PNEUMONOULTRAMICROSCOPIC)"},
        {"ANN", 9, "0", 1, QB_LEADERBOARD_BEST_WORD, "ANN               CAT", "ANN - 9 (CAT)"},
        {"BOB", 40, "3", 1, QB_LEADERBOARD_HIGH_SCORE, "BOB                40", "BOB - 40 (3 Unused)"},
        {"BOB", 40, "", 1, QB_LEADERBOARD_HIGH_SCORE, "BOB                40", "BOB - 40"},
        {"EVE", 5, "99", 0, QB_LEADERBOARD_BEST_WORD, "EVE" + std::string(18, ' '), "EVE - 5 ()"}, // no such word
        {"", 3, nullptr, 0, QB_LEADERBOARD_HIGH_SCORE, std::string(20, ' ') + "3", " - 3"},
    };
    for(const Case &c : cases)
    {
        R7NET_LEADERBOARD_ENTRY e = entry(c.name.c_str(), c.score, c.extra);
        QB_LEADERBOARD_ROW row = _qb_leaderboard_row(&e, c.slot, c.type, instance->dictionary);
        EXPECT_EQ(row.caption, c.caption) << c.name;
        EXPECT_EQ(row.description, c.description) << c.name;
        if(c.caption.size() > 3)
        {
            // Cells are counted here, not bytes: the shortened 25-letter row is 22 bytes long but
            // 21 cells wide.
            EXPECT_EQ(qb_menu_get_element_characters(row.caption.c_str()), 21) << c.name;
        }
    }
}

// Names as a hostile service may send them: nothing in them is read as a format or
// an escape beyond its own cell, and invalid bytes never stall the walk.
TEST_F(LeaderboardScreen, HostileNamesAreShownAsPlainCells)
{
    // Besides format specifiers, the names cover backslashes that could pair with the padding
    // after them, a sequence cut off early, an overlong form, a surrogate, a code point above
    // U+10FFFF, and 30 stray bytes that also force shortening.
    const std::string names[] = {"%s%n%x%d", "END\\", "\\\\\\", "A\\\\B", "\xff\xfe\xc3", "\xe2\x82", "x\ty\r\nz",
                                 "%1$s%99999999d", "\xf4\x90\x80\x80hi", "\xc0\xaf\xed\xa0\x80",
                                 std::string(30, '\x80'), "\\\xf4\x90\x80\x80"};
    for(const std::string &name : names)
    {
        R7NET_LEADERBOARD_ENTRY e = entry(name.c_str(), 42, nullptr);
        QB_LEADERBOARD_ROW row = _qb_leaderboard_row(&e, 0, QB_LEADERBOARD_HIGH_SCORE, instance->dictionary);
        EXPECT_EQ(qb_menu_get_element_characters(row.caption.c_str()), 21) << name;
        // The value must still sit at the right edge, which shows that nothing in the name
        // consumed or shifted the cells after it.
        EXPECT_EQ(row.caption.substr(row.caption.size() - 2), "42") << name;
        EXPECT_EQ(row.description.substr(row.description.size() - 5), " - 42") << name;
        EXPECT_TRUE(r7f_utf8_valid(row.description.data(), row.description.size()))
            << "the description of " << name << " is valid UTF-8";
    }
    // the whole screen with such names draws 21 tiles per row
    show_board({{"%s%n%x", "1038", nullptr}, {"END\\", "1038", nullptr}, {"\xff\xfe", "1038", nullptr},
                {"\xf4\x90\x80\x80hi", "1038", nullptr}});
    ASSERT_TRUE(qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance));
    // The menu's output functions are global, so they are saved here and put back after the loop.
    // The checks in between are EXPECTs, which do not return early and so cannot skip the restore.
    QB_MENU_OUTPUT saved = qb_menu_output;
    qb_menu_output = {count_tile, keep_text, no_sample};
    R7F_GUI *menu = instance->menu[QB_MENU_DYNAMIC];
    // The type caption is followed by its two arrows, so the first board row is three elements
    // further on.
    int first_row = find("HIGH SCORE") + 3;
    for(int i = 0; i < 4; i++)
    {
        tiles_drawn = 0;
        r7f_render_gui_element(menu, first_row + i, false, 0);
        EXPECT_EQ(tiles_drawn, 21) << "row " << i;
    }
    qb_menu_output = saved;
    // Letters reach the font one at a time, so a percent sign taken literally shows up as a text
    // of its own.
    EXPECT_NE(std::find(texts_drawn.begin(), texts_drawn.end(), "%"), texts_drawn.end()) << "drawn as a letter";
}

TEST_F(LeaderboardScreen, TheScreenShowsLandedRowsOrLoadingRows)
{
    // nothing landed yet: ten loading rows and CANCEL
    ASSERT_TRUE(qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance));
    // Six header elements, ten rows and the last one make 17; the board's rows start at index 6.
    std::vector<std::string> loading = {"CASUAL MODE", "<", ">", "HIGH SCORE", "<", ">"};
    loading.insert(loading.end(), 10, "...");
    loading.push_back("CANCEL");
    EXPECT_EQ(captions(), loading);

    // Three of ten entries are filled, the last with neither name nor extra. Indexes 6 to 8 show
    // them, 9 to 15 stay "...", and the last row turns from CANCEL into DONE because a board is
    // there.
    show_board({{"ANN", "1038", "0"}, {"BOB", "1067", "0"}, {nullptr, "-1", nullptr}});
    ASSERT_TRUE(qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance));
    std::vector<QbMenuRow> shown = rows();
    ASSERT_EQ(shown.size(), 17u);
    EXPECT_EQ(shown[6].caption, "ANN" + std::string(17, ' ') + "1");
    EXPECT_EQ(shown[7].description, "BOB - 2");
    EXPECT_EQ(shown[8].caption.substr(shown[8].caption.size() - 2), "-1");
    for(int i = 9; i < 16; i++)
        EXPECT_EQ(shown[i].caption, "...") << i;
    EXPECT_EQ(shown[16].caption, "DONE");
    EXPECT_EQ(shown[16].procedure, qb_menu_proc_leaderboards_done);
    // layout: every element in the small cells, rows 32 apart, centred in the screen
    for(const QbMenuRow &row : shown)
        EXPECT_EQ(row.font, QB_MENU_FONT_SMALL) << row.caption;
    EXPECT_EQ(shown[7].y - shown[6].y, 32);
    // 416 is 13 steps of 32 from the mode line to the last row.
    EXPECT_EQ(shown[16].y - shown[0].y, 416);

    // after a game, while its board is still on its way
    qb_free_leaderboard_data(instance);
    // With this set, the mode's arrows are left out, so the header shrinks from six elements to
    // four.
    instance->highlight_on = 1;
    ASSERT_TRUE(qb_create_leaderboard_menu(1, QB_LEADERBOARD_BEST_WORD, instance));
    std::vector<std::string> after_game = {"PUZZLE MODE", "BEST WORDS", "<", ">"};
    after_game.insert(after_game.end(), 10, "...");
    after_game.push_back("CANCEL");
    EXPECT_EQ(captions(), after_game) << "after a game only the type arrows";
}

TEST_F(LeaderboardScreen, ModeStepsSkipLockedModesAndWrap)
{
    // One flag per story, and stories take the slots from 24 on, after casual 0, puzzle 1 and guru
    // 2. Here 24 and 26 are open and 25 is locked.
    const uint8_t unlocked[] = {1, 0, 1};
    const uint8_t none[] = {0, 0, 0};
    struct Case
    {
        // "highest" is the last ordinary mode on offer: 1 leaves guru out, 2 includes it. From
        // slot 24 with highest 1, next passes over 25 to 26 and previous drops to 1. Slots that
        // are not on offer, such as 2 above the limit or 10 between the ranges, still step to a
        // valid neighbour.
        int slot, highest, stories;
        const uint8_t *open;
        int next, previous;
    } cases[] = {
        {0, 1, 3, unlocked, 1, 26},   // back from casual: the last open story
        {1, 1, 3, unlocked, 24, 0},   // puzzle to the first story when guru is locked
        {2, 2, 3, unlocked, 24, 1},
        {24, 1, 3, unlocked, 26, 1},  // story 1 is locked: skipped both ways
        {26, 1, 3, unlocked, 0, 24},
        {24, 2, 3, unlocked, 26, 2},
        {1, 1, 3, none, 0, 0},        // no story open
        {0, 2, 3, none, 1, 2},
        {0, 1, 0, nullptr, 1, 1},     // no stories at all
        {1, 1, 0, nullptr, 0, 0},
        {2, 1, 3, unlocked, 24, 1},   // a mode above the highest allowed
        {10, 2, 3, unlocked, 24, 2},
    };
    for(const Case &c : cases)
    {
        EXPECT_EQ(_qb_leaderboard_next_slot(c.slot, c.highest, c.stories, c.open), c.next) << c.slot;
        EXPECT_EQ(_qb_leaderboard_previous_slot(c.slot, c.highest, c.stories, c.open), c.previous) << c.slot;
    }
    // the high-score screen reaches every mode, locked or not
    struct Step
    {
        // Only the number of stories matters here: three make 26 the last slot, and with none,
        // guru wraps straight to casual.
        int slot, stories, next, previous;
    } steps[] = {
        {0, 3, 1, 26}, {2, 3, 24, 1}, {24, 3, 25, 2}, {26, 3, 0, 25}, {1, 3, 2, 0},
        {0, 0, 1, 2},  {2, 0, 0, 1},
    };
    for(const Step &s : steps)
    {
        EXPECT_EQ(_qb_high_scores_next_slot(s.slot, s.stories), s.next) << s.slot << "/" << s.stories;
        EXPECT_EQ(_qb_high_scores_previous_slot(s.slot, s.stories), s.previous) << s.slot << "/" << s.stories;
    }
}

TEST_F(LeaderboardScreen, GuruIsOfferedOnceUnlockedOrTheFirstStoryIsDone)
{
    make_levels({3}, 1, {"main"});
    EXPECT_EQ(_qb_leaderboard_highest_slot(instance), QB_MODE_PUZZLE);
    // One short of the three steps that complete the story, to pin the threshold exactly.
    instance->profile->story_progress[0] = 3 * QB_STORY_PROGRESS_STEP - 1;
    EXPECT_EQ(_qb_leaderboard_highest_slot(instance), QB_MODE_PUZZLE);
    instance->profile->story_progress[0] = 3 * QB_STORY_PROGRESS_STEP;
    EXPECT_EQ(_qb_leaderboard_highest_slot(instance), QB_MODE_GURU);
    // Progress is cleared so that the flag alone has to unlock guru.
    instance->profile->story_progress[0] = 0;
    instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    EXPECT_EQ(_qb_leaderboard_highest_slot(instance), QB_MODE_GURU);
}

TEST_F(LeaderboardScreen, ArrowsRebuildKeepTheSelectionAndAskForTheBoard)
{
    make_levels({2}, 1, {"main"});
    // The arrows act on the current menu, so the dynamic one has to be current before anything is
    // chosen.
    instance->current_menu = QB_MENU_DYNAMIC;
    show_board({{"ANN", "1038", "0"}});
    ASSERT_TRUE(qb_create_leaderboard_menu(0, QB_LEADERBOARD_HIGH_SCORE, instance));
    choose(2); // the mode's ">"
    EXPECT_EQ(instance->leaderboard_mode_slot, QB_MODE_PUZZLE);
    // The board belonged to the mode just left, so it is dropped and a new download is asked for.
    EXPECT_EQ(instance->leaderboard, nullptr) << "the old board is gone";
    EXPECT_TRUE(instance->download_request);
    EXPECT_EQ(captions()[0], "PUZZLE MODE");
    // The selection stays on the arrow that was pressed, so a player can keep stepping through the
    // modes.
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->selected, 2);
    choose(4); // the type's "<"
    EXPECT_EQ(instance->leaderboard_type, QB_LEADERBOARD_BEST_WORD);
    EXPECT_EQ(captions()[3], "BEST WORDS");
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->selected, 4);
    choose(5);
    EXPECT_EQ(instance->leaderboard_type, QB_LEADERBOARD_HIGH_SCORE);
    choose(2); // to the first story (guru is locked)
    EXPECT_EQ(instance->leaderboard_mode_slot, QB_MODE_STORY);
    EXPECT_EQ(captions()[0], "main");
    choose(1);
    EXPECT_EQ(instance->leaderboard_mode_slot, QB_MODE_PUZZLE);
}

TEST_F(LeaderboardScreen, DoneLeadsBackToWhereTheScreenWasReachedFrom)
{
    // Only a story game that is over goes on to a new state with its own menu; the other finished
    // games keep their state and get the retry menu. From the title, the mode left over from an
    // earlier game makes no difference.
    struct Case
    {
        int state, mode;
        int state_after, menu_after;
    } cases[] = {
        {QB_STATE_TITLE_LEADERBOARDS, QB_MODE_STORY, QB_STATE_TITLE, QB_MENU_GAME},
        {QB_STATE_GAME_DONE, QB_MODE_CASUAL, QB_STATE_GAME_DONE, QB_MENU_RETRY},
        {QB_STATE_GAME_OVER_WAIT, QB_MODE_GURU, QB_STATE_GAME_OVER_WAIT, QB_MENU_RETRY},
        {QB_STATE_GAME_OVER_WAIT, QB_MODE_STORY, QB_STATE_GAME_OVER, QB_MENU_GAME_OVER},
    };
    for(const Case &c : cases)
    {
        // The instance is shared by all cases, so the state, mode and current menu are set afresh
        // each time.
        instance->state = c.state;
        instance->game.mode = c.mode;
        instance->current_menu = QB_MENU_DYNAMIC;
        qb_menu_proc_leaderboards_done(instance, 0, nullptr);
        EXPECT_EQ(instance->state, c.state_after) << c.state << "/" << c.mode;
        EXPECT_EQ(instance->current_menu, c.menu_after) << c.state << "/" << c.mode;
    }
}

TEST_F(LeaderboardScreen, TheHighScoreScreenShowsTheProfilesBests)
{
    make_levels({2}, 1, {"main"});
    instance->profile->high_score[0] = 4321;
    // Index 0 is a real word, CAT; a slot without a best word holds -1 instead.
    instance->profile->best_word[0] = 0;
    instance->profile->best_word[1] = -1;
    instance->profile->best_word[2] = -1;
    instance->profile->best_word[24] = 7; // outside the dictionary
    ASSERT_TRUE(qb_create_high_scores_menu(0, 0, instance));
    std::vector<std::string> expected = {"GUEST", "CASUAL MODE", "CASUAL MODE", "<", ">", "HIGH SCORE",
                                         "4321",  "BEST WORD",   "CAT",         "DONE"};
    EXPECT_EQ(captions(), expected);
    std::vector<QbMenuRow> shown = rows();
    EXPECT_EQ(shown[0].font, QB_MENU_FONT_LARGE);
    EXPECT_EQ(shown[9].font, QB_MENU_FONT_LARGE);
    EXPECT_EQ(shown[9].y - shown[0].y, 232);

    instance->current_menu = QB_MENU_DYNAMIC;
    choose(3); // "<" from casual: the last story, even a locked one
    EXPECT_EQ(instance->leaderboard_mode_slot, QB_MODE_STORY);
    EXPECT_EQ(captions()[1], "main");
    EXPECT_EQ(captions()[8], "N/A") << "an index outside the dictionary";
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->selected, 3);
    // Back from the only story to guru, which this screen shows although the profile has not
    // unlocked it.
    choose(3);
    EXPECT_EQ(captions()[1], "GURU MODE");
    EXPECT_EQ(captions()[8], "N/A") << "the slot has no best word";
    choose(9);
    EXPECT_EQ(captions()[0], "GUEST");
    EXPECT_EQ(captions()[1], "HIGH SCORES") << "back on the profile menu";
}

} // namespace
