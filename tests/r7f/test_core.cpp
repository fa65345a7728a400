// Framework start-up, configuration and the main loop.
#include "r7f/r7f.h"
#include "r7f/core_internal.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace
{

// Shared between the two callbacks below and the test bodies. The framework keeps its loop state
// in globals, so the tests watch it by counting calls here, and LoopTest::SetUp clears the counts.
int logic_calls = 0;
int render_calls = 0;
// Number of the logic call that asks to quit. Zero means no quitting, because counting_logic
// raises its count before comparing, so the first value compared is 1.
int quit_on_call = 0;

void counting_logic(void *)
{
    logic_calls++;
    if(logic_calls == quit_on_call)
        r7f_quit = true;
}

void counting_render(void *)
{
    render_calls++;
}

// Builds an event by hand, so a test picks the timestamp itself and does not depend on a running
// timer. The other fields stay zero.
ALLEGRO_EVENT timer_event(double timestamp)
{
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_TIMER;
    event.any.timestamp = timestamp;
    return event;
}

ALLEGRO_EVENT user_event(unsigned int type)
{
    ALLEGRO_EVENT event = {};
    event.type = type;
    return event;
}

// Puts the framework's global loop state into a known condition before each test, without going
// through r7f_initialize. A new test that changes another global has to reset it here or restore
// it itself, or the change reaches the tests that run later in the same process.
class LoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the queue is created, since Allegro objects need the system
        // installed. A failed ASSERT in SetUp also keeps the test body from running.
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
        // The queue is made once and then reused by later tests, so a test that registers a source
        // or leaves an event in it must clean up after itself.
        if(!r7f_queue)
            r7f_queue = al_create_event_queue();
        logic_calls = render_calls = quit_on_call = 0;
        r7f_quit = false;
        r7f_logic_proc = counting_logic;
        r7f_render_proc = counting_render;
        r7f_event_handler_proc = nullptr;
        r7f_queued_call_proc = nullptr;
        r7f_need_redraw = false;
        _r7f_logic_ticks = 0;
        // With the last tick at 0.0, a first stamp such as 1.0 or 5.0 is far enough away to count.
        _r7f_last_timer_tick_timestamp = 0.0;
        r7f_flags = R7F_INIT_NO_DISPLAY;
    }
};

int hook_calls = 0;

// Stands in front of the default handler and decides what reaches it: a timer event is counted and
// dropped, and other events are passed on to r7f_event_handler.
void dropping_timer_hook(ALLEGRO_EVENT *event, void *)
{
    hook_calls++;
    if(event->type != ALLEGRO_EVENT_TIMER)
        r7f_event_handler(event);
}

int queued_value = 0;

// Reads the value through the pointer at the time of the call, so whatever was queued must still
// be alive when the loop gets to it.
void queued_proc(void *data)
{
    queued_value = *static_cast<int *>(data);
}

} // namespace

TEST_F(LoopTest, TimerEventsCloserThanHalfAPeriodCountOnce)
{
    _r7f_timer_tick_minimum_time = 0.25; // two ticks per second
    for(double stamp : {1.0, 1.25, 1.45})
    {
        ALLEGRO_EVENT event = timer_event(stamp);
        r7f_event_handler(&event);
    }
    EXPECT_EQ(_r7f_logic_ticks, 2);
    EXPECT_DOUBLE_EQ(_r7f_last_timer_tick_timestamp, 1.25);
}

// Three ticks are waiting and the first logic call sets r7f_quit. The pass must stop there with
// one call, clear the other two ticks so that none are left over, and still mark the screen for
// redrawing.
TEST_F(LoopTest, QuitDuringFirstOfThreeTicksRunsNoMoreAndDropsTheRest)
{
    _r7f_logic_ticks = 3;
    quit_on_call = 1;
    // A user event rather than a timer event, so handling it adds no tick to the three set above.
    ALLEGRO_EVENT event = user_event(ALLEGRO_GET_EVENT_TYPE('T', 'E', 'S', 'T'));
    _r7f_run_pass(&event);
    EXPECT_EQ(logic_calls, 1);
    EXPECT_EQ(_r7f_logic_ticks, 0);
    EXPECT_TRUE(r7f_need_redraw);
}

TEST_F(LoopTest, HookDecidesWhatTheDefaultHandlerSees)
{
    _r7f_timer_tick_minimum_time = 0.25;
    hook_calls = 0;
    r7f_set_event_handler(dropping_timer_hook);
    ALLEGRO_EVENT event = timer_event(5.0);
    _r7f_run_pass(&event);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(logic_calls, 0);
    r7f_set_event_handler(nullptr);
    // The same event is sent again with its old stamp. It counts now because the hook kept it from
    // the default handler, so the last tick time is still 0.0; had the first pass recorded 5.0,
    // the difference would be zero and the event would be dropped.
    _r7f_run_pass(&event);
    EXPECT_EQ(logic_calls, 1);
}

// There is room for one waiting call. The second request returns false and leaves the first in
// place, which the value 7 rather than 9 shows after the run.
TEST_F(LoopTest, QueuedCallRefusesASecondAndRunsBeforeTheNextWait)
{
    int first = 7, second = 9;
    queued_value = 0;
    EXPECT_TRUE(r7f_queue_call(queued_proc, &first));
    EXPECT_FALSE(r7f_queue_call(queued_proc, &second));

    // One pass of r7f_run: the call is made, then the loop waits; a user event
    // from another source ends the wait and the logic asks to quit.
    ALLEGRO_EVENT_SOURCE source;
    // The source is a local variable, so it must be unregistered and destroyed before the function
    // returns, or the lasting queue would keep a pointer to dead stack memory.
    al_init_user_event_source(&source);
    al_register_event_source(r7f_queue, &source);
    ALLEGRO_EVENT event = user_event(ALLEGRO_GET_EVENT_TYPE('T', 'E', 'S', 'T'));
    // Sent before r7f_run starts, so the wait inside the loop finds an event at once. No
    // destructor is given because the event carries no data to free.
    al_emit_user_event(&source, &event, nullptr);
    r7f_timer = al_create_timer(1.0);
    // One tick is put in by hand so that the logic runs in this pass. The logic call then sets
    // r7f_quit, which is what lets r7f_run return.
    _r7f_logic_ticks = 1;
    quit_on_call = 1;
    r7f_run();
    EXPECT_EQ(queued_value, 7);
    // The slot is empty again after the call, so a new call could be queued.
    EXPECT_EQ(r7f_queued_call_proc, nullptr);
    EXPECT_TRUE(al_is_event_queue_empty(r7f_queue));
    al_unregister_event_source(r7f_queue, &source);
    al_destroy_user_event_source(&source);
    al_destroy_timer(r7f_timer);
    // Cleared after the destroy so that the global does not point at a freed timer in later tests.
    r7f_timer = nullptr;
}

// Pushes until the limit, then one more. The extra push must fail without changing the depth:
// exactly R7F_MAX_STATES pops succeed afterwards and the next one reports an empty stack. The
// matching pops also put Allegro's file interface back.
TEST_F(LoopTest, StateStackHoldsSixteen)
{
    // Set directly because the fixture does not reset it, and the count below relies on starting
    // from an empty stack.
    r7f_state_stack_size = 0;
    for(int i = 0; i < R7F_MAX_STATES; i++)
        EXPECT_TRUE(r7f_push_state(ALLEGRO_STATE_NEW_FILE_INTERFACE));
    EXPECT_FALSE(r7f_push_state(ALLEGRO_STATE_NEW_FILE_INTERFACE));
    for(int i = 0; i < R7F_MAX_STATES; i++)
        EXPECT_TRUE(r7f_pop_state());
    EXPECT_FALSE(r7f_pop_state());
}

TEST_F(LoopTest, UnknownJoystickHasNoNumber)
{
    // The address is made up, so the lookup may compare the pointer but must not read through it.
    // An unknown joystick gives -1, which cannot be mistaken for an index.
    EXPECT_EQ(r7f_get_joystick_number(reinterpret_cast<ALLEGRO_JOYSTICK *>(0x1234)), -1);
}

// ---- display plan --------------------------------------------------------

namespace
{

// One row of the display plan table: the settings and start-up flags that go in, then what the
// plan must contain. The name also becomes part of the test's name.
struct PlanCase
{
    const char *name;
    const char *settings;   // "key=value;key=value" in section R7F
    int flags;
    int width, height;      // expected window size
    bool fullscreen, multisample, force_aspect, fill;
};

// Turns the short text of a table row into an Allegro configuration. Pairs are split at semicolons
// and then at the first equals sign, so a value may itself contain one; a piece without an equals
// sign is skipped. The caller owns the result and must destroy it.
ALLEGRO_CONFIG *settings_from(const char *text)
{
    ALLEGRO_CONFIG *config = al_create_config();
    std::string all(text);
    size_t start = 0;
    while(start < all.size())
    {
        size_t end = all.find(';', start);
        // The last pair has no semicolon after it, so end is npos there and the rest of the text
        // is taken.
        std::string pair = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = pair.find('=');
        if(eq != std::string::npos)
            al_set_config_value(config, "R7F", pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
        if(end == std::string::npos)
            break;
        start = end + 1;
    }
    return config;
}

// The flags used by most rows. As the "saved size" row shows, they ask for full screen, forced
// aspect ratio and filling, but not for antialiasing, which rows add separately.
const int GAME = 0x255F;

// Rows mostly pair a setting with a rival to fix which one wins. For antialiasing, enable_aa comes
// first if it reads true or false, then disable_aa, then the flag: with enable_aa=yes the text is
// not recognised, so disable_aa=true decides and the flag loses. For the window, force_window
// beats force_fullscreen, and either beats the flag. A saved size needs both sides to be usable;
// otherwise the asked 854 x 480 stands.
const PlanCase plan_cases[] = {
    {"game flags", "", GAME, 854, 480, true, false, true, true},
    {"saved size", "display_width=1280;display_height=720", GAME, 1280, 720, true, false, true, true},
    {"one saved side is ignored", "display_width=1280", GAME, 854, 480, true, false, true, true},
    {"unusable saved size is ignored", "display_width=0;display_height=-5", GAME, 854, 480, true, false, true, true},
    {"enable_aa beats disable_aa", "enable_aa=true;disable_aa=true", GAME, 854, 480, true, true, true, true},
    {"enable_aa false beats the flag", "enable_aa=false", GAME | R7F_INIT_ANTIALIAS, 854, 480, true, false, true, true},
    {"other enable_aa text counts as absent", "enable_aa=yes;disable_aa=true", GAME | R7F_INIT_ANTIALIAS, 854, 480,
     true, false, true, true},
    {"antialias flag alone", "", GAME | R7F_INIT_ANTIALIAS, 854, 480, true, true, true, true},
    {"force_window beats full screen", "force_window=true;force_fullscreen=true", GAME, 854, 480, false, false, true,
     true},
    {"force_fullscreen without the flag", "force_fullscreen=true", 0, 854, 480, true, false, false, false},
    {"force_aspect_ratio false clears the flag", "force_aspect_ratio=false", GAME, 854, 480, true, false, false, true},
    {"force_aspect_ratio true sets it", "force_aspect_ratio=true", 0, 854, 480, false, false, true, false},
    {"force_letterbox clears fill", "force_letterbox=true", GAME, 854, 480, true, false, true, false},
};

} // namespace

// Holds no state of its own; the class gives TEST_P its suite name and GetParam its row type.
class DisplayPlan : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(DisplayPlan, FollowsSettingsAndFlags)
{
    const PlanCase &c = GetParam();
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ALLEGRO_CONFIG *config = settings_from(c.settings);
    R7F_DISPLAY_PLAN plan = _r7f_plan_display(config, 854, 480, c.flags);
    // Destroyed before the plan is examined, so the plan must hold plain values and no pointers
    // into the configuration.
    al_destroy_config(config);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ((plan.set_flags & R7F_INIT_FULLSCREEN) != 0, c.fullscreen);
    // Full screen must appear in exactly one of set_flags and clear_flags. A windowed plan
    // therefore says outright that the flag is to be removed, instead of just leaving it out.
    EXPECT_EQ((plan.clear_flags & R7F_INIT_FULLSCREEN) != 0, !c.fullscreen);
    EXPECT_EQ((plan.display_flags & ALLEGRO_FULLSCREEN_WINDOW) != 0, c.fullscreen);
    EXPECT_EQ(plan.multisample, c.multisample);
    EXPECT_EQ((plan.set_flags & R7F_INIT_FORCE_ASPECT) != 0, c.force_aspect);
    EXPECT_EQ((plan.set_flags & R7F_INIT_FILL_SCREEN) != 0, c.fill);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "saved size" becomes
// saved_size. Two row names that differ just in punctuation would become the same name, which
// GoogleTest rejects, so keep them distinct.
INSTANTIATE_TEST_SUITE_P(Settings, DisplayPlan, ::testing::ValuesIn(plan_cases),
                         [](const ::testing::TestParamInfo<PlanCase> &info) {
                             std::string name = info.param.name;
                             // The cast matters because isalnum is undefined for negative values,
                             // and plain char may be signed.
                             for(char &ch : name)
                                 if(!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// real_fullscreen chooses ALLEGRO_FULLSCREEN, where the table above expects
// ALLEGRO_FULLSCREEN_WINDOW. Resizing has to show up twice, once in Allegro's display flags and
// once in the framework's own, while force_opengl must leave the programmable pipeline off.
TEST(DisplayPlanOther, RealFullscreenAndResizable)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ALLEGRO_CONFIG *config = settings_from("real_fullscreen=true;force_resizable=true;force_opengl=true");
    R7F_DISPLAY_PLAN plan = _r7f_plan_display(config, 854, 480, GAME);
    al_destroy_config(config);
    EXPECT_TRUE(plan.display_flags & ALLEGRO_FULLSCREEN);
    EXPECT_TRUE(plan.display_flags & ALLEGRO_RESIZABLE);
    EXPECT_TRUE(plan.display_flags & ALLEGRO_OPENGL);
    EXPECT_FALSE(plan.display_flags & ALLEGRO_PROGRAMMABLE_PIPELINE);
    EXPECT_TRUE(plan.set_flags & R7F_INIT_RESIZABLE);
}

TEST(DisplayPlanOther, SavedWindowPositionNeedsBothKeysAndTheSwitch)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ALLEGRO_CONFIG *config = settings_from("save_window_pos=true;window_pos_x=40;window_pos_y=50");
    R7F_DISPLAY_PLAN plan = _r7f_plan_display(config, 854, 480, GAME);
    EXPECT_TRUE(plan.place_window);
    EXPECT_EQ(plan.window_x, 40);
    EXPECT_EQ(plan.window_y, 50);
    // Half a position is no position: with the y key gone, the same configuration yields a plan
    // that does not place the window, although the switch and x are still there.
    al_remove_config_key(config, "R7F", "window_pos_y");
    EXPECT_FALSE(_r7f_plan_display(config, 854, 480, GAME).place_window);
    al_destroy_config(config);
}

// A saved size or position the monitors cannot show is replaced before the display
// is made: the size by the asked one, the position by one centred on a monitor.
namespace
{

// One row for the second step, where a plan made from the settings is checked against the
// monitors. The refused fields tell whether a saved value was thrown away, apart from what
// replaced it.
struct FitCase
{
    const char *name;
    const char *settings;
    int monitors;            // 0 none known, 1 a 1280 x 800 screen, 2 that and a 1920 x 1080 one right of it
    int width, height;       // the window size then asked for
    bool place;              // a position is then asked for
    int x, y;
    bool size_refused, position_refused;
};

// The four numbers are the left, top, right and bottom edges, not a width and height: the second
// monitor is 3200 - 1280 = 1920 wide. A row that gives one monitor uses just the first entry.
const ALLEGRO_MONITOR_INFO fit_monitors[] = {{0, 0, 1280, 800}, {1280, 0, 3200, 1080}};

// The replacement positions are centred for an 854 x 480 window. On the first monitor that is
// (1280 - 854) / 2 = 213 and (800 - 480) / 2 = 160; on the second, 1280 + (1920 - 854) / 2 = 1813
// and (1080 - 480) / 2 = 300. The whole window must fit: at x 1000 it would end at 1854, past
// 1280. With no monitor known there is nothing to centre on, so a refused position leaves the
// window unplaced.
const FitCase fit_cases[] = {
    {"saved size that fits", "display_width=1280;display_height=720", 1, 1280, 720, false, 0, 0, false, false},
    {"largest int", "display_width=2147483647;display_height=2147483647", 1, 854, 480, false, 0, 0, true, false},
    {"X11 limits", "display_width=65535;display_height=65535", 1, 854, 480, false, 0, 0, true, false},
    {"just beyond the screen", "display_width=1281;display_height=800", 1, 854, 480, false, 0, 0, true, false},
    {"beyond int", "display_width=99999999999;display_height=720", 1, 854, 480, false, 0, 0, true, false},
    {"zero", "display_width=0;display_height=0", 1, 854, 480, false, 0, 0, true, false},
    {"not a number", "display_width=12ab;display_height=720", 1, 854, 480, false, 0, 0, true, false},
    {"fits the second monitor", "display_width=1920;display_height=1080", 2, 1920, 1080, false, 0, 0, false, false},
    {"no monitor known, beyond the largest side", "display_width=32767;display_height=32767", 0, 854, 480, false, 0, 0,
     true, false},
    {"no monitor known, an ordinary size", "display_width=1600;display_height=900", 0, 1600, 900, false, 0, 0, false,
     false},
    {"position on the screen", "save_window_pos=true;window_pos_x=100;window_pos_y=50",
     1, 854, 480, true, 100, 50, false, false},
    {"position beyond int", "save_window_pos=true;window_pos_x=10;window_pos_y=99999999999",
     1, 854, 480, true, 213, 160, false, true},
    {"position far off", "save_window_pos=true;window_pos_x=-5000;window_pos_y=-5000",
     1, 854, 480, true, 213, 160, false, true},
    {"window half off the screen", "save_window_pos=true;window_pos_x=1000;window_pos_y=600",
     1, 854, 480, true, 213, 160, false, true},
    {"position on the second monitor", "save_window_pos=true;window_pos_x=1500;window_pos_y=100",
     2, 854, 480, true, 1500, 100, false, false},
    {"centred on the monitor holding the corner", "save_window_pos=true;window_pos_x=3000;window_pos_y=900",
     2, 854, 480, true, 1813, 300, false, true},
    {"refused size, position kept",
     "display_width=40000;display_height=40000;save_window_pos=true;window_pos_x=0;window_pos_y=0", 1, 854, 480, true,
     0, 0, true, false},
    {"no monitor known, position beyond int", "save_window_pos=true;window_pos_x=1;window_pos_y=99999999999",
     0, 854, 480, false, 0, 0, false, true},
};

} // namespace

class DisplayFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(DisplayFit, ReplacesWhatTheMonitorsCannotShow)
{
    const FitCase &c = GetParam();
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ALLEGRO_CONFIG *config = settings_from(c.settings);
    R7F_DISPLAY_PLAN plan = _r7f_plan_display(config, 854, 480, GAME);
    al_destroy_config(config);
    // Changes the plan in place. The asked size is passed again because the plan may by now hold
    // the saved one, and this is what a refused size falls back to.
    _r7f_fit_display_plan(&plan, 854, 480, fit_monitors, c.monitors, R7F_LARGEST_SAVED_SIDE);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    EXPECT_EQ(plan.place_window, c.place);
    // The coordinates mean something only when the plan places the window, so rows without a
    // position leave them unchecked.
    if(c.place)
    {
        EXPECT_EQ(plan.window_x, c.x);
        EXPECT_EQ(plan.window_y, c.y);
    }
    EXPECT_EQ(plan.size_refused, c.size_refused);
    EXPECT_EQ(plan.position_refused, c.position_refused);
}

INSTANTIATE_TEST_SUITE_P(Saved, DisplayFit, ::testing::ValuesIn(fit_cases),
                         [](const ::testing::TestParamInfo<FitCase> &info) {
                             std::string name = info.param.name;
                             for(char &ch : name)
                                 if(!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// ---- options, directories, configuration files ---------------------------

TEST(Options, NumbersOutsideTheTableAreIgnoredAndTextReadsZero)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    // The test works on a configuration of its own and puts the global one back at the end, so the
    // options written here do not reach later tests.
    ALLEGRO_CONFIG *saved = r7f_config;
    r7f_config = al_create_config();
    al_set_config_value(r7f_config, "Options", "Key 70", "9");
    al_set_config_value(r7f_config, "Options", "Key 5", "abc");
    al_set_config_value(r7f_config, "Options", "Key 6", "-12");
    al_set_config_value(r7f_config, "Options", "Key 7", "");
    // A stale value that loading must overwrite: "abc" is present under Key 5 but is not a number,
    // so the option becomes 0 and does not stay 3.
    r7f_option[5] = 3;
    _r7f_load_options();
    EXPECT_EQ(r7f_option[5], 0);
    EXPECT_EQ(r7f_option[6], -12);
    EXPECT_TRUE(r7f_option_is_set(7));
    EXPECT_FALSE(r7f_option_is_set(8));
    // Key 70 does have a value in the configuration, yet it counts as not set because the number
    // lies outside the table.
    EXPECT_FALSE(r7f_option_is_set(70));
    // The first number past the end and the one before the start are both refused; the highest
    // usable index is 63.
    EXPECT_FALSE(r7f_set_option(64, 1));
    EXPECT_FALSE(r7f_set_option(-1, 1));
    EXPECT_TRUE(r7f_set_option(3, 42));
    // Setting an option writes both the configuration, as text, and the table in memory, so the
    // two agree without loading again.
    EXPECT_STREQ(al_get_config_value(r7f_config, "Options", "Key 3"), "42");
    EXPECT_EQ(r7f_option[3], 42);
    al_destroy_config(r7f_config);
    r7f_config = saved;
}

TEST(Directories, MakesMissingParentsOwnerOnly)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string base = qb_scratch_dir() + "/dirs";
    ALLEGRO_PATH *path = al_create_path_for_directory((base + "/a/b/c").c_str());
    r7f_setup_directories(path);
    al_destroy_path(path);
    struct stat info;
    ASSERT_EQ(stat((base + "/a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits and keeps the permissions, which must give nothing to
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ConfigFiles, SaveIsOwnerOnlyAndReplacesTheOldFileWhole)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string file = qb_scratch_dir() + "/settings.ini";
    // The old content has a section the new configuration lacks, which is how the test tells
    // replacing from merging: after the save, Old must be gone.
    qb_write_file(file, "[Old]\nkey=value\n");
    ALLEGRO_CONFIG *config = al_create_config();
    al_set_config_value(config, "R7F", "display_width", "1000");
    ASSERT_TRUE(_r7f_save_config_file(config, file.c_str()));
    al_destroy_config(config);

    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ALLEGRO_CONFIG *loaded = _r7f_load_config_file(file.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(al_get_config_value(loaded, "R7F", "display_width"), "1000");
    EXPECT_EQ(al_get_config_value(loaded, "Old", "key"), nullptr);
    al_destroy_config(loaded);
}

TEST(ConfigFiles, FailedSaveKeepsTheOldFileAndReportsFailure)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    ALLEGRO_CONFIG *config = al_create_config();
    std::string missing = qb_scratch_dir() + "/no/such/dir/settings.ini";
    // Saving does not create missing parent directories; it reports false. A null configuration
    // gets the same answer instead of a crash.
    EXPECT_FALSE(_r7f_save_config_file(config, missing.c_str()));
    EXPECT_FALSE(_r7f_save_config_file(nullptr, missing.c_str()));
    // A directory in the file's place cannot be replaced by rename.
    std::string blocked = qb_scratch_dir() + "/blocked.ini";
    mkdir(blocked.c_str(), 0700);
    EXPECT_FALSE(_r7f_save_config_file(config, blocked.c_str()));
    struct stat info;
    ASSERT_EQ(stat(blocked.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    al_destroy_config(config);
}

// A settings file that could not be read at the start, or that was refused and could
// not be set aside, is never written over; each case says so, naming the file.
TEST(ConfigFiles, AFileThatCouldNotBeReadOrSetAsideIsLeftAsItIs)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    std::string dir = qb_scratch_dir() + "/held";
    mkdir(dir.c_str(), 0700);
    std::string file = dir + "/settings.ini";
    const std::string damaged("[A\xF4\x90\x80\x80]\n", 7);
    // The load result and error code are handed straight to _r7f_report_config_load, so no real
    // read has to fail. The held field is both the expected return value and the reason a later
    // save must refuse; an empty line means that nothing is logged.
    struct Case
    {
        const char *name;
        R7F_LOAD_RESULT result;
        int error;
        bool names_taken;
        bool held;
        std::string line;
    } cases[] = {
        {"unreadable", R7F_LOAD_UNREADABLE, EACCES, false, true,
         "Cannot read configuration file " + file + ": Permission denied; using defaults, and the file is left as "
         "it is."},
        {"refused, every .bad name taken", R7F_LOAD_REFUSED, 0, true, true,
         "Refused damaged configuration file " + file + " (it could not be kept as .bad: File exists); using "
         "defaults, and the file is left as it is."},
        {"refused and kept", R7F_LOAD_REFUSED, 0, false, false,
         "Refused damaged configuration file " + file + " (kept as .bad); using defaults."},
        {"missing", R7F_LOAD_MISSING, ENOENT, false, false, ""},
    };
    ALLEGRO_CONFIG *saved_config = r7f_config;
    // The file name lives in a fixed global array, so its text has to be copied out; keeping a
    // pointer would lose it once the array is overwritten below.
    char saved_name[R7F_PATH_SIZE];
    snprintf(saved_name, sizeof(saved_name), "%s", r7f_config_filename);
    r7f_config = al_create_config();
    al_set_config_value(r7f_config, "R7F", "display_width", "1000");
    snprintf(r7f_config_filename, sizeof(r7f_config_filename), "%s", file.c_str());
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        qb_write_file(file, damaged);
        // Covers the hundred names a refused file can be kept under: settings.ini.bad, then .bad.1
        // up to .bad.99. They are removed first so that a file kept by an earlier case does not
        // count, and filled again when the case needs them all taken.
        for(int i = 0; i < 100; i++)
        {
            std::string bad = file + ".bad" + (i ? "." + std::to_string(i) : std::string());
            unlink(bad.c_str());
            if(c.names_taken)
                qb_write_file(bad, "earlier");
        }
        QbLogCapture log;
        // The returned value is stored in the global that makes r7f_save_config refuse. Without
        // this assignment the save below would write over the file that the message promises to
        // leave alone.
        _r7f_config_held = _r7f_report_config_load(file.c_str(), c.result, c.error);
        EXPECT_EQ(_r7f_config_held, c.held);
        EXPECT_EQ(log.lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_EQ(r7f_save_config(), !c.held);
        if(c.held)
        {
            EXPECT_EQ(qb_read_file(file), damaged);
            EXPECT_EQ(log.lines.size(), 1u) << "leaving the file is said once, at the start";
        }
        else
        {
            EXPECT_NE(qb_read_file(file).find("display_width"), std::string::npos);
        }
        if(c.names_taken)
        {
            // The last name in the series still has its earlier content, so running out of names
            // did not overwrite an older copy.
            EXPECT_EQ(qb_read_file(file + ".bad.99"), "earlier");
        }
    }
    // Must be cleared, or later configuration saves in this process would be refused.
    _r7f_config_held = false;
    al_destroy_config(r7f_config);
    r7f_config = saved_config;
    snprintf(r7f_config_filename, sizeof(r7f_config_filename), "%s", saved_name);
}

TEST(ConfigFiles, AFailedSaveSaysWhichFileAndWhy)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    // This goes through the user data save, to show that its message names that file and gives the
    // system's reason. The global pointer and file name are both put back at the end.
    ALLEGRO_CONFIG *saved_data = r7f_user_data;
    char saved_name[R7F_PATH_SIZE];
    snprintf(saved_name, sizeof(saved_name), "%s", r7f_user_data_filename);
    std::string missing = qb_scratch_dir() + "/no/such/dir/user_data.ini";
    r7f_user_data = al_create_config();
    snprintf(r7f_user_data_filename, sizeof(r7f_user_data_filename), "%s", missing.c_str());
    {
        QbLogCapture log;
        EXPECT_FALSE(r7f_save_user_data());
        EXPECT_EQ(log.lines,
                  std::vector<std::string>{"Failed to save configuration file " + missing + ": No such file or directory"});
    }
    al_destroy_config(r7f_user_data);
    r7f_user_data = saved_data;
    snprintf(r7f_user_data_filename, sizeof(r7f_user_data_filename), "%s", saved_name);
}

// ---- data directory --------------------------------------------------------

TEST(DataDirectory, FoundBesideTheProgramFromAnotherDirectory)
{
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    // The search changes the working directory of the whole process, so the starting one is
    // remembered and restored at the end for the tests that follow.
    char start[4096];
    ASSERT_NE(getcwd(start, sizeof(start)), nullptr);
    std::string elsewhere = qb_scratch_dir() + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    EXPECT_TRUE(_r7f_find_data_directory());
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
    // getcwd returns a path with symbolic links resolved, so the expected path needs the same
    // treatment before comparing. realpath allocates the result, hence the free.
    char *expected = realpath(qb_build_dir().c_str(), nullptr);
    EXPECT_STREQ(now, expected);
    free(expected);

    // A working directory that has the marker is kept.
    std::string own = qb_scratch_dir() + "/own";
    mkdir(own.c_str(), 0700);
    mkdir((own + "/data").c_str(), 0700);
    // The marker is data/r7f.dat. One byte of content is enough here, since the search is expected
    // to accept the directory because the file is there.
    qb_write_file(own + "/data/r7f.dat", "x");
    ASSERT_EQ(chdir(own.c_str()), 0);
    EXPECT_TRUE(_r7f_find_data_directory());
    ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
    char *own_real = realpath(own.c_str(), nullptr);
    EXPECT_STREQ(now, own_real);
    free(own_real);
    ASSERT_EQ(chdir(start), 0);
}

// Where the data directory is looked for after the working directory: beside the
// program, where an install put it, the XDG data directories, the fixed places.
namespace
{

// The inputs stand for the program's directory, the package name and the environment variables,
// with a null pointer for one that is not set. Passing them in means no row has to change the real
// environment.
struct PlacesCase
{
    const char *name;
    const char *program, *package, *xdg_data_home, *xdg_data_dirs, *home;
    std::vector<std::string> places;
};

// The fixed places that end the list whenever a package name is given. They must stay above the
// table, because objects in one source file are constructed in order and the rows copy these
// strings.
const std::string usr = "/usr/share/quorblex-fe", usr_local = "/usr/local/share/quorblex-fe";

// The install place is worked out from the program's parent: /opt/q/games/ gives
// /opt/q/share/quorblex-fe. In "relative entries are ignored", rel, the empty entry and ../b are
// skipped, leaving /a, and the relative data home falls back to the one under the home directory.
// For a program in /usr/games the install place equals the first fixed place, so it is listed
// once, at the earlier position.
const PlacesCase places_cases[] = {
    {"installed under a prefix", "/opt/q/games/", "quorblex-fe", "/h/data", "/a:/b/", "/h",
     {"/opt/q/games", "/opt/q/share/quorblex-fe", "/h/data/quorblex-fe", "/a/quorblex-fe", "/b/quorblex-fe", usr,
      usr_local}},
    {"data home defaults to the home's", "/p/games", "quorblex-fe", nullptr, nullptr, "/h/",
     {"/p/games", "/p/share/quorblex-fe", "/h/.local/share/quorblex-fe", usr, usr_local}},
    {"relative entries are ignored", "/p/games", "quorblex-fe", "rel/data", "rel:/a::../b", "/h",
     {"/p/games", "/p/share/quorblex-fe", "/h/.local/share/quorblex-fe", "/a/quorblex-fe", usr, usr_local}},
    {"each place once, in its first position", "/usr/games", "quorblex-fe", "/usr/local/share",
     "/usr/share:/usr/local/share", "/h",
     {"/usr/games", usr, usr_local}},
    {"a relative home gives no data home", "/p/games", "quorblex-fe", "", "", "home",
     {"/p/games", "/p/share/quorblex-fe", usr, usr_local}},
    {"program in the root", "/", "quorblex-fe", nullptr, nullptr, nullptr, {"/", usr, usr_local}},
    {"without a package name only beside the program", "/p/games", nullptr, "/h/data", "/a", "/h", {"/p/games"}},
};

} // namespace

class DataPlaces : public ::testing::TestWithParam<PlacesCase>
{
};

TEST_P(DataPlaces, InOrderAndOnlyAbsolute)
{
    const PlacesCase &c = GetParam();
    // Being static, this keeps the previous row's contents, so the listing has to start its count
    // afresh on each call.
    static R7F_DATA_PLACES places;
    _r7f_list_data_places(&places, c.program, c.package, c.xdg_data_home, c.xdg_data_dirs, c.home);
    std::vector<std::string> listed(places.place, places.place + places.count);
    EXPECT_EQ(listed, c.places);
}

INSTANTIATE_TEST_SUITE_P(Environment, DataPlaces, ::testing::ValuesIn(places_cases),
                         [](const ::testing::TestParamInfo<PlacesCase> &info) {
                             std::string name = info.param.name;
                             for(char &ch : name)
                                 if(!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The overlong path is given both as the data home and as the first entry of the data directories,
// and both are left out. It does not fall back to /h/.local/share either, since the variable was
// set and absolute. The entry after it, /a, must still be listed, so one bad entry does not end
// the scan.
TEST(DataPlacesOther, APathTooLongForTheTableIsLeftOutNotCut)
{
    static R7F_DATA_PLACES places;
    std::string long_home = "/" + std::string(R7F_PATH_SIZE, 'h');
    std::string dirs = long_home + ":/a";
    _r7f_list_data_places(&places, "/p/games", "quorblex-fe", long_home.c_str(), dirs.c_str(), "/h");
    std::vector<std::string> listed(places.place, places.place + places.count);
    EXPECT_EQ(listed, (std::vector<std::string>{"/p/games", "/p/share/quorblex-fe", "/a/quorblex-fe", usr, usr_local}));
}

// ---- whole start-up with a window (Xvfb) ----------------------------------

TEST(StartUp, SavedSizeMakesTheWindowAndTheVirtualScreenStays)
{
    std::string dir = qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config";
    ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
    // Written before r7f_initialize, which reads it. force_window is needed because the flags
    // passed below ask for full screen, and a full-screen window would not have the saved size.
    qb_write_file(dir + "/settings.ini",
                  "[R7F]\ndisplay_width=1280\ndisplay_height=720\nforce_window=true\n[Options]\nKey 2=5\n");
    render_calls = 0;
    // The odd sizes are deliberate inputs for the view check below, and they differ from the saved
    // 1280 x 720, so a mix-up between the window and the virtual screen would show.
    ASSERT_TRUE(r7f_initialize("Core Test", 855, 481, 60.0, counting_logic, counting_render, 0x255F, nullptr));
    ASSERT_NE(r7f_display, nullptr);
    EXPECT_EQ(al_get_display_width(r7f_display), 1280);
    EXPECT_EQ(al_get_display_height(r7f_display), 720);
    EXPECT_EQ(r7f_virtual_display_width, 855);
    EXPECT_EQ(r7f_virtual_display_height, 481);
    EXPECT_EQ(r7f_option[2], 5);
    ASSERT_NE(r7f_default_view, nullptr);
    // The centre is found by whole-number division: 855 / 2 gives 427 and 481 / 2 gives 240, not
    // 427.5 and 240.5.
    EXPECT_FLOAT_EQ(r7f_default_view->vp_x, 427.0f);
    EXPECT_FLOAT_EQ(r7f_default_view->vp_y, 240.0f);
    EXPECT_FALSE(r7f_flags & R7F_INIT_FULLSCREEN);
    // The framework's flag must match what the created display really uses, whichever way that
    // turned out.
    EXPECT_EQ((r7f_flags & R7F_INIT_OPENGL) != 0, (al_get_display_flags(r7f_display) & ALLEGRO_OPENGL) != 0);
    EXPECT_STREQ(r7f_window_title, "Core Test");

    // With a display, a render draws and flips; flip false keeps the redraw mark.
    r7f_need_redraw = true;
    r7f_render(false);
    EXPECT_EQ(render_calls, 1);
    EXPECT_TRUE(r7f_need_redraw);
    r7f_render(true);
    EXPECT_FALSE(r7f_need_redraw);

    // Asks the loop to stop and puts the window position into the configuration in memory. The
    // file is checked after r7f_finish, so these lookups have to come before it, while r7f_config
    // is still in use.
    r7f_exit();
    EXPECT_TRUE(r7f_quit);
    EXPECT_NE(al_get_config_value(r7f_config, "R7F", "window_pos_x"), nullptr);
    EXPECT_NE(al_get_config_value(r7f_config, "R7F", "window_pos_y"), nullptr);
    // Copied before r7f_finish so that the check at the end does not depend on what shutting down
    // does to the global name.
    std::string user_data = r7f_user_data_filename;
    r7f_finish();
    EXPECT_EQ(r7f_display, nullptr);
    // The settings written at the top had no position, so finding the key in the file shows that
    // the configuration was saved during the run or at shutdown.
    std::string saved = qb_read_file(dir + "/settings.ini");
    EXPECT_NE(saved.find("window_pos_x"), std::string::npos);
    struct stat info;
    EXPECT_EQ(stat(user_data.c_str(), &info), 0);
}
