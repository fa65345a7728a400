// The title's menus: every row of the main, options, game, profile, stats and import
// menus with its drawn position, letter size, flags, procedure and description; the
// value buttons (clamps, the upload flip, the selection kept across the rebuild, the
// volumes applied at once); the video mode toggle and its window table; the options
// captions and BACK/DONE storing the preferences; where each row leads; the stats
// texts; the legacy import; and a profile name that is drawn, never formatted.
#include "game/input.h"
#include "game/instance.h"
#include "game/menu.h"
#include "game/menu_main.h"
#include "game/menu_options.h"
#include "game/menu_options_internal.h"
#include "game/menu_profile.h"
#include "game/effects.h"
#include "game/music_queue.h"
#include "game/preferences.h"
#include "modules/profile.h"
#include "r7f/r7f.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// One expected row, in the column order the tables use. A null description means the row must have
// none, which is not the same as an empty one.
struct Row
{
    const char *caption;
    int y; // where it is drawn: the list's y plus the row's
    int font;
    int flags;
    bool procedure;
    const char *description;
    // Most rows leave this out and are centred. Only the "<" and ">" buttons give their own x, 247
    // and 607, which lie 180 to either side of 427.
    int x = QB_MENU_CENTRE_X;
};

// One-letter names keep the tables narrow enough to read a row per line.
const int S = R7F_GUI_FLAG_STATIC, C = R7F_GUI_FLAG_CENTRED, O = R7F_GUI_FLAG_OWN_DATA;

std::vector<std::string> letters; // what the recording output was asked to draw

void no_tile(const QB_TILE *, ALLEGRO_COLOR, float, float, float, int, int, int)
{
}

// Stores a copy of the text, so the record stays valid after the caller's buffer is reused for the
// next letter.
void record_text(const R7F_FONT *, ALLEGRO_COLOR, float, float, float, int, const char *text)
{
    letters.push_back(text);
}

// Reports success, so the menu code carries on as if the sample had played.
bool no_sound(ALLEGRO_SAMPLE *, float, float, float)
{
    return true;
}

struct ModeCall
{
    int width, height, flags;
};
std::vector<ModeCall> mode_calls;
// Set to false to imitate a monitor that cannot be read.
bool monitor_known = true;

// Writes 1920 by 1080 even when it reports failure. A caller that ignored the result would then
// choose a 1706 by 960 window, which the toggle test would notice.
bool fake_monitor(int *width, int *height)
{
    *width = 1920;
    *height = 1080;
    return monitor_known;
}

bool record_mode(int width, int height, int flags)
{
    mode_calls.push_back({width, height, flags});
    return true;
}

// Runs the real menu code with drawing, sound and display changes replaced by recorders, and with
// empty configurations in memory, so no test opens a window or touches a player's settings. The
// replaced globals are put back in TearDown.
class TitleMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        instance = qb_create_instance();
        ASSERT_NE(instance, nullptr);
        qb_set_menu_driver(instance);
        // Saved before it is overwritten, like the display functions below, because both tables
        // are global and outlive the test.
        saved_output = qb_menu_output;
        qb_menu_output = {no_tile, record_text, no_sound};
        saved_display = qb_options_display;
        qb_options_display = {fake_monitor, record_mode};
        mode_calls.clear();
        monitor_known = true;
        // Both configurations must exist before the preferences are loaded. Being empty, they
        // leave the defaults in force, such as volumes of 100 and full screen, and several tests
        // count on those.
        r7f_config = al_create_config();
        r7f_user_data = al_create_config();
        qb_load_preferences(instance);
        instance->profile = qb_create_profile();
        instance->effects = qb_create_effects_data();
        instance->music_queue = qb_create_music_queue();
        instance->input_type = QB_INPUT_KEYBOARD;
        letters.clear();
    }
    void TearDown() override
    {
        // Taken by reference so the slot itself is cleared and not a copy. Menus go before the
        // instance because their rows point into its fonts.
        for(R7F_GUI *&menu : instance->menu)
        {
            r7f_destroy_gui(menu);
            menu = nullptr;
        }
        qb_destroy_legacy_profiles(instance->legacy_profiles);
        qb_destroy_profile(instance->profile);
        qb_destroy_effects_data(instance->effects);
        qb_destroy_music_queue(instance->music_queue);
        qb_destroy_instance(instance);
        al_destroy_config(r7f_config);
        al_destroy_config(r7f_user_data);
        r7f_config = r7f_user_data = nullptr;
        qb_options_display = saved_display;
        qb_menu_output = saved_output;
        // SetUp tied the menu driver to this instance, which is gone by now, so the toolkit's own
        // driver goes back in.
        r7f_set_gui_driver(&r7f_gui_allegro_driver);
        qb_gui_data = nullptr;
    }

    // Compares a whole menu with its table. The assertions on the pointer and the row count come
    // first because the loop indexes by the table's size; when one fails, only this helper returns
    // and the calling test goes on.
    void expect_rows(const R7F_GUI *menu, const std::vector<Row> &rows, const char *what)
    {
        ASSERT_NE(menu, nullptr) << what;
        ASSERT_EQ(menu->element_count, static_cast<int>(rows.size())) << what;
        for(size_t i = 0; i < rows.size(); i++)
        {
            const R7F_GUI_ELEMENT &e = menu->element[i];
            const Row &r = rows[i];
            EXPECT_STREQ(e.text, r.caption) << what << " row " << i;
            // A row's y is relative to its list, and the sum is what reaches the screen. Checking
            // the sum lets a table state positions without knowing how the menu splits them.
            EXPECT_EQ(menu->y + e.y, r.y) << what << " " << r.caption;
            EXPECT_EQ(e.x, r.x) << what << " " << r.caption;
            // A row holds the address of the instance's font slot and not the font, so the
            // comparison works although no font was loaded.
            EXPECT_EQ(e.resource, reinterpret_cast<void **>(&instance->font[r.font])) << what << " " << r.caption;
            EXPECT_EQ(e.flags, r.flags) << what << " " << r.caption;
            EXPECT_EQ(e.procedure != nullptr, r.procedure) << what << " " << r.caption;
            EXPECT_STREQ(e.description, r.description) << what << " " << r.caption;
            EXPECT_EQ(e.normal_color.a, 1.0f);
            // The colour parts are not negative, so a sum of 0 means each is 0: opaque black.
            EXPECT_EQ(e.normal_color.r + e.normal_color.g + e.normal_color.b, 0.0f);
        }
    }

    R7F_GUI *options()
    {
        return instance->menu[QB_MENU_OPTIONS];
    }

    // Returns an empty text when the menu or row does not exist, so a wrong index shows up as a
    // failed comparison and not as a crash.
    const char *caption(int id, int element)
    {
        R7F_GUI *menu = instance->menu[id];
        return menu && element < menu->element_count ? menu->element[element].text : "";
    }

    QB_INSTANCE *instance = nullptr;
    QB_MENU_OUTPUT saved_output;
    QB_OPTIONS_DISPLAY saved_display;
};

} // namespace

// Rows are 48 apart and each block is centred on y 284: five rows run from 188 to 380, four from
// 212 to 356. Adding or removing a row therefore moves all the others.
TEST_F(TitleMenus, MainAndGameMenusStandUnderTheLogo)
{
    R7F_GUI *main_menu = qb_create_main_menu(instance);
    expect_rows(main_menu,
                {{"GAME", 188, 0, C | O, true, "Play the Game"},
                 {"OPTIONS", 236, 0, C | O, true, "Change Game Options"},
                 {"CREDITS", 284, 0, C | O, true, "See Who Made the Game"},
                 {"PRIVACY", 332, 0, C | O, true, "See Privacy Information"},
                 {"QUIT", 380, 0, C | O, true, nullptr}},
                "main");
    R7F_GUI *game_menu = qb_create_game_menu(instance);
    expect_rows(game_menu,
                {{"PLAY", 212, 0, C | O, true, "Play the Game"},
                 {"PROFILE", 260, 0, C, true, "View Profile"},
                 {"LEADERBOARDS", 308, 0, C | O, true, "View Leaderboards"},
                 {"BACK", 356, 0, C | O, true, nullptr}},
                "game");
    // These menus were never put into the instance's slots, so TearDown would not find them.
    r7f_destroy_gui(main_menu);
    r7f_destroy_gui(game_menu);
}

// The order of the rows fixes the element numbers used by the other tests: a value group is its
// label, the value, "<" and ">". Music has its value at 6 and buttons at 7 and 8, sound at 10, 11
// and 12, upload at 14, 15 and 16, and the last row is 17.
TEST_F(TitleMenus, OptionsShowEveryValueWithItsButtons)
{
    instance->preference[QB_PREFERENCE_MUSIC_VOLUME] = 35;
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 0;
    EXPECT_EQ(qb_create_options_menu("OPTIONS", "BACK", instance), 1);
    std::vector<Row> rows = {
        {"OPTIONS", 68, 0, S | C | O, false, nullptr},
        {"VIDEO MODE", 116, 1, S | C | O, false, nullptr},
        {"FULL SCREEN", 148, 1, C | O, false, "Current Video Mode"},
        {"<", 148, 1, C | O, true, nullptr, 247},
        {">", 148, 1, C | O, true, nullptr, 607},
        {"MUSIC VOLUME", 180, 1, S | C | O, false, nullptr},
        {"35%", 212, 1, C | O, false, "Volume of Music Playback"},
        {"<", 212, 1, C | O, true, nullptr, 247},
        {">", 212, 1, C | O, true, nullptr, 607},
        {"SOUND VOLUME", 244, 1, S | C | O, false, nullptr},
        {"100%", 276, 1, C | O, false, "Volume of Sound Effects Playback"},
        {"<", 276, 1, C | O, true, nullptr, 247},
        {">", 276, 1, C | O, true, nullptr, 607},
        {"UPLOAD SCORES", 308, 1, S | C | O, false, nullptr},
        {"NO", 340, 1, C | O, false, "Score Upload Setting"},
        {"<", 340, 1, C | O, true, nullptr, 247},
        {">", 340, 1, C | O, true, nullptr, 607},
        {"BACK", 380, 0, C | O, true, nullptr},
    };
    expect_rows(options(), rows, "options");

    // the other value texts: a window, and "YES" for any upload value but 0
    instance->preference[QB_PREFERENCE_VIDEO_MODE] = 3;
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 7;
    // Null captions ask for a rebuild that keeps the current title and last row, so just the
    // values change.
    qb_create_options_menu(nullptr, nullptr, instance);
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 2), "WINDOW");
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 14), "YES");

    // up and down visit only the buttons and the back row
    std::vector<int> visited;
    // With -1 nothing is selected and the first step finds the first selectable row, 3. There are
    // nine such rows, so the tenth step shows the wrap from 17 back to 3.
    options()->selected = -1;
    for(int i = 0; i < 10; i++)
    {
        r7f_select_next_gui_element(options());
        visited.push_back(options()->selected);
    }
    EXPECT_EQ(visited, (std::vector<int>{3, 4, 7, 8, 11, 12, 15, 16, 17, 3}));
}

// Volumes move in steps of 5 and stop at 0 and 200: 198 goes to 200 and not 203, and 3 goes to 0
// and not -2. The upload setting has two values, so both of its buttons simply flip it.
TEST_F(TitleMenus, ValueButtonsStepClampAndKeepTheirSelection)
{
    struct Case
    {
        R7F_GUI_ELEMENT_PROC proc;
        int element, preference, before, after;
        const char *shown;
    } cases[] = {
        {qb_menu_proc_options_music_right, 8, QB_PREFERENCE_MUSIC_VOLUME, 100, 105, "105%"},
        {qb_menu_proc_options_music_right, 8, QB_PREFERENCE_MUSIC_VOLUME, 198, 200, "200%"},
        {qb_menu_proc_options_music_right, 8, QB_PREFERENCE_MUSIC_VOLUME, 200, 200, "200%"},
        {qb_menu_proc_options_music_left, 7, QB_PREFERENCE_MUSIC_VOLUME, 0, 0, "0%"},
        {qb_menu_proc_options_music_left, 7, QB_PREFERENCE_MUSIC_VOLUME, 3, 0, "0%"},
        {qb_menu_proc_options_sound_left, 11, QB_PREFERENCE_SOUND_VOLUME, 100, 95, "95%"},
        {qb_menu_proc_options_sound_right, 12, QB_PREFERENCE_SOUND_VOLUME, 200, 200, "200%"},
        {qb_menu_proc_options_internet_left, 15, QB_PREFERENCE_UPLOAD_SCORES, 0, 1, "YES"},
        {qb_menu_proc_options_internet_left, 15, QB_PREFERENCE_UPLOAD_SCORES, 1, 0, "NO"},
        {qb_menu_proc_options_internet_right, 16, QB_PREFERENCE_UPLOAD_SCORES, 1, 0, "NO"},
        {qb_menu_proc_options_internet_right, 16, QB_PREFERENCE_UPLOAD_SCORES, 0, 1, "YES"},
    };
    // Indexed by the preference's number, giving the row that shows its value; these cases use 6,
    // 10 and 14.
    const int value_element[QB_PREFERENCES] = {0, 6, 10, 14};
    for(const Case &c : cases)
    {
        instance->preference[c.preference] = c.before;
        // Rebuilt after the preference is set, so the menu starts from the case's own value and
        // not from what the last case left.
        qb_create_options_menu("OPTIONS", "BACK", instance);
        qb_select_menu(QB_MENU_OPTIONS, instance);
        options()->selected = c.element;
        // pressed as a player presses it: select on the selected button
        instance->user_input.select.pressed = true;
        // Goes through the menu's input handling, so the case also proves that the selected row is
        // wired to the right button.
        qb_title_process_menu(QB_MENU_OPTIONS, instance);
        instance->user_input.select.pressed = false;
        EXPECT_EQ(instance->preference[c.preference], c.after) << c.shown;
        ASSERT_NE(options(), nullptr);
        // The press rebuilds the menu, so the selection has to be carried over to the new one;
        // otherwise a player would have to find the button again before each step. It is read
        // through options() because the old menu pointer no longer counts.
        EXPECT_EQ(options()->selected, c.element) << c.shown;
        EXPECT_STREQ(caption(QB_MENU_OPTIONS, value_element[c.preference]), c.shown);
        // volumes take effect at once
        if(c.preference == QB_PREFERENCE_MUSIC_VOLUME)
        {
            // The preference is a percentage and the queue wants a factor, so 105 becomes 1.05.
            EXPECT_FLOAT_EQ(instance->music_queue->base_volume, c.after / 100.0f);
        }
        if(c.preference == QB_PREFERENCE_SOUND_VOLUME)
        {
            EXPECT_FLOAT_EQ(r7f_get_sound_volume(), c.after / 100.0f);
        }
    }
}

// The setting wraps at both ends: right goes 1, 2, 0, 1 from the default 0, and left starts from
// that last 1 and goes 0, 2, 1, 0. Going left from 0 must give 2 and not a negative value.
TEST_F(TitleMenus, ControlsStepRoundThroughThreeValues)
{
    qb_create_options_menu("OPTIONS", "BACK", instance);
    std::vector<int> right, left;
    for(int i = 0; i < 4; i++)
    {
        qb_menu_proc_options_controls_right(instance, 0, nullptr);
        right.push_back(instance->preference[QB_PREFERENCE_CONTROLS]);
    }
    for(int i = 0; i < 4; i++)
    {
        qb_menu_proc_options_controls_left(instance, 0, nullptr);
        left.push_back(instance->preference[QB_PREFERENCE_CONTROLS]);
    }
    EXPECT_EQ(right, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(left, (std::vector<int>{0, 2, 1, 0}));
}

// A window size counts as fitting only when it is smaller than the monitor in both directions. A
// 1281 by 721 monitor gets 1280 by 720, but an exact 1280 by 720 one drops to 854 by 480, and so
// does 1280 by 1024, where the width alone rules the larger size out. The smallest size is used
// when nothing fits, even for a monitor reported as 0 by 0.
TEST_F(TitleMenus, VideoModeWindowIsTheLargestThatFitsAndNeverBelowTheVirtualSize)
{
    struct Case
    {
        int monitor_width, monitor_height, width, height;
    } cases[] = {
        {3840, 2160, 3414, 1920}, {2560, 1440, 1920, 1080}, {1920, 1080, 1706, 960}, {1281, 721, 1280, 720},
        {1280, 720, 854, 480},    {1280, 1024, 854, 480},  {854, 480, 854, 480},    {640, 480, 854, 480},
        {0, 0, 854, 480},
    };
    for(const Case &c : cases)
    {
        int width = 0, height = 0;
        qb_options_window_size(c.monitor_width, c.monitor_height, &width, &height);
        EXPECT_EQ(width, c.width) << c.monitor_width << "x" << c.monitor_height;
        EXPECT_EQ(height, c.height) << c.monitor_width << "x" << c.monitor_height;
    }
}

// Either arrow flips between the two modes, so the test presses ">" first and "<" second. Each
// press changes the display and the forced-window settings at once.
TEST_F(TitleMenus, VideoModeToggleSwitchesTheDisplayAndLeavesStoringToBack)
{
    qb_create_options_menu("OPTIONS", "BACK", instance);
    qb_select_menu(QB_MENU_OPTIONS, instance);
    options()->selected = 4;
    _qb_menu_proc_options_video_mode_toggle(instance, 4, options());
    EXPECT_EQ(instance->preference[QB_PREFERENCE_VIDEO_MODE], 1);
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 2), "WINDOW");
    EXPECT_EQ(options()->selected, 4);
    // An assertion, because the lines below index the recorded calls.
    ASSERT_EQ(mode_calls.size(), 1u);
    // This is the 1920 by 1080 row of the window table, matching the size the fake monitor
    // reports.
    EXPECT_EQ(mode_calls[0].width, 1706);
    EXPECT_EQ(mode_calls[0].height, 960);
    EXPECT_EQ(mode_calls[0].flags, R7F_INIT_RESIZABLE);
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "force_window"), "true");
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "force_resizable"), "true");
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "force_fullscreen"), "false");
    // Still absent after the toggle: the preference itself is written only when the player leaves
    // the menu.
    EXPECT_EQ(al_get_config_value(r7f_config, "Config", "Video Mode"), nullptr);

    _qb_menu_proc_options_video_mode_toggle(instance, 3, options());
    EXPECT_EQ(instance->preference[QB_PREFERENCE_VIDEO_MODE], 0);
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 2), "FULL SCREEN");
    ASSERT_EQ(mode_calls.size(), 2u);
    // Going back to full screen passes a fixed 640 by 480 and does not use the monitor's size.
    EXPECT_EQ(mode_calls[1].width, 640);
    EXPECT_EQ(mode_calls[1].height, 480);
    EXPECT_EQ(mode_calls[1].flags, R7F_INIT_FULLSCREEN);
    EXPECT_STREQ(al_get_config_value(r7f_config, "R7F", "force_window"), "false");

    // a monitor that cannot be read still gets the smallest window
    monitor_known = false;
    _qb_menu_proc_options_video_mode_toggle(instance, 3, options());
    ASSERT_EQ(mode_calls.size(), 3u);
    EXPECT_EQ(mode_calls[2].width, 854);
    EXPECT_EQ(mode_calls[2].height, 480);
}

// Follows a first start from the setup menu to the ordinary options. The captions given at
// creation last through rebuilds, so opening the options from the main menu must set them anew, or
// "INITIAL SETUP" and "DONE" would remain.
TEST_F(TitleMenus, InitialSetupEndsWithDoneAndTheOptionsGetTheirOwnCaptionsBack)
{
    instance->preference[QB_PREFERENCE_FIRST_RUN] = 1;
    // Different from the default 100, so finding 40 in the stored file proves that the current
    // value was written.
    instance->preference[QB_PREFERENCE_SOUND_VOLUME] = 40;
    qb_create_options_menu("INITIAL SETUP", "DONE", instance);
    qb_select_menu(QB_MENU_OPTIONS, instance);
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 0), "INITIAL SETUP");
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 17), "DONE");
    // a rebuild without captions keeps them
    qb_menu_proc_options_music_right(instance, 8, options());
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 0), "INITIAL SETUP");

    // Escape is DONE: the setup is over, the preferences are stored, the main menu shows
    instance->user_input.escape.pressed = true;
    // Escape acts as the menu's last row, so leaving by key stores the same things as pressing
    // DONE.
    qb_title_process_menu(QB_MENU_OPTIONS, instance);
    instance->user_input.escape.pressed = false;
    EXPECT_EQ(instance->preference[QB_PREFERENCE_FIRST_RUN], 0);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "First Run"), "0");
    // The default 100 plus the one press of ">" above.
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Music Volume"), "105");
    EXPECT_STREQ(al_get_config_value(r7f_user_data, "Preferences", "Sound Volume"), "40");
    // The video mode goes into the program's configuration, while the other preferences go into
    // the user data.
    EXPECT_STREQ(al_get_config_value(r7f_config, "Config", "Video Mode"), "0");

    // OPTIONS from the main menu shows its own captions again
    qb_menu_proc_main_options(instance, 1, nullptr);
    EXPECT_EQ(instance->current_menu, QB_MENU_OPTIONS);
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 0), "OPTIONS");
    EXPECT_STREQ(caption(QB_MENU_OPTIONS, 17), "BACK");
}

// The cases form one walk through the menus, each starting where the previous one ended, so their
// order matters: STATS and its BACK need the profile menu before them, and profile BACK returns to
// the game menu.
TEST_F(TitleMenus, EveryRowLeadsWhereItSays)
{
    // Fixed menus have to be in their slots before a row can lead to them. The dynamic slot is
    // filled by the procedures themselves, so one slot serves game types, profile, stats and the
    // rest in turn.
    instance->menu[QB_MENU_MAIN] = qb_create_main_menu(instance);
    instance->menu[QB_MENU_GAME] = qb_create_game_menu(instance);
    struct Case
    {
        const char *what;
        R7F_GUI_ELEMENT_PROC proc;
        int menu, state;
        const char *dynamic_title; // the dynamic slot's first caption, when it is current
    } cases[] = {
        {"GAME", qb_menu_proc_main_game, QB_MENU_GAME, QB_STATE_TITLE, nullptr},
        {"game BACK", qb_menu_proc_game_back, QB_MENU_MAIN, QB_STATE_TITLE, nullptr},
        {"PLAY", qb_menu_proc_game_play, QB_MENU_DYNAMIC, QB_STATE_TITLE, "GAME TYPE"},
        {"PROFILE", qb_menu_proc_profiles_view, QB_MENU_DYNAMIC, QB_STATE_TITLE, "GUEST"},
        {"STATS", qb_menu_proc_profile_stats, QB_MENU_DYNAMIC, QB_STATE_TITLE, "STATS"},
        {"stats BACK", qb_menu_proc_profile_stats_back, QB_MENU_DYNAMIC, QB_STATE_TITLE, "GUEST"},
        {"HIGH SCORES", qb_menu_proc_profile_high_scores, QB_MENU_DYNAMIC, QB_STATE_TITLE, "GUEST"},
        {"RENAME", qb_menu_proc_profile_rename, QB_MENU_DYNAMIC, QB_STATE_TITLE, "ENTER NAME"},
        {"profile BACK", qb_menu_proc_profile_back, QB_MENU_GAME, QB_STATE_TITLE, nullptr},
        {"LEADERBOARDS", qb_menu_proc_game_leaderboards, QB_MENU_DYNAMIC, QB_STATE_TITLE_LEADERBOARDS,
         "CASUAL MODE"},
        {"CREDITS", qb_menu_proc_main_credits, QB_MENU_DYNAMIC, QB_STATE_TITLE_CREDITS, nullptr},
        {"PRIVACY", qb_menu_proc_main_privacy, QB_MENU_DYNAMIC, QB_STATE_PRIVACY, nullptr},
    };
    for(const Case &c : cases)
    {
        // Reset for each case because the leaderboards, credits and privacy rows leave the title
        // state.
        instance->state = QB_STATE_TITLE;
        c.proc(instance, 0, instance->menu[instance->current_menu]);
        EXPECT_EQ(instance->current_menu, c.menu) << c.what;
        EXPECT_EQ(instance->state, c.state) << c.what;
        // A null title means the dynamic caption is not checked for that row.
        if(c.dynamic_title)
        {
            EXPECT_STREQ(caption(QB_MENU_DYNAMIC, 0), c.dynamic_title) << c.what;
        }
    }
    EXPECT_EQ(instance->text_entry, nullptr); // RENAME without an entry record does not crash
}

// The choice depends on whether the quit slot holds a menu. Without one the program leaves
// directly, fading to opaque over 60 ticks; with one the state stays on the title and the question
// becomes current.
TEST_F(TitleMenus, QuitAsksWhereTheQuestionExistsAndOtherwiseLeaves)
{
    instance->menu[QB_MENU_MAIN] = qb_create_main_menu(instance);
    qb_menu_proc_main_quit(instance, 4, instance->menu[QB_MENU_MAIN]);
    EXPECT_EQ(instance->state, QB_STATE_TITLE_EXIT);
    EXPECT_EQ(instance->effects->ticks_left, 60);
    EXPECT_FLOAT_EQ(instance->effects->to_color.a, 1.0f);

    instance->state = QB_STATE_TITLE;
    // An empty menu is enough, since only its presence is tested. TearDown destroys it with the
    // other slots.
    instance->menu[QB_MENU_QUIT] = r7f_create_gui(0, 0);
    qb_menu_proc_main_quit(instance, 4, instance->menu[QB_MENU_MAIN]);
    EXPECT_EQ(instance->state, QB_STATE_TITLE);
    EXPECT_EQ(instance->current_menu, QB_MENU_QUIT);
}

// The block is centred on y 224 whatever its length: six rows run from 104 to 344, five from 128
// to 320.
TEST_F(TitleMenus, ProfileMenuLeavesOutRenameWithAStorePlatform)
{
    qb_create_profile_menu(instance);
    expect_rows(instance->menu[QB_MENU_DYNAMIC],
                {{"GUEST", 104, 0, S | C | O, false, nullptr},
                 {"HIGH SCORES", 152, 0, C, true, "See Your Personal Bests"},
                 {"STATS", 200, 0, C, true, "Various Game Stats"},
                 {"RENAME", 248, 0, C, true, "Set Profile Name"},
                 {"UNLOCK CONTENT", 296, 0, C, true, "Unlock All Levels and Game Modes"},
                 {"BACK", 344, 0, C, true, nullptr}},
                "profile");
    instance->platform_integration = true;
    qb_create_profile_menu(instance);
    expect_rows(instance->menu[QB_MENU_DYNAMIC],
                {{"GUEST", 128, 0, S | C | O, false, nullptr},
                 {"HIGH SCORES", 176, 0, C, true, "See Your Personal Bests"},
                 {"STATS", 224, 0, C, true, "Various Game Stats"},
                 {"UNLOCK CONTENT", 272, 0, C, true, "Unlock All Levels and Game Modes"},
                 {"BACK", 320, 0, C, true, nullptr}},
                "profile without RENAME");
    // Row positions inside the list close up as well: with RENAME gone, UNLOCK CONTENT is the
    // fourth row at 3 * 48 = 144, and the list's y of 128 brings it to 272.
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->element[3].y, 144);
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC]->element[4].y, 192);
}

// The name comes from the player and may hold percent signs, a backslash at the very end or bytes
// that are not valid UTF-8. It must reach the screen as plain characters; used as a format, "%s"
// and "%n" would read or write through arguments that do not exist.
TEST_F(TitleMenus, AProfileNameIsDrawnAsItStandsNeverFormatted)
{
    const char *names[] = {"50%s%n", "AB\\", "\xff\xfe", "%d\\_"};
    for(const char *name : names)
    {
        // The fixed "%s" copies the name as data and cuts it to the size of the field.
        snprintf(instance->profile->name, sizeof(instance->profile->name), "%s", name);
        qb_create_profile_menu(instance);
        R7F_GUI *menu = instance->menu[QB_MENU_DYNAMIC];
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->element[0].text, name);
        letters.clear();
        r7f_render_gui_element(menu, 0, false, 0);
        // Drawing may skip bytes it cannot show, but it must not produce more letters than the
        // menu counts for that text.
        EXPECT_LE(static_cast<int>(letters.size()), qb_menu_get_element_characters(name)) << name;
    }
    snprintf(instance->profile->name, sizeof(instance->profile->name), "%s", "50%s%n");
    qb_create_profile_menu(instance);
    letters.clear();
    r7f_render_gui_element(instance->menu[QB_MENU_DYNAMIC], 0, false, 0);
    // One entry for each character shows that the text is drawn letter by letter, with the percent
    // signs intact.
    EXPECT_EQ(letters, (std::vector<std::string>{"5", "0", "%", "s", "%", "n"}));
}

TEST_F(TitleMenus, StatsShowEveryCounterInItsColumns)
{
    QB_PROFILE *p = instance->profile;
    p->games_played = 12;
    // Sixty ticks make a second, so an hour is 216000 and a minute 3600. The extra 59 ticks are
    // less than a second and must be dropped, leaving 2:05:07.
    p->play_ticks = 2 * 216000 + 5 * 3600 + 7 * 60 + 59;
    // Makes room for five words before the copy below writes them into the history.
    ASSERT_TRUE(qb_expand_profile(p, 5));
    // Five words with three different values, so WORDS and UNIQUE WORDS cannot be mixed up
    // unnoticed.
    const uint32_t history[] = {5, 3, 5, 9, 3};
    memcpy(p->history, history, sizeof(history));
    p->history_count = 5;
    // Seven digits, to show that a long number is printed whole and not cut to its column.
    p->moves = 1234567;
    p->undos = 0;
    p->invalid_words = 42;
    qb_menu_proc_profile_stats(instance, 2, nullptr);
    EXPECT_EQ(instance->current_menu, QB_MENU_DYNAMIC);
    expect_rows(instance->menu[QB_MENU_DYNAMIC],
                {{"STATS", 84, 0, S | C, false, nullptr},
                 {"GAMES PLAYED      12", 132, 1, C | O, true, nullptr},
                 {"PLAY TIME    2:05:07", 164, 1, C | O, true, nullptr},
                 {"WORDS              5", 196, 1, C | O, true, nullptr},
                 {"UNIQUE WORDS       3", 228, 1, C | O, true, nullptr},
                 {"MOVES         1234567", 260, 1, C | O, true, nullptr},
                 {"UNDOS              0", 292, 1, C | O, true, nullptr},
                 {"INVALID WORDS     42", 324, 1, C | O, true, nullptr},
                 {"BACK", 364, 0, C, true, nullptr}},
                "stats");
    // up and down walk through the values
    R7F_GUI *menu = instance->menu[QB_MENU_DYNAMIC];
    // The title is static and is passed over, so the first step from no selection lands on row 1.
    menu->selected = -1;
    r7f_select_next_gui_element(menu);
    EXPECT_EQ(menu->selected, 1);
}

// Below one hour the text is minutes and seconds, from 216000 ticks on hours are added, and both
// are padded to nine characters. The largest 32-bit count gives 71582788 seconds, or 19884:06:28,
// which grows past the padding and is not cut.
TEST(StatsText, PlayTimeHasTwoForms)
{
    struct Case
    {
        uint32_t ticks;
        const char *text;
    } cases[] = {
        {0, "    00:00"},         {59, "    00:00"},         {60, "    00:01"},
        {215999, "    59:59"},    {216000, "  1:00:00"},     {999u * 216000u + 3599u, "999:00:59"},
        {4294967295u, "19884:06:28"},
    };
    for(const Case &c : cases)
    {
        char text[32];
        qb_format_play_time(c.ticks, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.ticks;
    }
}

// The values 0 and 0xFFFFFFFF count like any others, so neither may serve as a marker inside the
// counting. A null history gives 0 whatever count comes with it.
TEST(StatsText, UniqueWordsCountEachValueOnce)
{
    struct Case
    {
        std::vector<uint32_t> history;
        int unique;
    } cases[] = {
        {{5, 3, 5, 9, 3}, 3}, {{7}, 1}, {{1, 1, 1}, 1}, {{4, 0xFFFFFFFF, 0, 4}, 3}, {{}, 0},
    };
    for(const Case &c : cases)
        EXPECT_EQ(qb_count_unique_words(c.history.data(), static_cast<uint32_t>(c.history.size())), c.unique);
    EXPECT_EQ(qb_count_unique_words(nullptr, 3), 0);
}

namespace
{

// An older multi-profile file: "QBP", version 1 at 15, the count at 16, then a record
// of 804 bytes per profile (name, history count 0, counters, flags at 800).
std::string legacy_file(const std::vector<std::string> &names)
{
    // Starts as twenty zero bytes, so everything not set below reads as 0. Two names make a file
    // of 20 + 2 * 804 = 1628 bytes.
    std::string bytes(20, '\0');
    bytes.replace(0, 3, "QBP");
    bytes[15] = 1;
    bytes[16] = static_cast<char>(names.size());
    for(const std::string &name : names)
    {
        // Zero filling ends the name and leaves the history count at 0, which keeps each record at
        // its fixed size with no words after it.
        std::string record(804, '\0');
        record.replace(0, name.size(), name);
        record[260 + 20] = 3;    // games played
        // The value 0x21 sets two separate bits, so an import that cleared just one of them would
        // be caught.
        record[260 + 540] = 0x21; // unlocked, and a tutorial seen
        bytes += record;
    }
    return bytes;
}

} // namespace

// Covers the three ways an import can end: a profile chosen, the menu cancelled, and a file that
// cannot be used. In each the profiles read from the file must be gone afterwards.
TEST_F(TitleMenus, ImportTakesTheChosenProfileWithItsFlagsCleared)
{
    // Kept in a variable for the whole test, because import_file is given a pointer into it and
    // the menu is built from that path three times.
    std::string path = qb_scratch_dir() + "/old_profiles.dat";
    qb_write_file(path, legacy_file({"ANN", "BOB"}));
    instance->import_file = path.c_str();
    ASSERT_TRUE(qb_create_import_profile_menu(instance));
    expect_rows(instance->menu[QB_MENU_DYNAMIC],
                {{"IMPORT PROFILE", 152, 0, S | C | O, false, nullptr},
                 {"ANN", 200, 0, C | O, true, nullptr},
                 {"BOB", 248, 0, C | O, true, nullptr},
                 {"CANCEL", 296, 0, C | O, true, nullptr}},
                "import");
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    // The caption is row 0, so row 2 is the second profile in the file. Choosing BOB and not the
    // first name shows that the offset is right.
    _qb_menu_proc_import_profile(instance, 2, instance->menu[QB_MENU_DYNAMIC]);
    EXPECT_STREQ(instance->profile->name, "BOB");
    EXPECT_EQ(instance->profile->games_played, 3);
    // Unlocks and seen tutorials do not come across, although the counters such as games played
    // do.
    EXPECT_EQ(instance->profile->flags, 0u);
    EXPECT_EQ(instance->legacy_profiles, nullptr);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);

    // CANCEL keeps the profile and frees the file's profiles
    ASSERT_TRUE(qb_create_import_profile_menu(instance));
    qb_select_menu(QB_MENU_DYNAMIC, instance);
    instance->user_input.escape.pressed = true;
    qb_title_process_menu(QB_MENU_DYNAMIC, instance);
    // Still the name from the first import, so cancelling changed nothing.
    EXPECT_STREQ(instance->profile->name, "BOB");
    EXPECT_EQ(instance->legacy_profiles, nullptr);
    EXPECT_EQ(instance->current_menu, QB_MENU_MAIN);

    // a file that gives no profiles builds nothing and empties the slot
    qb_write_file(path, "not a profile file");
    EXPECT_FALSE(qb_create_import_profile_menu(instance));
    EXPECT_EQ(instance->menu[QB_MENU_DYNAMIC], nullptr);
    EXPECT_EQ(instance->legacy_profiles, nullptr);
}
