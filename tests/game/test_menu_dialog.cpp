// The dialog menus: every dialog's rows where the player sees them, escape taking
// each dialog's way back, what every row does to the state, the fade, the music,
// the cut-scene and the profile (with the cut-scene reader and the game start
// watched), the pause menu in the lower half under a cut-scene, the unlock answers
// saved to the profile file, and the name entry typed with multi-byte characters
// and Backspace.
#include "game/board.h"
#include "game/menu_dialog.h"
#include "game/menu_dialog_internal.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/text.h"
#include "modules/cinema.h"
#include "r7f/keyboard.h"
#include "r7f/keyboard_internal.h"
#include "support/menu_instance.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The two fakes below are plain functions with no place to keep results, so they record into these
// file-level variables. Tests fill in scenes_load first, choose a row, then compare what was
// recorded. The variables outlive a test, which is why SetUp resets them.
std::vector<std::string> scenes_read; // the script paths asked for
bool scenes_load = false;             // whether a script "loads"
std::vector<int> game_starts;         // the flags of each game start

// Records the request before deciding the outcome, so a failed read is still seen in scenes_read.
// A "loaded" scene is a zero-filled block from calloc, which lets the tests and TearDown release
// it with plain free. A null path is kept as an empty string, since std::string cannot be built
// from a null pointer.
QB_CINEMA *fake_scene(const char *path, float)
{
    scenes_read.push_back(path ? path : "");
    return scenes_load ? static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA))) : nullptr;
}

// Reports success without touching the instance. Whatever state a test sees after a restart row
// was therefore set by the dialog code and not by a game start.
bool fake_game_start(QB_INSTANCE *, int flags)
{
    game_starts.push_back(flags);
    return true;
}

// a row as the table gives it: caption, y on the screen, flags, whether it has a
// procedure, description
struct Row
{
    const char *caption;
    int y;
    int flags;
    // Compared only with whether the row's procedure is non-null; which procedure it is comes out
    // in the tests that choose the row.
    bool actionable;
    const char *description;
};

// Short names keep each expected row on one line. In the tables below a row with S has no
// procedure, and a row without it has one.
constexpr int S = R7F_GUI_FLAG_STATIC;
constexpr int O = R7F_GUI_FLAG_OWN_DATA;
constexpr int C = R7F_GUI_FLAG_CENTRED;

// Fixture that builds the eight fixed dialogs on the base class's instance and swaps the cut-scene
// reader and game start for the fakes. Its SetUp runs after the base one because it writes into
// the instance, and its TearDown undoes the work before the base one takes the instance away.
class Dialog : public QbMenuInstance
{
protected:
    void SetUp() override
    {
        QbMenuInstance::SetUp();
        // NameEntry feeds characters through r7f_put_char, so the keyboard state has to exist
        // before a test types; TearDown releases it again.
        ASSERT_TRUE(_r7f_initialize_keyboard_state());
        // The call table is global and outlives the fixture. Without this copy the fakes would
        // stay in place for later tests of the same program.
        saved_calls = qb_dialog_calls;
        qb_dialog_calls = {fake_scene, fake_game_start};
        scenes_read.clear();
        game_starts.clear();
        scenes_load = false;
        instance->text_entry = qb_create_text_entry_data();
        ASSERT_NE(instance->text_entry, nullptr);
        // Pairs each menu slot with the function that builds its dialog. A dialog added here is
        // built and null-checked by the loop, but its rows and its escape need their own entries
        // in the tests below.
        struct
        {
            int id;
            R7F_GUI *(*create)(QB_INSTANCE *);
        } const dialogs[] = {
            {QB_MENU_QUIT, qb_create_quit_menu},           {QB_MENU_GAME_EXIT, qb_create_game_exit_menu},
            {QB_MENU_GAME_PAUSED, qb_create_game_paused_menu}, {QB_MENU_SCENE_PAUSED, qb_create_scene_paused_menu},
            {QB_MENU_GAME_OVER, qb_create_game_over_menu}, {QB_MENU_RETRY, qb_create_retry_menu},
            {QB_MENU_TUTORIAL, qb_create_tutorial_menu},   {QB_MENU_PROFILE_UNLOCK, qb_create_profile_unlock_menu},
        };
        for(const auto &dialog : dialogs)
        {
            instance->menu[dialog.id] = dialog.create(instance);
            ASSERT_NE(instance->menu[dialog.id], nullptr) << dialog.id;
        }
        // One story of three levels plus one free level. The unlock test relies on these numbers:
        // two levels are open at the start and four after unlocking.
        make_levels({3}, 1, {"QUEST"});
    }

    void TearDown() override
    {
        // A test may end with or without a scene, and free accepts null, so no check is needed.
        // Clearing the pointer keeps the rest of the teardown from reaching the released block.
        free(instance->cinema); // made by fake_scene
        instance->cinema = nullptr;
        qb_destroy_text_entry_data(instance->text_entry);
        qb_dialog_calls = saved_calls;
        _r7f_uninitialize_keyboard();
        QbMenuInstance::TearDown();
    }

    // Reads the menu back through rows() and compares it field by field with the table. The ASSERT
    // on the size guards the indexing below; when it fails it leaves only this helper, so the
    // calling test still goes on to its next menu.
    void expect_rows(int id, const std::vector<Row> &expected)
    {
        std::vector<QbMenuRow> got = rows(id);
        ASSERT_EQ(got.size(), expected.size()) << "menu " << id;
        for(size_t i = 0; i < got.size(); i++)
        {
            SCOPED_TRACE(testing::Message() << "menu " << id << " row " << i);
            EXPECT_EQ(got[i].caption, expected[i].caption);
            EXPECT_EQ(got[i].y, expected[i].y);
            EXPECT_EQ(got[i].flags, expected[i].flags);
            // Font 0 is expected of every dialog row, so the tables carry no font column.
            EXPECT_EQ(got[i].font, 0);
            EXPECT_EQ(got[i].procedure != nullptr, expected[i].actionable);
            EXPECT_EQ(got[i].description, expected[i].description);
        }
    }

    // Puts player 0 into story 0, the story whose scripts the callers expect under
    // data/scripts/story_main/.
    void in_story_game()
    {
        instance->game.mode = QB_MODE_STORY;
        instance->game.players[0].story_index = 0;
    }

    QB_DIALOG_CALLS saved_calls;
};

// Rows stand 48 apart, and the 176 and 200 starts share one middle: three rows at 176, 224 and 272
// centre on 224, and so do two rows at 200 and 248. The quit dialog centres on 284 instead, and in
// the game over dialog the first row stands at 80, well above its two answers.
TEST_F(Dialog, EveryDialogShowsItsRowsWhereThePlayerSeesThem)
{
    expect_rows(QB_MENU_QUIT, {{"REALLY QUIT?", 236, C | S | O, false, ""},
                               {"YES", 284, C | O, true, ""},
                               {"NO", 332, C | O, true, ""}});
    expect_rows(QB_MENU_GAME_EXIT, {{"EXIT TO OS", 200, C | O, true, "Exit the Game"},
                                    {"KEEP PLAYING", 248, C | O, true, "Back to the Game In Progress"}});
    expect_rows(QB_MENU_GAME_PAUSED, {{"QUIT", 176, C | O, true, "Quit the Game"},
                                      {"VIEW TUTORIAL", 224, C | O, true, "View the Tutorial"},
                                      {"CONTINUE", 272, C | O, true, "Back to the Game In Progress"}});
    expect_rows(QB_MENU_SCENE_PAUSED, {{"QUIT", 200, C | O, true, "Quit the Game"},
                                       {"CONTINUE", 248, C | O, true, "Back to the Game In Progress"}});
    expect_rows(QB_MENU_GAME_OVER, {{"", 80, C | S | O, false, ""},
                                    {"RETRY", 320, C | O, true, ""},
                                    {"GIVE UP", 368, C | O, true, ""}});
    expect_rows(QB_MENU_RETRY, {{"PLAY AGAIN", 200, C | O, true, ""}, {"QUIT", 248, C | O, true, ""}});
    expect_rows(QB_MENU_TUTORIAL, {{"SKIP TUTORIAL?", 176, C | S | O, false, ""},
                                   {"YES", 224, C | O, true, "Skip to the Game"},
                                   {"NO", 272, C | O, true, "Continue Tutorial"}});
    expect_rows(QB_MENU_PROFILE_UNLOCK, {{"UNLOCK CONTENT?", 176, C | S | O, false, ""},
                                         {"YES", 224, C | O, true, ""},
                                         {"NO", 272, C | O, true, ""}});
}

TEST_F(Dialog, EscapeTakesEachDialogsWayBack)
{
    // Each case names the state the dialog is opened in and the state its escape must leave
    // behind. The trailing comment gives the row whose effect escape shares.
    struct Case
    {
        int id;
        int state_before;
        int state_after;
    } cases[] = {
        {QB_MENU_GAME_EXIT, QB_STATE_EXIT_MENU, QB_STATE_GAME},        // KEEP PLAYING
        {QB_MENU_GAME_PAUSED, QB_STATE_GAME_PAUSED, QB_STATE_GAME},    // CONTINUE
        {QB_MENU_SCENE_PAUSED, QB_STATE_GAME_PAUSED, QB_STATE_GAME},   // CONTINUE
        {QB_MENU_GAME_OVER, QB_STATE_GAME_OVER, QB_STATE_TITLE},       // GIVE UP, its scene missing
        {QB_MENU_RETRY, QB_STATE_GAME_DONE, QB_STATE_GAME_QUIT},       // QUIT
        {QB_MENU_TUTORIAL, QB_STATE_GAME_PAUSED, QB_STATE_GAME_TUTORIAL}, // NO
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "menu " << c.id);
        instance->state = c.state_before;
        // KEEP PLAYING returns to the state the exit dialog covered, so the first case ends in
        // QB_STATE_GAME because of this line.
        instance->previous_state = QB_STATE_GAME;
        // Only GIVE UP is tried in a story. SetUp left scenes_load false, so its quit scene cannot
        // be read and the result is the title; the casual mode keeps the other cases free of
        // cut-scenes.
        instance->game.mode = c.id == QB_MENU_GAME_OVER ? QB_MODE_STORY : QB_MODE_CASUAL;
        qb_select_menu(c.id, instance);
        escape(c.id);
        EXPECT_EQ(instance->state, c.state_after);
        // A selection of -1 means no row stays highlighted when the dialog is opened again.
        EXPECT_EQ(instance->menu[c.id]->selected, -1);
    }
    EXPECT_TRUE(game_starts.empty()) << "escape on the tutorial question keeps the tutorial going";

    // "REALLY QUIT?": NO goes back to the menu that opened it
    instance->state = QB_STATE_TITLE;
    // Set before the dialog is selected, because the menu that is current at that moment is the
    // one NO has to bring back.
    instance->current_menu = QB_MENU_MAIN;
    qb_select_menu(QB_MENU_QUIT, instance);
    escape(QB_MENU_QUIT);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);

    // "UNLOCK CONTENT?": NO takes an earlier unlock back
    instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
    // Opened while the main menu is current, yet the answer is expected to lead to
    // QB_MENU_DYNAMIC. Unlike the quit question, this dialog does not return to the menu it was
    // opened over.
    qb_select_menu(QB_MENU_PROFILE_UNLOCK, instance);
    escape(QB_MENU_PROFILE_UNLOCK);
    EXPECT_EQ(instance->profile->flags & QB_PROFILE_FLAG_UNLOCKED, 0u);
    EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
}

TEST_F(Dialog, QuitYesLeavesThroughTheTitleExit)
{
    // The queue starts out playing, so the fading state found after YES can only come from the
    // choice.
    instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
    qb_select_menu(QB_MENU_QUIT, instance);
    choose("YES", QB_MENU_QUIT);
    EXPECT_EQ(instance->state, QB_STATE_TITLE_EXIT);
    EXPECT_TRUE(fading(0.0f, 1.0f));
    EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING);
    // The quickest fade in these tests: twice the 1/120 expected on RETRY and four times the 1/240
    // expected when music resumes.
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 60.0f);
}

TEST_F(Dialog, TheExitDialogEndsTheProgramOrResumesWhatItCovered)
{
    choose("EXIT TO OS", QB_MENU_GAME_EXIT);
    // The row only starts a countdown of 60; the instance is still there to be examined
    // afterwards.
    EXPECT_EQ(instance->exit_countdown, 60);

    struct Case
    {
        int covered;
        // True for the three states whose music picks up again at 1/240. For the others the fade
        // speed must stay exactly as it was.
        bool resumes_music;
    } cases[] = {
        {QB_STATE_MUSIC, true},  {QB_STATE_GAME_INTRO, true}, {QB_STATE_GAME_WIN, true},
        {QB_STATE_GAME, false},  {QB_STATE_TITLE, false},     {QB_STATE_GAME_PAUSED, false},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.covered);
        instance->state = QB_STATE_EXIT_MENU;
        instance->previous_state = c.covered;
        // Reset on each pass because the first three cases leave 1/240 behind. Without it the
        // QB_STATE_GAME case, which expects 0, would fail on a leftover value.
        instance->music_queue->fade_speed = 0.0f; // as the close request left it
        choose("KEEP PLAYING", QB_MENU_GAME_EXIT);
        EXPECT_EQ(instance->state, c.covered);
        EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, c.resumes_music ? 1.0f / 240.0f : 0.0f);
    }
}

// Walks QUIT on the pause menu through each mode. A casual or music game goes to its quit state
// behind a fade to black without asking for a script; a story asks for quit.script first, and
// whether that loads decides between the quit state and the title.
TEST_F(Dialog, PauseQuitLeavesByTheModeAndTheQuitScene)
{
    struct Case
    {
        const char *name;
        int mode;
        // Written straight into paused_from_state, since the test opens the pause menu directly
        // instead of pausing a running game.
        int paused_from;
        bool scene_loads;
        int state;
        float fade_from, fade_to; // alpha of the screen fade
    } cases[] = {
        {"casual", QB_MODE_CASUAL, QB_STATE_GAME, false, QB_STATE_GAME_QUIT, 0.0f, 1.0f},
        {"music", QB_MODE_MUSIC, QB_STATE_MUSIC, false, QB_STATE_MUSIC_QUIT, 0.0f, 1.0f},
        {"story with its scene", QB_MODE_STORY, QB_STATE_GAME, true, QB_STATE_GAME_QUIT, 0.0f, 1.0f},
        // a quit scene that cannot be read: the title fades in from black
        {"story without its scene", QB_MODE_STORY, QB_STATE_GAME, false, QB_STATE_TITLE, 1.0f, 0.0f},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The story case that loads a scene leaves one behind, and the case after it expects none.
        // Releasing it here also keeps the block from being lost when the pointer is overwritten.
        free(instance->cinema);
        instance->cinema = nullptr;
        scenes_read.clear();
        instance->game.mode = c.mode;
        instance->paused_from_state = c.paused_from;
        // An earlier case leaves the queue fading, so it is set to playing again before each
        // choice; otherwise the last case would see a fade it did not start.
        instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
        scenes_load = c.scene_loads;
        // Called after the mode is set, because the mode picks the menu: the music mode gets the
        // two-row dialog without a tutorial row, the others get the three-row one.
        qb_show_pause_menu(instance);
        int id = c.mode == QB_MODE_MUSIC ? QB_MENU_SCENE_PAUSED : QB_MENU_GAME_PAUSED;
        choose("QUIT", id);
        EXPECT_EQ(instance->state, c.state);
        EXPECT_TRUE(fading(c.fade_from, c.fade_to));
        // leaving for the title at once, the theme takes over from the level's song
        EXPECT_EQ(instance->music_queue->state == QB_MUSIC_QUEUE_FADING, c.state != QB_STATE_TITLE);
        if(c.mode == QB_MODE_STORY)
        {
            // Comparing the whole list also proves the script was asked for exactly once.
            EXPECT_EQ(scenes_read, (std::vector<std::string>{"data/scripts/story_main/quit.script"}));
            EXPECT_EQ(instance->cinema != nullptr, c.scene_loads);
        }
        else
            EXPECT_TRUE(scenes_read.empty());
        if(c.state == QB_STATE_TITLE)
        {
            EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
        }
    }
}

// CONTINUE goes straight back to play in the casual and music modes, while a story first tries
// continue.script. Only the music mode is expected to bring its song back, and no screen effect
// may be running afterwards in any case.
TEST_F(Dialog, PauseContinueResumesEachMode)
{
    struct Case
    {
        const char *name;
        int mode;
        bool scene_loads;
        int state;
        bool resumes_music;
    } cases[] = {
        {"casual", QB_MODE_CASUAL, false, QB_STATE_GAME, false},
        {"music", QB_MODE_MUSIC, false, QB_STATE_MUSIC, true},
        {"story with its scene", QB_MODE_STORY, true, QB_STATE_GAME_CONTINUE, false},
        // without its scene play resumes as when the scene is over
        {"story without its scene", QB_MODE_STORY, false, QB_STATE_GAME, false},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        free(instance->cinema);
        instance->cinema = nullptr;
        instance->game.mode = c.mode;
        // The music case leaves 1/240 here, and the story cases that follow expect 0.
        instance->music_queue->fade_speed = 0.0f;
        scenes_load = c.scene_loads;
        qb_show_pause_menu(instance);
        choose("CONTINUE", c.mode == QB_MODE_MUSIC ? QB_MENU_SCENE_PAUSED : QB_MENU_GAME_PAUSED);
        EXPECT_EQ(instance->state, c.state);
        EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, c.resumes_music ? 1.0f / 240.0f : 0.0f);
        EXPECT_FALSE(instance->effects->active);
    }
    // The list is not cleared between these cases, so only its last entry is compared; it belongs
    // to the final story case, whose scene was asked for but did not load.
    EXPECT_EQ(scenes_read.back(), "data/scripts/story_main/continue.script");
}

// Shows the same menu twice, first without a scene and then with one. Each row moves down by 120:
// 176 becomes 296, 224 becomes 344 and 272 becomes 392, so the 48 between rows is kept.
TEST_F(Dialog, ThePauseMenuMovesDownUnderACutScene)
{
    qb_show_pause_menu(instance);
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);
    EXPECT_EQ(instance->current_menu, QB_MENU_GAME_PAUSED);
    EXPECT_EQ(rows(QB_MENU_GAME_PAUSED)[0].y, 176);
    // A zeroed block is enough here, as the test needs a scene to be present and not to play.
    // TearDown frees it.
    instance->cinema = static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA)));
    qb_show_pause_menu(instance);
    std::vector<QbMenuRow> shown = rows(QB_MENU_GAME_PAUSED);
    EXPECT_EQ(shown[0].y, 296);
    EXPECT_EQ(shown[1].y, 344);
    EXPECT_EQ(shown[2].y, 392);
}

TEST_F(Dialog, ViewTutorialRestartsTheLevelWithTheTutorial)
{
    qb_show_pause_menu(instance);
    choose("VIEW TUTORIAL", QB_MENU_GAME_PAUSED);
    EXPECT_TRUE(instance->tutorial_forced);
    // The flags are compared as one exact value, so an extra or missing flag fails. PLAY AGAIN on
    // the retry dialog differs in the last one: it asks for the animated board instead of an
    // uncounted game.
    EXPECT_EQ(game_starts,
              (std::vector<int>{QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_KEEP_LEVEL | QB_GAME_INIT_UNCOUNTED}))
        << "viewing the tutorial starts no game of its own";
    EXPECT_EQ(instance->state, QB_STATE_GAME);
}

TEST_F(Dialog, GameOverRetryRestartsTheLostLevel)
{
    in_story_game();
    // Level and start level differ on purpose. RETRY has to copy the lost level, 2, over the old
    // start, 0, or the player would be sent back to the beginning.
    instance->game.players[0].level = 2;
    instance->game.players[0].start_level = 0;
    instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
    scenes_load = true;
    choose("RETRY", QB_MENU_GAME_OVER);
    EXPECT_EQ(instance->state, QB_STATE_GAME_INTRO);
    EXPECT_EQ(instance->game.players[0].start_level, 2);
    EXPECT_TRUE(instance->game.board_animates_in);
    EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, 1.0f / 120.0f);
    EXPECT_EQ(scenes_read, (std::vector<std::string>{"data/scripts/story_main/continue.script"}));

    // without its scene the level is restarted all the same, as when the scene ends
    free(instance->cinema);
    // Cleared so that the later check for a null scene speaks about the second RETRY and not about
    // the scene the first one loaded.
    instance->cinema = nullptr;
    scenes_load = false;
    // A different lost level from the first round, so the start level has to move from 2 to 1. The
    // animation flag and the state are put back below for the same reason: the first RETRY has
    // already set them.
    instance->game.players[0].level = 1;
    instance->game.board_animates_in = false;
    instance->state = QB_STATE_GAME_OVER;
    choose("RETRY", QB_MENU_GAME_OVER);
    EXPECT_EQ(instance->state, QB_STATE_GAME_INTRO);
    EXPECT_EQ(instance->cinema, nullptr);
    EXPECT_EQ(instance->game.players[0].start_level, 1);
    EXPECT_TRUE(instance->game.board_animates_in);
}

// The counterpart of escape on the same dialog, where the scene is missing and the title follows
// at once. Here the scene loads, so the game goes through its quit state behind a fade to black.
TEST_F(Dialog, GiveUpPlaysTheQuitScene)
{
    in_story_game();
    scenes_load = true;
    choose("GIVE UP", QB_MENU_GAME_OVER);
    EXPECT_EQ(instance->state, QB_STATE_GAME_QUIT);
    EXPECT_TRUE(fading(0.0f, 1.0f));
    EXPECT_EQ(instance->menu[QB_MENU_GAME_OVER]->selected, -1);
    EXPECT_EQ(scenes_read, (std::vector<std::string>{"data/scripts/story_main/quit.script"}));
}

TEST_F(Dialog, TheRetryDialogPlaysAgainOrQuits)
{
    instance->state = QB_STATE_GAME_DONE;
    choose("PLAY AGAIN", QB_MENU_RETRY);
    EXPECT_EQ(game_starts, (std::vector<int>{QB_GAME_INIT_NO_MUSIC | QB_GAME_INIT_KEEP_LEVEL |
                                             QB_GAME_INIT_ANIMATE_BOARD}));
    EXPECT_TRUE(instance->game.board_animates_in);
    EXPECT_EQ(instance->state, QB_STATE_GAME);

    instance->state = QB_STATE_GAME_DONE;
    // Makes the retry dialog current, so that finding the main menu current afterwards is a change
    // made by QUIT.
    instance->current_menu = QB_MENU_RETRY;
    choose("QUIT", QB_MENU_RETRY);
    EXPECT_EQ(instance->state, QB_STATE_GAME_QUIT);
    EXPECT_TRUE(fading(0.0f, 1.0f));
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
}

TEST_F(Dialog, SkippingTheTutorialSendsThePlayerOff)
{
    QB_PLAYER *player = &instance->game.players[0];
    player->column = 3;
    player->row = 2;
    // Tiles are stored row by row, so column 3 of row 2 is at 2 * QB_BOARD_COLUMNS + 3. The letter
    // lies under the player, and YES has to blank it.
    instance->game.tiles[2 * QB_BOARD_COLUMNS + 3].letter = 'Q';
    instance->state = QB_STATE_GAME_PAUSED;
    choose("YES", QB_MENU_TUTORIAL);
    EXPECT_TRUE(instance->profile->flags & QB_PROFILE_FLAG_NO_TUTORIALS);
    EXPECT_EQ(instance->game.tiles[2 * QB_BOARD_COLUMNS + 3].letter, ' ');
    EXPECT_EQ(player->motion, QB_PLAYER_MOTION_FLY_AWAY);
    EXPECT_EQ(instance->tutorial_step, 99);
    // NO on this dialog ends in the same state, so the profile flag, the motion and the tutorial
    // step are what tell the two answers apart.
    EXPECT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
}

TEST_F(Dialog, BothUnlockAnswersAreSavedAndChangeWhatIsUnlocked)
{
    // The trailing slash lets the same string serve as the directory path and as the prefix of the
    // file name below.
    std::string dir = qb_scratch_dir() + "/unlock/";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    r7f_data_path = al_create_path_for_directory(dir.c_str());
    struct Case
    {
        // The cases cover both answers over both earlier settings, so an answer that changes
        // nothing is tested too and must still be written to the file.
        const char *answer;
        bool before;
        bool after;
    } cases[] = {{"YES", false, true}, {"NO", true, false}, {"NO", false, false}, {"YES", true, true}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.answer << " over " << c.before);
        // Removes the file of the previous case. The load below can then succeed only if this
        // answer wrote a new one.
        remove((dir + "profile.dat").c_str());
        if(c.before)
            instance->profile->flags |= QB_PROFILE_FLAG_UNLOCKED;
        else
            instance->profile->flags &= ~static_cast<uint32_t>(QB_PROFILE_FLAG_UNLOCKED);
        // The flag was changed behind the level list's back, so the list is brought in line before
        // the dialog opens.
        update_unlocked();
        instance->current_menu = QB_MENU_DYNAMIC;
        qb_select_menu(QB_MENU_PROFILE_UNLOCK, instance);
        choose(c.answer, QB_MENU_PROFILE_UNLOCK);
        EXPECT_EQ((instance->profile->flags & QB_PROFILE_FLAG_UNLOCKED) != 0, c.after);
        EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
        // Unlocked, the three story levels and the free one make 4; otherwise only the first story
        // level and the free one are open, which makes 2.
        EXPECT_EQ(instance->level_list->unlocked_count, c.after ? 4 : 2);
        // Reads the file into a profile of its own, so the check covers what reached the disk and
        // not the copy in memory. The test owns that profile and destroys it below.
        QB_PROFILE *saved = qb_load_profile((dir + "profile.dat").c_str());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ((saved->flags & QB_PROFILE_FLAG_UNLOCKED) != 0, c.after);
        qb_destroy_profile(saved);
    }
    al_destroy_path(r7f_data_path);
    r7f_data_path = nullptr;
}

class NameEntry : public Dialog
{
protected:
    // Gives the profile and the entry the same starting name, so a test can tell a kept name from
    // a typed one. The entry is begun before the menu is built because the menu's second row shows
    // its text. A name too long for the profile's array is cut by snprintf.
    void open(const char *name)
    {
        snprintf(instance->profile->name, sizeof(instance->profile->name), "%s", name);
        qb_begin_text_entry(instance->text_entry, name);
        ASSERT_TRUE(qb_create_name_entry_menu(instance));
        qb_select_menu(QB_MENU_DYNAMIC, instance);
    }

    // typed characters reach the entry one a tick, as the title state reads them
    void type(const std::vector<int> &characters)
    {
        for(int c : characters)
        {
            // Each character is put into the keyboard and read out before the next one follows, so
            // none waits in the queue while another is typed.
            r7f_put_char(c);
            qb_enter_text(instance->text_entry, instance);
        }
    }
};

TEST_F(NameEntry, TheEntryRowShowsTheTextAsItIsTyped)
{
    open("GUEST");
    std::vector<QbMenuRow> shown = rows();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].caption, "ENTER NAME");
    EXPECT_EQ(shown[0].flags, C | S);
    EXPECT_EQ(shown[1].caption, "GUEST\\_");
    EXPECT_EQ(shown[2].caption, "OK");
    EXPECT_EQ(shown[3].caption, "CANCEL");
    for(int i = 1; i < 4; i++)
    {
        EXPECT_EQ(shown[i].flags, C) << i;
        EXPECT_NE(shown[i].procedure, nullptr) << i;
        EXPECT_EQ(shown[i].y - shown[0].y, 48 * i);
    }
    // Two Backspaces turn GUEST into GUE. U+00EB then takes two bytes in UTF-8, C3 AB, and U+4E2D
    // takes three, E4 B8 AD.
    type({'\b', '\b', 0x00EB, 0x4E2D}); // "GUE" + e-diaeresis + a CJK character
    EXPECT_EQ(captions()[1], "GUE\xc3\xab\xe4\xb8\xad\\_");
    // G, U, E and the two typed characters make five, and the trailing backslash and underscore
    // count as one more, although the whole caption is ten bytes long.
    EXPECT_EQ(qb_menu_get_element_characters(instance->menu[QB_MENU_DYNAMIC]->element[1].text), 6);
    type({'\b'});
    EXPECT_EQ(captions()[1], "GUE\xc3\xab\\_") << "Backspace removes the whole last character";
    choose("OK");
    // The stored name ends after the last typed character; the backslash and underscore belong to
    // the row's caption only.
    EXPECT_STREQ(instance->profile->name, "GUE\xc3\xab");
    EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    EXPECT_FALSE(instance->text_entry->active);
}

TEST_F(NameEntry, OkCancelEnterAndEscape)
{
    struct Case
    {
        const char *name;
        // GUEST has five letters, so the cases with five Backspaces empty the entry before
        // anything else is typed. In the control character case the result GUESX shows 0x7F taking
        // the T away, while tab, 0x1B and 0x9B leave the text alone.
        std::vector<int> typed;
        const char *finish; // a row, "ENTER" or "ESCAPE"
        const char *kept;
    } cases[] = {
        {"cancel keeps the old name", {'\b', 'Z'}, "CANCEL", "GUEST"},
        {"escape is CANCEL", {'Z', 'E', 'D'}, "ESCAPE", "GUEST"},
        {"Enter is OK", {'\b', '\b', '\b', '\b', '\b', 'Z', 'E', 'D'}, "ENTER", "ZED"},
        {"a blank name keeps the old one", {'\b', '\b', '\b', '\b', '\b', ' ', ' '}, "OK", "GUEST"},
        {"an empty name keeps the old one", {'\b', '\b', '\b', '\b', '\b'}, "ENTER", "GUEST"},
        {"control characters are not typed", {'\t', 0x1B, 0x7F, 'X', 0x9B}, "OK", "GUESX"},
        {"a percent sign is a letter", {'%', 's'}, "OK", "GUEST%s"},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, because the Enter case stores ZED and the next ones expect to
        // start from GUEST.
        open("GUEST");
        type(c.typed);
        std::string finish = c.finish;
        // Enter goes through the text entry as a typed character, while escape and the two rows go
        // through the menu. All of them must close the entry.
        if(finish == "ENTER")
            type({'\r'});
        else if(finish == "ESCAPE")
            escape(QB_MENU_DYNAMIC);
        else
            choose(finish);
        EXPECT_STREQ(instance->profile->name, c.kept);
        EXPECT_FALSE(instance->text_entry->active);
        EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    }
}

// The row has a procedure, as the test of the entry row checks, so it can be chosen. It is picked
// by its index, and the entry must stay open with its text unchanged.
TEST_F(NameEntry, TheTypedRowDoesNothing)
{
    open("GUEST");
    choose(1);
    EXPECT_TRUE(instance->text_entry->active);
    EXPECT_STREQ(instance->profile->name, "GUEST");
    EXPECT_EQ(captions()[1], "GUEST\\_");
}

} // namespace
