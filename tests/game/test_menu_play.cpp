// The play menus: which rows GAME TYPE and a story's menu show for a profile's
// progress and unlock flag, the level pages, SELECT STORY and SELECT PLAYLIST with
// locked and nameless stories, the characters each mode needs, START GAME's level
// choice with the remembered level, the playlists, the game start, and escape on
// every menu. Every row is chosen through the real menu input, so a menu rebuilt
// inside its own procedure is never touched again (the suite runs under ASan too).
#include "game/menu_play.h"
#include "game/menu_play_internal.h"
#include "game/scoring.h"
#include "support/menu_instance.h"

#include "r7f/rng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Captions are compared as whole lists, so a missing, extra or misplaced row fails the same check.
typedef std::vector<std::string> Captions;

// Fixture for the menus that lead to a game. They are rebuilt into the single QB_MENU_DYNAMIC
// slot, so a test sets profile and levels first, opens GAME TYPE and then follows the captions
// from menu to menu.
class PlayMenu : public QbMenuInstance
{
protected:
    void SetUp() override
    {
        QbMenuInstance::SetUp();
        // The order fixes the indices: Guru is character 0 and Quorblex Guy is character 1, the
        // numbers the tests compare with.
        add_character("Guru");
        add_character("Quorblex Guy");
    }

    // Builds the menu from the profile and level list as they stand at the call, so changes made
    // later show only after it is opened again.
    void open_game_type()
    {
        ASSERT_TRUE(qb_create_play_mode_menu(instance));
        qb_select_menu(QB_MENU_DYNAMIC, instance);
    }

    // the main story of five levels with that progress and unlock flag
    void main_story(uint32_t progress, bool unlocked)
    {
        // Progress and flag are set before make_levels, as no separate update of the unlocked
        // levels follows. The flag is only ever added here, so a case that needs it off must start
        // from a fresh fixture.
        instance->profile->story_progress[0] = progress;
        if(unlocked)
            instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
        make_levels({5}, 0, {"QUEST"});
    }

    // Checks the common result of every way into a game: the title fades to black and player 0
    // starts at the given level. The state stays as it is, so a test that goes on sets it back to
    // the title itself.
    void expect_game_start(int level)
    {
        EXPECT_EQ(instance->state, QB_STATE_TITLE_TO_GAME);
        EXPECT_EQ(instance->game.players[0].start_level, level);
        EXPECT_TRUE(fading(0.0f, 1.0f));
    }
};

TEST_F(PlayMenu, GameTypeAndStoryMenuFollowProgressAndTheUnlockFlag)
{
    struct Case
    {
        // Each level passed is worth 150. With five levels, 300 is two levels passed, or 300 / 750
        // = 40%: CONTINUE starts level 2, and levels 0 to 2 can be selected. At 750 nothing is
        // left to continue. The unlock flag opens all five levels and the GURU row but leaves the
        // percentage at 0.
        uint32_t progress;
        bool unlocked;
        Captions game_type;
        const char *description;
        Captions story;
        int continue_level;  // -1 without CONTINUE
        int selectable;      // rows of SELECT LEVEL, 0 without it
    } cases[] = {
        {0, false, {"GAME TYPE", "QUEST", "CASUAL", "PUZZLE", "SCENE", "BACK"}, "Story Mode (Progress: 0%)",
         {"QUEST", "PLAY", "BACK"}, -1, 0},
        {300, false, {"GAME TYPE", "QUEST", "CASUAL", "PUZZLE", "SCENE", "BACK"}, "Story Mode (Progress: 40%)",
         {"QUEST", "CONTINUE", "SELECT LEVEL", "WATCH INTRO", "BACK"}, 2, 3},
        {750, false, {"GAME TYPE", "QUEST", "CASUAL", "PUZZLE", "GURU", "SCENE", "BACK"},
         "Story Mode (Progress: 100%)", {"QUEST", "SELECT LEVEL", "WATCH INTRO", "WATCH ENDING", "BACK"}, -1, 5},
        {0, true, {"GAME TYPE", "QUEST", "CASUAL", "PUZZLE", "GURU", "SCENE", "BACK"}, "Story Mode (Progress: 0%)",
         {"QUEST", "CONTINUE", "SELECT LEVEL", "WATCH INTRO", "WATCH ENDING", "BACK"}, 0, 5},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "progress " << c.progress << " unlocked " << c.unlocked);
        // Runs the fixture by hand to give each case a new profile, so no flag or progress comes
        // over from the case before.
        TearDown();
        SetUp();
        main_story(c.progress, c.unlocked);
        open_game_type();
        EXPECT_EQ(captions(), c.game_type);
        EXPECT_EQ(rows()[1].description, c.description);

        choose("QUEST");
        EXPECT_EQ(instance->game.mode, QB_MODE_STORY);
        EXPECT_EQ(instance->game.players[0].character, 1);
        EXPECT_EQ(captions(), c.story);
        if(c.continue_level >= 0)
        {
            choose("CONTINUE");
            expect_game_start(c.continue_level);
            // CONTINUE has started a game, so the title state and the menus are set up again
            // before the other rows are tried.
            instance->state = QB_STATE_TITLE;
            open_game_type();
            choose("QUEST");
        }
        if(c.selectable > 0)
        {
            choose("SELECT LEVEL");
            Captions expected = {"SELECT LEVEL"};
            for(int i = 0; i < c.selectable; i++)
                expected.push_back(level_name(i));
            expected.push_back("BACK");
            EXPECT_EQ(captions(), expected);
            // The title takes row 0, so level i stands in row i + 1 and the row numbered
            // c.selectable holds level c.selectable - 1.
            choose(c.selectable); // the last level listed
            expect_game_start(c.selectable - 1);
        }
    }
}

// The start level also carries the two ends of a story: -1 begins before the first level with the
// intro, and for five levels 5 goes to the ending. PLAY in a story not yet begun gives the same -1
// as WATCH INTRO.
TEST_F(PlayMenu, StoryRowsStartAtTheIntroOrTheEnding)
{
    main_story(750, false);
    open_game_type();
    choose("QUEST");
    choose("WATCH ENDING");
    expect_game_start(5); // one past the last level: straight to the ending
    open_game_type();
    choose("QUEST");
    choose("WATCH INTRO");
    expect_game_start(-1);
    TearDown();
    SetUp();
    main_story(0, false);
    open_game_type();
    choose("QUEST");
    choose("PLAY");
    expect_game_start(-1);
}

TEST_F(PlayMenu, TheGameStartFinishesTheMenuSong)
{
    make_levels({}, 3);
    instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
    // Called directly, without a menu, so that the song's fade is tested apart from the way a
    // level is picked.
    _qb_menu_start_game(instance, 2);
    expect_game_start(2);
    EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 60.0f);
}

// Measures from the title row: the first list row is 48 below it and the others follow every 32.
// After three list rows BACK stands at 48 + 96 + 8 = 152, in the larger menu's font 0 and not the
// list's font 1.
TEST_F(PlayMenu, ListRowsStandOnTheListPositions)
{
    make_levels({}, 2);
    open_game_type();
    choose("CASUAL");
    choose("SELECT LEVEL");
    std::vector<QbMenuRow> list = rows();
    ASSERT_EQ(list.size(), 5u); // title, RANDOM LEVEL, two levels, BACK
    int top = list[0].y;
    for(size_t i = 1; i < 4; i++)
    {
        EXPECT_EQ(list[i].y - top, 48 + 32 * static_cast<int>(i - 1)) << i;
        EXPECT_EQ(list[i].font, 1);
        // List rows own their caption data, unlike the title and BACK, whose flags lack it.
        EXPECT_EQ(list[i].flags, R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_OWN_DATA);
    }
    EXPECT_EQ(list[4].y - top, 48 + 32 * 3 + 8);
    EXPECT_EQ(list[4].font, 0);
    EXPECT_EQ(list[4].flags, R7F_GUI_FLAG_CENTRED);
    EXPECT_EQ(list[0].flags, R7F_GUI_FLAG_CENTRED | R7F_GUI_FLAG_STATIC);
}

// Follows NEXT PAGE to the end and then goes one page back. Twenty levels give pages of 9, 9 and
// 2; eighteen give two full pages with no empty third; nine fit on one page without paging rows.
TEST_F(PlayMenu, LevelPagesHoldNineLevelsEach)
{
    struct Case
    {
        int levels;
        // Two captions for each page: the row above its levels and the row below them. An empty
        // second one means there is no further page, and the test then expects BACK right after
        // the levels.
        std::vector<Captions> pages; // what each page shows around its levels
        std::vector<int> first_levels;
    } cases[] = {
        {20, {{"RANDOM LEVEL", "NEXT PAGE >>"}, {"<< PREVIOUS PAGE", "NEXT PAGE >>"}, {"<< PREVIOUS PAGE", ""}},
         {0, 9, 18}},
        {18, {{"RANDOM LEVEL", "NEXT PAGE >>"}, {"<< PREVIOUS PAGE", ""}}, {0, 9}},
        {9, {{"RANDOM LEVEL", ""}}, {0}},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.levels << " levels");
        TearDown();
        SetUp();
        make_levels({}, c.levels);
        open_game_type();
        choose("PUZZLE");
        choose("SELECT LEVEL");
        for(size_t page = 0; page < c.pages.size(); page++)
        {
            SCOPED_TRACE(testing::Message() << "page " << page);
            EXPECT_EQ(instance->level_page, static_cast<int>(page));
            Captions expected = {"SELECT LEVEL", c.pages[page][0]};
            int first = c.first_levels[page];
            // Stops at nine levels or at the end of the list, whichever comes first; the third
            // page of twenty starts at 18 and shows only 18 and 19.
            for(int level = first; level < first + 9 && level < c.levels; level++)
                expected.push_back(level_name(level));
            if(!c.pages[page][1].empty())
                expected.push_back(c.pages[page][1]);
            expected.push_back("BACK");
            EXPECT_EQ(captions(), expected);
            if(!c.pages[page][1].empty())
                choose("NEXT PAGE >>");
        }
        EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
        if(c.pages.size() > 1)
        {
            choose("<< PREVIOUS PAGE");
            // The loop ends on the last page, so one step back from the third page, number 2, must
            // give page 1.
            EXPECT_EQ(instance->level_page, static_cast<int>(c.pages.size()) - 2);
        }
    }
}

TEST_F(PlayMenu, AChosenLevelIsRememberedAndStartGamePlaysIt)
{
    make_levels({}, 20);
    open_game_type();
    choose("CASUAL");
    EXPECT_EQ(captions(), (Captions{"CASUAL MODE", "SELECT LEVEL", "START GAME", "BACK"}));
    choose("SELECT LEVEL");
    choose("NEXT PAGE >>");
    // The second page holds levels 9 to 17, so this caption exists only after NEXT PAGE was
    // chosen.
    choose("L12");
    // The choice is stored by name and not by number. START GAME has to turn the name back into
    // level 12.
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Level"), "L12");
    EXPECT_EQ(captions(), (Captions{"CASUAL MODE", "SELECT LEVEL", "START GAME", "BACK"}));
    choose("START GAME");
    expect_game_start(12);

    instance->state = QB_STATE_TITLE;
    open_game_type();
    choose("CASUAL");
    choose("SELECT LEVEL");
    choose("RANDOM LEVEL");
    // RANDOM LEVEL removes the key altogether, so the next START GAME finds nothing remembered.
    EXPECT_EQ(al_get_config_value(r7f_user_data, "Preferences", "Level"), nullptr);
}

// Each stored value here must lead to a random draw, which the test predicts by drawing the same
// number from a copy of the generator. The lower-case name would match level 12 if case were
// ignored.
TEST_F(PlayMenu, StartGameFallsBackToARandomUnlockedLevel)
{
    // nothing remembered, a story level still locked, a level no longer installed,
    // and a name that differs in case only
    struct Case
    {
        const char *stored;
    } cases[] = {{nullptr}, {"L03"}, {"GONE"}, {"l12"}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        TearDown();
        SetUp();
        // story levels L00 to L04 (only L00 unlocked at progress 0) and free L05 to L14
        make_levels({5}, 10);
        if(c.stored)
            al_set_config_value(r7f_user_data, "Preferences", "Level", c.stored);
        r7f_srand(&instance->rng_state, 1234);
        // Copying the state lets the test make its own draw without moving the instance's
        // generator on; both then start from the same seed.
        R7F_RNG_STATE copy = instance->rng_state;
        int count = instance->level_list->unlocked_count;
        // One open story level and ten free ones. The ASSERT also keeps the remainder below from
        // dividing by zero.
        ASSERT_EQ(count, 11);
        // The draw is made unsigned before the remainder is taken, so a negative number cannot
        // give an index below zero.
        int expected = instance->level_list->unlocked_levels[static_cast<unsigned>(r7f_rand(&copy)) % count];
        EXPECT_EQ(_qb_menu_play_choose_level(instance), expected);
    }
    // a remembered level that is unlocked is played without a draw
    al_set_config_value(r7f_user_data, "Preferences", "Level", "L07");
    R7F_RNG_STATE before = instance->rng_state;
    EXPECT_EQ(_qb_menu_play_choose_level(instance), 7);
    // An unchanged generator proves that no number was drawn and thrown away on the way to level
    // 7.
    EXPECT_EQ(memcmp(&before, &instance->rng_state, sizeof(before)), 0);
}

TEST_F(PlayMenu, WithNoUnlockedLevelStartGameSaysSoAndDoesNothing)
{
    make_levels({3}, 0);
    // Forced to zero by hand after the list is built, since make_levels leaves the first story
    // level open.
    instance->level_list->unlocked_count = 0;
    open_game_type();
    choose("CASUAL");
    EXPECT_EQ(rows()[2].description, "No Levels Available");
    choose("START GAME");
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_FALSE(instance->effects->active);
    EXPECT_EQ(captions(), (Captions{"CASUAL MODE", "SELECT LEVEL", "START GAME", "BACK"}));
    choose("SELECT LEVEL");
    // The level page can still be opened; it keeps RANDOM LEVEL and lists no levels.
    EXPECT_EQ(captions(), (Captions{"SELECT LEVEL", "RANDOM LEVEL", "BACK"}));
}

// CASUAL, PUZZLE and QUEST open only when Quorblex Guy is among the characters. GURU takes Guru
// when he is there and otherwise opens with character 0. A mode that does not open must leave both
// the menu and the player's character alone.
TEST_F(PlayMenu, EachModeTakesItsCharacter)
{
    struct Case
    {
        const char *row;
        // The position in this list becomes the character's index, so changing the order changes
        // the number expected below.
        std::vector<const char *> characters;
        bool opens;    // the mode menu follows
        int character; // player 0's character afterwards
    } cases[] = {
        {"CASUAL", {"Guru", "Quorblex Guy"}, true, 1},
        {"CASUAL", {"Guru", "Other"}, false, 7},
        {"PUZZLE", {"Other"}, false, 7},
        {"GURU", {"Quorblex Guy", "Guru"}, true, 1},
        {"GURU", {"Quorblex Guy", "Other"}, true, 0},
        {"QUEST", {"Guru"}, false, 7},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.row);
        TearDown();
        SetUp();
        // Drops the two characters the fixture added, freeing each name before the block that
        // points to it; the case then adds its own from index 0.
        for(int i = 0; i < instance->character_count; i++)
        {
            free(instance->character[i]->name);
            free(instance->character[i]);
        }
        instance->character_count = 0;
        for(const char *name : c.characters)
            add_character(name);
        instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED; // GURU shows
        make_levels({5}, 1, {"QUEST"});
        // An index no case uses, so a 7 found afterwards means the row never set the character.
        instance->game.players[0].character = 7;
        open_game_type();
        Captions game_type = captions();
        choose(c.row);
        EXPECT_EQ(instance->game.players[0].character, c.character);
        if(c.opens)
            EXPECT_EQ(captions()[0], std::string(c.row) + " MODE");
        else
            EXPECT_EQ(captions(), game_type);
        EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    }
}

TEST_F(PlayMenu, ExtraStoriesShowEveryStoryWithAReadableCaption)
{
    // story 1 "SIDE" at levels 5 and 6, story 2 nameless at levels 7 to 10, one level passed
    instance->profile->story_progress[2] = 150;
    // The stories take levels 0 to 4, 5 and 6, and 7 to 10. A progress of 150 passes one of the
    // last story's four levels, which gives 25% and makes CONTINUE start at 7 + 1 = 8.
    make_levels({5, 2, 4}, 0, {"QUEST", "SIDE", nullptr});
    open_game_type();
    ASSERT_EQ(find("EXTRA STORIES"), 2);
    choose("EXTRA STORIES");
    EXPECT_EQ(captions(), (Captions{"SELECT STORY", "SIDE", "STORY 2", "BACK"}));
    EXPECT_EQ(rows()[2].description, "Progress: 25%");
    choose("STORY 2");
    // The mode number carries the story: story n is played as QB_MODE_STORY + n, with the same n
    // in the player's story_index.
    EXPECT_EQ(instance->game.mode, QB_MODE_STORY + 2);
    EXPECT_EQ(instance->game.players[0].story_index, 2);
    EXPECT_EQ(captions(), (Captions{"STORY 2", "CONTINUE", "SELECT LEVEL", "WATCH INTRO", "BACK"}));
    choose("CONTINUE");
    expect_game_start(7 + 1);
    instance->state = QB_STATE_TITLE;

    choose("BACK"); // the story menu of an extra story returns to SELECT STORY
    EXPECT_EQ(captions()[0], "SELECT STORY");
}

TEST_F(PlayMenu, WithoutAnUnlockedExtraStoryThereIsNoExtraStoriesRow)
{
    make_levels({5, 2}, 0, {nullptr, "SIDE"});
    // Locks the only extra story after the list is built, which must remove the whole EXTRA
    // STORIES row. The main story has no name here, so its row reads STORY.
    instance->level_list->story_unlocked[1] = 0;
    open_game_type();
    EXPECT_EQ(find("EXTRA STORIES"), -1);
    EXPECT_EQ(captions()[1], "STORY");
}

TEST_F(PlayMenu, SelectPlaylistKeepsALockedStorysRowEmpty)
{
    make_levels({2, 3, 2}, 1, {"ONE", "TWO", "THREE"});
    // Sets the three locks directly instead of earning them through progress, so that the locked
    // story lies between two open ones.
    instance->level_list->story_unlocked[0] = 1;
    instance->level_list->story_unlocked[1] = 0;
    instance->level_list->story_unlocked[2] = 1;
    open_game_type();
    choose("SCENE");
    EXPECT_EQ(instance->game.mode, QB_MODE_MUSIC);
    std::vector<QbMenuRow> list = rows();
    EXPECT_EQ(captions(),
              (Captions{"SELECT PLAYLIST", "ONE", "", "THREE", "ALL LEVELS", "SELECT LEVEL", "SHUFFLE", "BACK"}));
    EXPECT_EQ(list[2].procedure, nullptr);
    EXPECT_TRUE(list[2].flags & R7F_GUI_FLAG_STATIC);
    EXPECT_EQ(list[3].y, list[2].y) << "the next row lies on the locked story's place";
    EXPECT_EQ(list[3].y - list[1].y, 32);

    // the second visible row plays story 2's levels
    instance->menu[QB_MENU_DYNAMIC]->selected = 1;
    clear_input();
    instance->user_input.down.pressed = true;
    qb_title_process_menu(QB_MENU_DYNAMIC, instance);
    ASSERT_EQ(instance->menu[QB_MENU_DYNAMIC]->selected, 3);
    choose(3);
    // Stories one and two take levels 0 to 4, so the third starts at level 5 and its playlist
    // holds 5 and 6.
    expect_game_start(5);
    ASSERT_EQ(instance->playlist->count, 2);
    EXPECT_EQ(instance->playlist->levels[0], 5);
    EXPECT_EQ(instance->playlist->levels[1], 6);
    EXPECT_EQ(instance->playlist_position, 0);
}

TEST_F(PlayMenu, AllLevelsAndShufflePlayWholeLists)
{
    make_levels({2, 3}, 2, {"ONE", "TWO"});
    open_game_type();
    choose("SCENE");
    // A position left from an earlier playlist. Choosing a list has to set it back to 0, or play
    // would begin in the middle.
    instance->playlist_position = 4;
    choose("ALL LEVELS");
    expect_game_start(0);
    // Two and three story levels and two free ones make seven. ALL LEVELS lists them in order,
    // whether unlocked or not, while SHUFFLE below takes the unlocked ones only.
    ASSERT_EQ(instance->playlist->count, 7);
    for(int i = 0; i < 7; i++)
        EXPECT_EQ(instance->playlist->levels[i], i);
    EXPECT_EQ(instance->playlist_position, 0);

    instance->state = QB_STATE_TITLE;
    open_game_type();
    choose("SCENE");
    choose("SHUFFLE");
    int unlocked = instance->level_list->unlocked_count;
    ASSERT_EQ(instance->playlist->count, unlocked);
    std::vector<int> got(instance->playlist->levels, instance->playlist->levels + unlocked);
    std::vector<int> want(instance->level_list->unlocked_levels, instance->level_list->unlocked_levels + unlocked);
    // Both lists are sorted before comparing, as the shuffled order is not known; equality then
    // means each unlocked level appears once.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    expect_game_start(instance->playlist->levels[0]);
}

TEST_F(PlayMenu, TheMusicModeCanPlayOneChosenLevel)
{
    make_levels({2}, 3, {"ONE"});
    open_game_type();
    choose("SCENE");
    // Puts a level into the playlist first, so the count of 0 after SELECT LEVEL shows that the
    // row emptied it.
    qb_add_level_to_playlist(instance->playlist, 1);
    choose("SELECT LEVEL");
    EXPECT_EQ(instance->playlist->count, 0);
    EXPECT_EQ(captions()[1], "RANDOM LEVEL");
    choose("BACK"); // back to SELECT PLAYLIST in the music mode
    EXPECT_EQ(captions()[0], "SELECT PLAYLIST");
    choose("SELECT LEVEL");
    choose(level_name(3));
    // In the music mode the menu's title is empty. START GAME plays level 3 alone and leaves the
    // playlist empty.
    EXPECT_EQ(captions(), (Captions{"", "SELECT LEVEL", "START GAME", "BACK"}));
    choose("START GAME");
    expect_game_start(3);
    EXPECT_EQ(instance->playlist->count, 0);
}

TEST_F(PlayMenu, EscapeTakesEachMenusWayBack)
{
    // With no progress the QUEST menu would have no SELECT LEVEL row, and the third case could not
    // follow its path.
    main_story(300, false);
    struct Case
    {
        const char *name;
        // Escape does not always undo just the last step: from a story's level page it returns to
        // the story menu, but from the level page of CASUAL it goes past the mode menu to GAME
        // TYPE.
        std::vector<const char *> path; // rows chosen from GAME TYPE
        const char *after;              // first caption after escape, null: the game menu
    } cases[] = {
        {"game type", {}, nullptr},
        {"story", {"QUEST"}, "GAME TYPE"},
        {"story level page", {"QUEST", "SELECT LEVEL"}, "QUEST"},
        {"mode menu", {"CASUAL"}, "GAME TYPE"},
        {"level page", {"CASUAL", "SELECT LEVEL"}, "GAME TYPE"},
        {"playlists", {"SCENE"}, "GAME TYPE"},
        {"music level page", {"SCENE", "SELECT LEVEL"}, "SELECT PLAYLIST"},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before GAME TYPE is opened, so that escape there has the game menu to go back to in
        // every case.
        instance->current_menu = QB_MENU_GAME;
        open_game_type();
        for(const char *row : c.path)
            choose(row);
        escape(QB_MENU_DYNAMIC);
        if(c.after)
        {
            EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
            EXPECT_EQ(captions()[0], c.after);
            EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->selected, -1);
        }
        else
            EXPECT_EQ(instance->current_menu, QB_MENU_GAME);
        EXPECT_EQ(instance->state, QB_STATE_TITLE);
    }
}

TEST_F(PlayMenu, StoryFiguresOfAStoryWithoutLevels)
{
    make_levels({3}, 0);
    // Adds a second story by hand whose first level, 3, lies after its last, 0, which makes it
    // empty. Its progress of 900 must still read as 0% and not complete.
    instance->level_list->story_count = 2; // story 1 has no first level
    instance->level_list->stories[1].first_level = 3;
    instance->level_list->stories[1].last_level = 0;
    instance->profile->story_progress[1] = 900;
    EXPECT_EQ(_qb_play_story_percentage(instance, 1), 0);
    EXPECT_FALSE(_qb_play_story_complete(instance, 1));
    // Three levels need 450, so 1500 is far beyond the end and has to be held at 100.
    instance->profile->story_progress[0] = 1500; // past the end reads 100
    EXPECT_EQ(_qb_play_story_percentage(instance, 0), 100);
    EXPECT_TRUE(_qb_play_story_complete(instance, 0));
}

} // namespace
