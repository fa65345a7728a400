// The overlay rows and their buttons: where the pause button and the transport row
// stand (the row follows the visible area of the view), and what each button does to
// the state, the menu, the playlist position, the start level and the music queue,
// with the game start and the story's pause scene watched.
#include "game/level.h"
#include "game/menu_dialog.h"
#include "game/music_mode.h"
#include "game/overlays.h"
#include "game/overlays_internal.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/session_states.h"
#include "game/screen.h"
#include "modules/cinema.h"
#include "modules/cinema_internal.h"
#include "r7f/bitmap.h"
#include "r7f/view.h"
#include "support/menu_instance.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

// Presses the overlay buttons of a menu instance and checks what they leave behind in it. The
// calls that start a game and read a scene go through a replaceable table, so the fixture puts in
// two fakes that log their arguments in the globals below, and a test can make either of them
// fail. Music mode tests build a playlist first, then click a transport button by pointer
// position; pause tests call the button's procedure directly. The globals outlive a test, so SetUp
// resets them, and tests that loop over cases clear them again for each case.
std::vector<int> starts;         // the start level of every game start
std::set<int> unstartable;       // levels whose game start fails
std::vector<std::string> scenes; // the scene scripts read
bool scene_loads = true;

// Stands in for the game start. The level is logged before the refusal is decided, so a test sees
// failed attempts too, in order. A refused start leaves state and fast-forward as they were; a
// granted one sets the music state and ends fast-forward.
bool fake_start(QB_INSTANCE *instance, int flags)
{
    EXPECT_EQ(flags, QB_GAME_INIT_UNCOUNTED) << "a move between tracks is no game of its own";
    int level = instance->game.players[0].start_level;
    starts.push_back(level);
    if(unstartable.count(level))
        return false;
    instance->state = QB_STATE_MUSIC;
    instance->game.music_fast_forward = false;
    return true;
}

QB_CINEMA *fake_scene(const char *path, float)
{
    scenes.push_back(path ? path : "");
    // The block is zeroed, so a fresh scene has tick 0 and null pointers. It ends up in the
    // instance's cinema, which the tests and TearDown hand to qb_destroy_cinema.
    return scene_loads ? static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA))) : nullptr;
}

class Overlays : public QbMenuInstance
{
protected:
    QB_OVERLAY_CALLS saved_calls{};

    void SetUp() override
    {
        QbMenuInstance::SetUp();
        // The call table is global to the program, so the real entries are kept here and put back
        // in TearDown; otherwise later tests would run with these fakes.
        saved_calls = qb_overlay_calls;
        qb_overlay_calls = {fake_scene, fake_start};
        starts.clear();
        unstartable.clear();
        scenes.clear();
        scene_loads = true;
        make_levels({3}, 4);
        // The story pause test expects exactly this path to reach the scene reader.
        instance->level_list->stories[0].pause_script = "data/scripts/story_main/pause.script";
        instance->menu[QB_MENU_GAME_PAUSED] = qb_create_game_paused_menu(instance);
        instance->menu[QB_MENU_SCENE_PAUSED] = qb_create_scene_paused_menu(instance);
        instance->menu[QB_MENU_GAME_OVERLAY] = qb_create_game_overlay_menu(instance);
        instance->menu[QB_MENU_MUSIC_OVERLAY] = qb_create_music_overlay_menu(instance);
        ASSERT_NE(instance->menu[QB_MENU_GAME_OVERLAY], nullptr);
        ASSERT_NE(instance->menu[QB_MENU_MUSIC_OVERLAY], nullptr);
    }

    void TearDown() override
    {
        // A test may have set a host that lives on its own stack. That object is gone once the
        // test body ends, so the host is withdrawn before anything else is torn down.
        qb_set_cinema_host(nullptr);
        qb_destroy_cinema(instance->cinema);
        qb_overlay_calls = saved_calls;
        QbMenuInstance::TearDown();
    }

    // the music mode on entry `position` of a playlist, its song playing, fast-forward on
    void in_music_mode(const std::vector<int> &levels, int position)
    {
        qb_clear_playlist(instance->playlist);
        for(int level : levels)
            qb_add_level_to_playlist(instance->playlist, level);
        instance->playlist_position = position;
        instance->game.mode = QB_MODE_MUSIC;
        qb_game_setup_type(instance);
        // Turned on so that the checks after a press can tell a cleared flag from one that was
        // never set.
        instance->game.music_fast_forward = true;
        instance->state = QB_STATE_MUSIC;
        // One waiting song lets a test tell an emptied queue (count 0) from one that merely fades
        // (count still 1).
        qb_queue_music(instance->music_queue, "queued.ogg");
        instance->music_queue->state = QB_MUSIC_QUEUE_PLAYING;
    }

    // a press of select with the mouse over a transport button, as the mode's tick does it
    void click_transport(int button)
    {
        R7F_GUI *row = instance->menu[QB_MENU_MUSIC_OVERLAY];
        instance->input_type = QB_INPUT_MOUSE;
        // Starts from blank input, so nothing held or pressed by an earlier click carries over
        // into this one.
        instance->user_input = QB_USER_INPUT{};
        // The buttons stand 32 units apart, so 16 in from the left edge is the middle of a
        // button's share of the row. The place is read from the element, so the click still hits
        // after the row has moved.
        instance->user_input.pointer_x = static_cast<float>(row->element[button].x + 16);
        instance->user_input.pointer_y = static_cast<float>(row->element[button].y + 16);
        instance->user_input.select.pressed = instance->user_input.select.held = true;
        qb_game_process_overlay_menu(row, instance);
    }
};

struct ButtonPlace
{
    const char *caption;
    int x, y;
    R7F_GUI_ELEMENT_PROC procedure;
};

void expect_buttons(const R7F_GUI *gui, const std::vector<ButtonPlace> &want, const char *what)
{
    // A wrong count must leave this helper here, because the loop below indexes the elements by
    // the expected list and could read past the end. The assertion ends only the helper, not the
    // calling test.
    ASSERT_EQ(gui->element_count, static_cast<int>(want.size())) << what;
    for(size_t i = 0; i < want.size(); i++)
    {
        const R7F_GUI_ELEMENT &e = gui->element[i];
        EXPECT_STREQ(e.text, want[i].caption) << what << " " << i;
        EXPECT_EQ(e.x, want[i].x) << what << " " << i;
        EXPECT_EQ(e.y, want[i].y) << what << " " << i;
        EXPECT_EQ(e.procedure, want[i].procedure) << what << " " << i;
    }
}

TEST_F(Overlays, ThePauseButtonStandsLeftOfTheBoardBesideTheLevelMeter)
{
    R7F_BITMAP life = {}, level = {};
    life.target_width = 40.5f;
    level.target_height = 31.0f;
    instance->bitmap[0] = &life;
    instance->bitmap[1] = &level;
    R7F_GUI *gui = qb_create_game_overlay_menu(instance);
    // Both bitmaps are locals of this test. The slots are emptied before the first assertion that
    // can leave early, so TearDown does not find pointers to them.
    instance->bitmap[0] = instance->bitmap[1] = nullptr;
    ASSERT_NE(gui, nullptr);
    expect_buttons(gui, {{"\\|", 122, 428, qb_menu_proc_overlay_menu}}, "pause button");
    // The element holds the address of the font slot, not the font found in it, so the comparison
    // is with the slot.
    EXPECT_EQ(reinterpret_cast<R7F_FONT **>(gui->element[0].resource), &instance->font[0]);
    // The caption is two bytes, a backslash and a bar, but counts as a single character.
    EXPECT_EQ(qb_menu_get_element_characters(gui->element[0].text), 1) << "one tile";
    r7f_destroy_gui(gui);
}

TEST_F(Overlays, TheTransportRowFollowsTheVisibleCornerOfTheView)
{
    const R7F_GUI_ELEMENT_PROC previous = qb_menu_proc_overlay_previous_track, pause = qb_menu_proc_overlay_menu,
                               fast = qb_menu_proc_overlay_fast_forward, next = qb_menu_proc_overlay_next_track;
    R7F_GUI *row = instance->menu[QB_MENU_MUSIC_OVERLAY];
    expect_buttons(row, {{"\\-", 710, 432, previous}, {"\\|", 742, 432, pause}, {"\\>", 774, 432, fast},
                         {"\\+", 806, 432, next}},
                   "without a view");

    // a wider window shows more on the right: the row moves with the corner
    R7F_VIEW view = {};
    view.visible_right = 1000.4f;
    view.visible_bottom = 500.0f;
    r7f_default_view = &view;
    // The first button lands 144 left of the visible right edge and 48 above the bottom: 1000.4 -
    // 144 gives 856 with the fraction dropped, and 500 - 48 gives 452. Without a view, 710 and 432
    // are the same distances from 854 and 480.
    qb_place_music_overlay_menu(row);
    // The view is a local behind a global pointer, so the pointer is cleared before the checks.
    r7f_default_view = nullptr;
    expect_buttons(row, {{"\\-", 856, 452, previous}, {"\\|", 888, 452, pause}, {"\\>", 920, 452, fast},
                         {"\\+", 952, 452, next}},
                   "on a wide view");
}

// what one transport button does to the mode
struct TrackCase
{
    const char *what;
    std::vector<int> playlist;
    int position;
    // Decides the outcome when the playlist is empty: previous then restarts this level.
    int shown_level; // the player's start level before the press
    int button;      // 0 previous, 3 next
    std::set<int> unstartable;
    // Includes the starts that were refused, since the fake logs them as well.
    std::vector<int> starts; // the game starts asked for, by start level
    int position_after;
    int state_after;
    bool ending;
};

TEST_F(Overlays, PreviousAndNextStartAnotherEntryOrEndTheMode)
{
    const int M = QB_STATE_MUSIC;
    // A refused entry is passed over in the direction of travel: previous from position 2 tries
    // level 4 at position 1, is refused, and goes on to level 3 at position 0. A position beyond
    // the list counts as the last entry, so 9 in a list of four becomes 3, and previous then
    // starts position 2. Next ends the mode gently when no entry follows, but goes to the title
    // when the entries that follow all refuse.
    const TrackCase cases[] = {
        {"previous from the third entry", {3, 4, 5, 6}, 2, 5, 0, {}, {4}, 1, M, false},
        {"previous on the first entry restarts it", {3, 4, 5, 6}, 0, 3, 0, {}, {3}, 0, M, false},
        {"previous over an entry that will not start", {3, 4, 5, 6}, 2, 5, 0, {4}, {4, 3}, 0, M, false},
        {"previous from a position beyond the list", {3, 4, 5, 6}, 9, 6, 0, {}, {5}, 2, M, false},
        {"previous with an empty playlist restarts the level shown", {}, 0, 5, 0, {}, {5}, 0, M, false},
        {"next from the first entry", {3, 4, 5, 6}, 0, 3, 3, {}, {4}, 1, M, false},
        {"next over an entry that will not start", {3, 4, 5, 6}, 0, 3, 3, {4}, {4, 5}, 2, M, false},
        {"next on the last entry ends the mode", {3, 4, 5, 6}, 3, 6, 3, {}, {}, 3, M, true},
        {"next with an empty playlist ends the mode", {}, 0, 5, 3, {}, {}, 0, M, true},
        {"next with nothing left that starts", {3, 4, 5, 6}, 2, 5, 3, {6}, {6}, 3, QB_STATE_TITLE, false},
    };
    for(const TrackCase &c : cases)
    {
        in_music_mode(c.playlist, c.position);
        instance->game.players[0].start_level = c.shown_level;
        starts.clear();
        unstartable = c.unstartable;
        click_transport(c.button);
        EXPECT_EQ(starts, c.starts) << c.what;
        EXPECT_EQ(instance->playlist_position, c.position_after) << c.what;
        EXPECT_EQ(instance->state, c.state_after) << c.what;
        EXPECT_EQ(instance->game.music_ending, c.ending) << c.what;
        // Where no start was granted, as at the end of the list, the fake has not cleared the
        // flag, so the press itself must have done it.
        EXPECT_FALSE(instance->game.music_fast_forward) << c.what;
        if(!c.starts.empty())
        {
            // Holds for a refused start as well: in the last case the player is left on level 6,
            // the one that was tried.
            EXPECT_EQ(instance->game.players[0].start_level, c.starts.back()) << c.what;
            EXPECT_EQ(instance->music_queue->count, 0) << c.what << ": the queue is emptied";
        }
        if(c.ending)
        {
            // When the mode ends, the song fades out and its queue entry stays, unlike a move to
            // another track, which empties the queue.
            EXPECT_EQ(instance->music_queue->state, QB_MUSIC_QUEUE_FADING) << c.what;
            EXPECT_EQ(instance->music_queue->count, 1) << c.what;
        }
        if(c.state_after == QB_STATE_TITLE)
        {
            EXPECT_TRUE(fading(1.0f, 0.0f)) << c.what;
        }
        // All cases share one instance. Without this the entry left by an ending case would add to
        // the next one's, making the count 2, and a leftover ending flag would fail the last case,
        // which expects none.
        qb_clear_music_queue(instance->music_queue);
        instance->game.music_ending = false;
    }
}

TEST_F(Overlays, FastForwardLastsWhileSelectIsHeld)
{
    in_music_mode({3, 4}, 0);
    // The helper switches fast-forward on, so it is switched off first to show that the click
    // turns it on.
    instance->game.music_fast_forward = false;
    click_transport(2);
    EXPECT_TRUE(instance->game.music_fast_forward);

    // the mode's tick keeps it while select stays down and ends it once it is let go
    instance->user_input.select.pressed = false;
    qb_game_music_logic(instance);
    EXPECT_TRUE(instance->game.music_fast_forward);
    instance->user_input.select.held = false;
    qb_game_music_logic(instance);
    EXPECT_FALSE(instance->game.music_fast_forward);
}

// the pause button in each kind of game
struct PauseCase
{
    const char *what;
    int mode, state;
    int menu;
    // True when the press must read the story's pause script. Only a story level does; the
    // tutorial, though also in story mode, does not.
    bool scene;
};

TEST_F(Overlays, PauseOpensTheDialogOfTheGameBeingPlayed)
{
    const PauseCase cases[] = {
        {"music mode", QB_MODE_MUSIC, QB_STATE_MUSIC, QB_MENU_SCENE_PAUSED, false},
        {"casual game", QB_MODE_CASUAL, QB_STATE_GAME, QB_MENU_GAME_PAUSED, false},
        {"story tutorial", QB_MODE_STORY, QB_STATE_GAME_TUTORIAL, QB_MENU_GAME_PAUSED, false},
        {"story level", QB_MODE_STORY, QB_STATE_GAME, QB_MENU_GAME_PAUSED, true},
    };
    for(const PauseCase &c : cases)
    {
        qb_destroy_cinema(instance->cinema);
        // Drops the scene of the case before, so the check on the cinema below speaks for this
        // case alone.
        instance->cinema = nullptr;
        scenes.clear();
        instance->game.mode = c.mode;
        instance->state = c.state;
        instance->current_menu = QB_MENU_EMPTY;
        // A value that is neither zero nor likely by chance: only music mode may set it to zero,
        // and the other games must leave it at 0.5.
        instance->music_queue->fade_speed = 0.5f;
        // Both rows get a selection, as the press must clear both and not just the row that
        // belongs to the mode.
        instance->menu[QB_MENU_GAME_OVERLAY]->selected = 0;
        instance->menu[QB_MENU_MUSIC_OVERLAY]->selected = 1;
        qb_menu_proc_overlay_menu(instance, 0, nullptr);
        EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED) << c.what;
        EXPECT_EQ(instance->paused_from_state, c.state) << c.what;
        EXPECT_EQ(instance->current_menu, c.menu) << c.what;
        EXPECT_EQ(instance->menu[QB_MENU_GAME_OVERLAY]->selected, -1) << c.what;
        EXPECT_EQ(instance->menu[QB_MENU_MUSIC_OVERLAY]->selected, -1) << c.what;
        EXPECT_FLOAT_EQ(instance->music_queue->fade_speed, c.mode == QB_MODE_MUSIC ? 0.0f : 0.5f) << c.what;
        EXPECT_EQ(scenes.size(), c.scene ? 1u : 0u) << c.what;
        EXPECT_EQ(instance->cinema != nullptr, c.scene) << c.what;
    }
    // The log and the cinema are those of the last case, so the story level has to stay last in
    // the table; the lines below would otherwise follow a null cinema.
    EXPECT_EQ(scenes, (std::vector<std::string>{"data/scripts/story_main/pause.script"}));
    EXPECT_EQ(instance->cinema->view_logic, qb_game_paused_view_logic);
    EXPECT_EQ(instance->cinema->view_render, qb_game_render);
}

bool select_is_held(QB_INSTANCE *)
{
    return true;
}

TEST_F(Overlays, TheStoryPauseReplacesAHeldSceneAndTheHeldSelectSkipsNothing)
{
    instance->game.mode = QB_MODE_STORY;
    instance->state = QB_STATE_GAME;
    scene_loads = false;
    // Plays the part of a scene still held from before, which the press must remove even though
    // the new one fails to load.
    instance->cinema = static_cast<QB_CINEMA *>(calloc(1, sizeof(QB_CINEMA)));
    qb_menu_proc_overlay_menu(instance, 0, nullptr);
    EXPECT_EQ(instance->cinema, nullptr) << "a scene that cannot be read leaves no old one behind the dialog";
    EXPECT_EQ(instance->state, QB_STATE_GAME_PAUSED);

    // the select that pressed the button is still down while the new scene starts
    scene_loads = true;
    // The first press left the game paused, so it is put back into play for the second.
    instance->state = QB_STATE_GAME;
    qb_menu_proc_overlay_menu(instance, 0, nullptr);
    ASSERT_NE(instance->cinema, nullptr);
    // Gives the zeroed scene a length, so that a skip towards its end would show as a tick other
    // than 0.
    instance->cinema->end_tick = 100;
    QB_CINEMA_HOST host = {};
    host.select_held = select_is_held;
    qb_set_cinema_host(&host);
    // Repeated calls with select reported as held each time: a hold that began before the scene
    // must not build up into a skip.
    for(int i = 0; i < 5; i++)
        qb_handle_cinema_skip(instance->cinema, instance);
    EXPECT_EQ(instance->cinema->tick, 0);
}

} // namespace
