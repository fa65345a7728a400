// Display mode changes: the decision as a table, and under an X server the real
// toggles, resizes and re-creations, the keys written for the next start, and the
// black bars beside the virtual screen on a wide screen.
#include "r7f/core.h"
#include "r7f/display.h"
#include "r7f/display_internal.h"
#include "r7f/view.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

const uint32_t WINDOW = 0;
const uint32_t FULL = R7F_INIT_FULLSCREEN;
const uint32_t RES = R7F_INIT_RESIZABLE;

struct PlanCase
{
    const char *name;
    uint32_t current;            // mode bits of the display now
    int asked;                   // flag word of the change
    const char *force_resizable; // value in section "R7F", or none
    bool recreate;
    int toggle;
    bool resize;
    int display_flags;
    int failure_result;
    bool resizable;
};

const PlanCase PLAN_CASES[] = {
    {"window_to_fullscreen", WINDOW, FULL, nullptr, false, 1, false, ALLEGRO_FULLSCREEN_WINDOW, 2, false},
    {"fullscreen_again", FULL, FULL, nullptr, false, 0, false, ALLEGRO_FULLSCREEN_WINDOW, 2, false},
    {"fullscreen_to_window", FULL, WINDOW, nullptr, false, -1, true, 0, 0, false},
    {"window_new_size", WINDOW, WINDOW, nullptr, false, 0, true, 0, 0, false},
    {"resizable_window_new_size", RES, RES, nullptr, false, 0, true, ALLEGRO_RESIZABLE, 0, true},
    {"resizable_window_to_fullscreen", RES, FULL | RES, nullptr, false, 1, false,
     ALLEGRO_RESIZABLE | ALLEGRO_FULLSCREEN_WINDOW, 2, true},
    {"window_becomes_resizable", WINDOW, RES, nullptr, true, 0, false, ALLEGRO_RESIZABLE, 2, true},
    {"resizable_window_loses_resizing", RES, WINDOW, nullptr, true, 0, false, 0, 2, false},
    // A full-screen request stays full screen when the display must be re-created.
    {"window_to_resizable_fullscreen", WINDOW, FULL | RES, nullptr, true, 0, false,
     ALLEGRO_RESIZABLE | ALLEGRO_FULLSCREEN_WINDOW, 2, true},
    {"resizable_fullscreen_to_fullscreen", FULL | RES, FULL, nullptr, true, 0, false, ALLEGRO_FULLSCREEN_WINDOW, 2,
     false},
    {"forced_resizable_from_fullscreen", FULL, WINDOW, "true", true, 0, false, ALLEGRO_RESIZABLE, 2, true},
    {"forced_resizable_then_in_place", RES, WINDOW, "true", false, 0, true, ALLEGRO_RESIZABLE, 0, true},
    {"forced_resizable_needs_true", WINDOW, WINDOW, "yes", false, 0, true, 0, 0, false},
    {"other_bits_do_not_matter", WINDOW | R7F_INIT_OPENGL, R7F_INIT_SET_VIRTUAL_SIZE | R7F_INIT_FORCE_ASPECT, nullptr,
     false, 0, true, 0, 0, false},
};

class DisplayPlanTest : public ::testing::TestWithParam<PlanCase>
{
};

TEST_P(DisplayPlanTest, Decision)
{
    const PlanCase &c = GetParam();
    ALLEGRO_CONFIG *config = al_create_config();
    if(c.force_resizable)
        al_set_config_value(config, "R7F", "force_resizable", c.force_resizable);
    R7F_MODE_PLAN plan = _r7f_plan_mode_change(config, c.current, c.asked);
    al_destroy_config(config);
    EXPECT_EQ(plan.recreate, c.recreate);
    EXPECT_EQ(plan.toggle, c.toggle);
    EXPECT_EQ(plan.resize, c.resize);
    EXPECT_EQ(plan.display_flags, c.display_flags);
    EXPECT_EQ(plan.failure_result, c.failure_result);
    EXPECT_EQ(plan.resizable, c.resizable);
    EXPECT_EQ(plan.fullscreen, (c.asked & R7F_INIT_FULLSCREEN) != 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayPlanTest, ::testing::ValuesIn(PLAN_CASES),
                         [](const ::testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });

TEST(DisplayPlanTest, NoConfigurationMeansNotForced)
{
    R7F_MODE_PLAN plan = _r7f_plan_mode_change(nullptr, RES, WINDOW);
    EXPECT_TRUE(plan.recreate);
    EXPECT_FALSE(plan.resizable);
}

// ---- under an X server ----------------------------------------------------

std::string settings_file(void)
{
    const char *config_home = getenv("XDG_CONFIG_HOME");
    std::string base = config_home ? config_home : std::string(getenv("HOME")) + "/.config";
    return base + "/Quorblex/config/settings.ini";
}

int config_int(const char *key)
{
    const char *value = al_get_config_value(r7f_config, "R7F", key);
    return value ? atoi(value) : -1;
}

std::string config_text(const char *key)
{
    const char *value = al_get_config_value(r7f_config, "R7F", key);
    return value ? value : "";
}

class DisplayTest : public ::testing::Test
{
protected:
    // Starts the framework with the given settings file text.
    void start(const std::string &settings, int flags, R7F_RENDER_PROC render = nullptr)
    {
        std::filesystem::create_directories(std::filesystem::path(settings_file()).parent_path());
        std::ofstream(settings_file()) << settings;
        ASSERT_TRUE(r7f_initialize("Quorblex test", 854, 480, 60.0, nullptr, render, flags, nullptr));
        started = true;
    }
    void TearDown() override
    {
        if(started)
            r7f_finish();
        r7f_flags = 0;
        r7f_quit = false;
    }
    // The keys for the next start and the default view match the display as it is.
    void expect_mode_recorded(void)
    {
        ASSERT_NE(r7f_display, nullptr);
        int w = al_get_display_width(r7f_display);
        int h = al_get_display_height(r7f_display);
        EXPECT_EQ(config_int("display_width"), w);
        EXPECT_EQ(config_int("display_height"), h);
        bool fullscreen = (al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW) != 0;
        EXPECT_EQ((r7f_flags & R7F_INIT_FULLSCREEN) != 0, fullscreen);
        EXPECT_EQ(config_text("force_fullscreen"), fullscreen ? "true" : "false");
        bool resizable = (al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE) != 0;
        EXPECT_EQ((r7f_flags & R7F_INIT_RESIZABLE) != 0, resizable);
        EXPECT_EQ(r7f_default_view->width, static_cast<float>(w));
        EXPECT_EQ(r7f_default_view->height, static_cast<float>(h));
        EXPECT_EQ(r7f_current_view, r7f_default_view);
        EXPECT_TRUE(al_is_event_source_registered(r7f_queue, al_get_display_event_source(r7f_display)));
    }
    bool started = false;
};

TEST_F(DisplayTest, TogglesResizesAndRecreations)
{
    start("", R7F_INIT_KEYBOARD | R7F_INIT_FORCE_ASPECT);
    ALLEGRO_DISPLAY *first = r7f_display;
    EXPECT_NE(r7f_flags & R7F_INIT_OPENGL, 0u) << "X11 displays are OpenGL and the bit says so";

    {
        SCOPED_TRACE("window to full-screen window, in place");
        EXPECT_EQ(r7f_set_gfx_mode(854, 480, R7F_INIT_FULLSCREEN), 1);
        EXPECT_EQ(r7f_display, first);
        EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0);
        expect_mode_recorded();
    }
    {
        SCOPED_TRACE("full screen again: nothing switched, keys still written");
        al_remove_config_key(r7f_config, "R7F", "display_width");
        EXPECT_EQ(r7f_set_gfx_mode(854, 480, R7F_INIT_FULLSCREEN), 1);
        EXPECT_EQ(r7f_display, first);
        expect_mode_recorded();
    }
    {
        SCOPED_TRACE("back to a window of a new size, in place");
        EXPECT_EQ(r7f_set_gfx_mode(1000, 600, 0), 1);
        EXPECT_EQ(r7f_display, first);
        EXPECT_EQ(al_get_display_width(r7f_display), 1000);
        EXPECT_EQ(al_get_display_height(r7f_display), 600);
        expect_mode_recorded();
    }
    {
        SCOPED_TRACE("resizable window: re-created");
        EXPECT_EQ(r7f_set_gfx_mode(1100, 700, R7F_INIT_RESIZABLE), 1);
        EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE, 0);
        EXPECT_EQ(al_get_display_width(r7f_display), 1100);
        expect_mode_recorded();
    }
    {
        SCOPED_TRACE("full screen without resizing: re-created, still full screen");
        EXPECT_EQ(r7f_set_gfx_mode(1100, 700, R7F_INIT_FULLSCREEN), 1);
        EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0);
        EXPECT_EQ(al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE, 0);
        expect_mode_recorded();
    }
    {
        SCOPED_TRACE("window with the virtual size following the display");
        EXPECT_EQ(r7f_set_gfx_mode(900, 500, R7F_INIT_SET_VIRTUAL_SIZE), 1);
        EXPECT_EQ(r7f_virtual_display_width, 900);
        EXPECT_EQ(r7f_virtual_display_height, 500);
        EXPECT_EQ(r7f_default_view->virtual_width, 900);
        EXPECT_EQ(r7f_default_view->virtual_height, 500);
        EXPECT_FLOAT_EQ(r7f_default_view->scale_x, 1.0f) << "one virtual unit stays one pixel";
        EXPECT_FLOAT_EQ(r7f_default_view->vp_x, 450.0f);
        expect_mode_recorded();
    }
}

TEST_F(DisplayTest, FullScreenRequestWithNewResizabilityStaysFullScreen)
{
    start("[R7F]\nforce_window=true\n", R7F_INIT_KEYBOARD | R7F_INIT_FULLSCREEN);
    ASSERT_EQ(r7f_flags & R7F_INIT_FULLSCREEN, 0u);
    EXPECT_EQ(r7f_set_gfx_mode(854, 480, R7F_INIT_FULLSCREEN | R7F_INIT_RESIZABLE), 1);
    EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0);
    EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE, 0);
    expect_mode_recorded();
}

TEST_F(DisplayTest, ForcedResizableRecreatesOnceThenChangesInPlace)
{
    start("[R7F]\nforce_resizable=true\n", R7F_INIT_KEYBOARD);
    ASSERT_NE(r7f_flags & R7F_INIT_RESIZABLE, 0u);
    al_set_config_value(r7f_config, "R7F", "force_resizable", "false");
    EXPECT_EQ(r7f_set_gfx_mode(854, 480, R7F_INIT_FULLSCREEN), 1);
    EXPECT_EQ(al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE, 0);
    al_set_config_value(r7f_config, "R7F", "force_resizable", "true");
    EXPECT_EQ(r7f_set_gfx_mode(1000, 600, 0), 1);
    ALLEGRO_DISPLAY *resizable = r7f_display;
    EXPECT_NE(al_get_display_flags(r7f_display) & ALLEGRO_RESIZABLE, 0);
    EXPECT_EQ(r7f_set_gfx_mode(1000, 600, R7F_INIT_FULLSCREEN), 1);
    EXPECT_EQ(r7f_display, resizable) << "later switches happen in place";
    expect_mode_recorded();
}

TEST_F(DisplayTest, ResizeEventRefitsTheDefaultView)
{
    start("", R7F_INIT_KEYBOARD | R7F_INIT_RESIZABLE);
    ASSERT_TRUE(al_resize_display(r7f_display, 960, 540));
    ALLEGRO_EVENT event = {};
    event.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
    event.display.source = r7f_display;
    event.display.width = 960;
    event.display.height = 540;
    r7f_event_handler(&event);
    EXPECT_EQ(r7f_default_view->width, 960.0f);
    EXPECT_EQ(r7f_default_view->height, 540.0f);
    EXPECT_EQ(config_int("display_width"), 960);
    EXPECT_EQ(config_int("display_height"), 540);
}

// ---- the game's start-up on a screen of a given shape ---------------------

const int GAME_FLAGS = 0x255F;

void render_white_screen(void *)
{
    al_draw_filled_rectangle(0, 0, 854, 480, al_map_rgb(255, 255, 255));
}

bool is_white(ALLEGRO_COLOR color)
{
    unsigned char r, g, b;
    al_unmap_rgb(color, &r, &g, &b);
    return r > 250 && g > 250 && b > 250;
}

bool is_black(ALLEGRO_COLOR color)
{
    unsigned char r, g, b;
    al_unmap_rgb(color, &r, &g, &b);
    return r < 5 && g < 5 && b < 5;
}

// Black columns at the left and right ends of one row of the backbuffer.
void count_bars(int row, int width, int *left, int *right)
{
    *left = *right = 0;
    while(*left < width && is_black(al_get_pixel(al_get_backbuffer(r7f_display), *left, row)))
        (*left)++;
    while(*right < width && is_black(al_get_pixel(al_get_backbuffer(r7f_display), width - 1 - *right, row)))
        (*right)++;
}

class DisplayScreenTest : public DisplayTest
{
};

// A full-screen window without a window manager keeps its asked size, so the
// display is created at the screen's size through the saved size keys.
TEST_F(DisplayScreenTest, BarsOnlyBesideAScreenWiderThanSixteenByNine)
{
    const char *screen = getenv("QB_TEST_SCREEN");
    if(!screen)
        GTEST_SKIP() << "needs the launcher's --screen";
    int sw = 0, sh = 0;
    ASSERT_EQ(sscanf(screen, "%dx%d", &sw, &sh), 2);
    start("[R7F]\ndisplay_width=" + std::to_string(sw) + "\ndisplay_height=" + std::to_string(sh) + "\n", GAME_FLAGS,
          render_white_screen);
    ASSERT_EQ(al_get_display_width(r7f_display), sw);
    ASSERT_EQ(al_get_display_height(r7f_display), sh);
    /* the full-screen request stands; with no window manager to grant it the
       window is made plain instead of waiting for a change that never comes */
    EXPECT_NE(r7f_flags & R7F_INIT_FULLSCREEN, 0u);
    EXPECT_EQ(al_get_display_flags(r7f_display) & ALLEGRO_FULLSCREEN_WINDOW, 0);
    r7f_constrain_view_aspect_ratio(r7f_default_view, 4.0f / 3.0f, 16.0f / 9.0f);
    ASSERT_EQ(r7f_set_gfx_mode(854, 480, GAME_FLAGS), 1);
    r7f_render(false);

    ALLEGRO_BITMAP *backbuffer = al_get_backbuffer(r7f_display);
    ASSERT_NE(al_lock_bitmap(backbuffer, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr);
    double aspect = static_cast<double>(sw) / sh;
    int expected_bar = aspect > 16.0 / 9.0 ? static_cast<int>((sw - 854.0 / 480.0 * sh) / 2.0) : 0;
    for(int row : {0, sh / 2, sh - 1})
    {
        SCOPED_TRACE("row " + std::to_string(row));
        int left, right;
        count_bars(row, sw, &left, &right);
        EXPECT_NEAR(left, expected_bar, 1);
        EXPECT_NEAR(right, expected_bar, 1);
        EXPECT_TRUE(is_white(al_get_pixel(backbuffer, sw / 2, row)));
        EXPECT_TRUE(is_white(al_get_pixel(backbuffer, left + 1, row)));
        EXPECT_TRUE(is_white(al_get_pixel(backbuffer, sw - right - 2, row)));
    }
    al_unlock_bitmap(backbuffer);
    if(expected_bar > 0)
    {
        EXPECT_GT(expected_bar, 300) << "the screen is wide enough to show bars";
    }
}

}  // namespace
