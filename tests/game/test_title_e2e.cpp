// The title screen as a person meets it: the real program under Xvfb, driven with
// real X key events. A fresh home starts on the initial setup with the logo held
// back; DONE brings the main menu under the falling logo; OPTIONS changes the music
// volume; Escape goes back; QUIT ends the program, which has saved the settings.
#include "support/play_e2e.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// the faces of the eight logo letters, Q U O R B L E X
const int logo_colour[8][3] = {
    {0xff, 0x6b, 0x6b}, {0xff, 0x9f, 0x43}, {0xfe, 0xca, 0x57}, {0x1d, 0xd1, 0xa1},
    {0x48, 0xdb, 0xfb}, {0x54, 0xa0, 0xff}, {0xa1, 0x7d, 0xff}, {0xff, 0x7e, 0xdb},
};

// Pixels of the upper third (where the logo stands) close to each letter's colour.
std::vector<int> logo_pixels(const QB_CAPTURE &capture)
{
    std::vector<int> count(8, 0);
    for(int y = 0; y < capture.height / 3; y++)
        for(int x = 0; x < capture.width; x++)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            for(int c = 0; c < 8; c++)
                if(std::abs(rgb[0] - logo_colour[c][0]) < 20 && std::abs(rgb[1] - logo_colour[c][1]) < 20 &&
                   std::abs(rgb[2] - logo_colour[c][2]) < 20)
                    count[c]++;
        }
    return count;
}

bool logo_shown(const QB_CAPTURE &capture)
{
    for(int n : logo_pixels(capture))
        if(n < 40)
            return false;
    return true;
}

// a frame that is neither black nor still fading in: the menu's tiles are drawn
bool drawn(const QB_CAPTURE &capture)
{
    int rgb[3];
    qb_capture_pixel(capture, capture.width / 2, capture.height / 12, rgb);
    return rgb[0] + rgb[1] + rgb[2] > 400;
}

std::string user_data()
{
    return qb_read_file(qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data/user_data.ini");
}

std::string settings()
{
    return qb_read_file(qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config/settings.ini");
}

} // namespace

TEST(TitleScreen, FirstRunSetupThenTitleOptionsAndQuit)
{
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));

    // a fresh home: the initial setup, with the letters waiting out of sight
    ASSERT_TRUE(qb_e2e_await(&run, "the initial setup's menu", 30.0, [](const QB_CAPTURE &c) {
        return drawn(c) && qb_e2e_menu_shown(c);
    })) << qb_read_file(run.out);
    // the letters wait out of sight for as long as the setup stands
    QB_CAPTURE setup;
    qb_poll_until(1.5, [&] { return logo_shown(setup = qb_capture_window(run.x, qb_e2e_window(&run))); }, 100);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "initial_setup");
    EXPECT_FALSE(logo_shown(setup));

    // Escape is DONE: the main menu, and the eight letters land
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the eight logo letters on the main menu", 20.0, logo_shown));
    QB_CAPTURE title = qb_keep_screenshot(run.x, qb_e2e_window(&run), "title");
    std::vector<int> letters = logo_pixels(title);
    for(int c = 0; c < 8; c++)
        EXPECT_GE(letters[c], 40) << "logo letter " << c;

    // Down selects GAME, Down again OPTIONS; the options hide the logo
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu", 10.0, qb_e2e_menu_shown));
    qb_e2e_menu_down(&run);
    qb_e2e_menu_down(&run);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_await(&run, "the options without the logo", 10.0, [](const QB_CAPTURE &c) {
        return !logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    // Down four times: the video mode buttons, then music "<" and ">"; three presses
    // of ">", each once the program has run a tick since the last
    for(int i = 0; i < 4; i++)
        qb_e2e_menu_down(&run);
    for(int i = 0; i < 3; i++)
    {
        qb_xtest_key(run.x, XK_Return, 40, 0);
        qb_e2e_await_frames(&run);
    }
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "options");

    // Escape is BACK: the main menu with its logo again
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the main menu after BACK", 10.0, [](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_e2e_menu_shown(c);
    }));

    // Up from no selection picks the last row, QUIT; it asks "REALLY QUIT?", and
    // Down then selects YES
    qb_e2e_menu_down(&run, XK_Up);
    EXPECT_TRUE(qb_e2e_menu_choose(&run)) << "no question REALLY QUIT?";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "really_quit");
    qb_e2e_choose_row(&run, 1);
    int status = qb_e2e_wait_for_exit(&run, 30.0 * QB_E2E_SLOW);
    qb_e2e_finish(&run);
    ASSERT_NE(status, -1) << "the program did not end after QUIT";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string data = user_data();
    EXPECT_NE(data.find("Music Volume=115"), std::string::npos) << data;
    EXPECT_NE(data.find("First Run=0"), std::string::npos) << data;
    EXPECT_NE(settings().find("Video Mode=0"), std::string::npos) << settings();
}

TEST(TitleScreen, GameMenuProfileAndStatsAreReachedAndLeftWithTheKeys)
{
    // a player who has done the setup before starts straight on the main menu
    std::string data_dir = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
    ASSERT_EQ(system(("mkdir -p '" + data_dir + "'").c_str()), 0);
    qb_write_file(data_dir + "/user_data.ini", "[Preferences]\nFirst Run=0\n");
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu's logo", 30.0, logo_shown)) << qb_read_file(run.out);

    // GAME: the game menu, still under the logo
    QB_CAPTURE main_menu = qb_capture_window(run.x, qb_e2e_window(&run));
    qb_e2e_choose_row(&run, 1);
    EXPECT_TRUE(qb_e2e_await(&run, "the game menu under the logo", 10.0, [&](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_e2e_menu_shown(c) && qb_capture_difference(c, main_menu) > 0.01;
    }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "game_menu");

    // PROFILE (the second row): the player's name over its rows, no logo
    qb_e2e_choose_row(&run, 2);
    EXPECT_TRUE(qb_e2e_await(&run, "the profile menu without the logo", 10.0, [](const QB_CAPTURE &c) {
        return !logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    QB_CAPTURE profile = qb_keep_screenshot(run.x, qb_e2e_window(&run), "profile_menu");

    // STATS (the second row): a different screen of numbers
    qb_e2e_choose_row(&run, 2);
    EXPECT_TRUE(qb_e2e_await(&run, "the statistics", 10.0, [&](const QB_CAPTURE &c) {
        return !logo_shown(c) && qb_capture_difference(c, profile) > 0.02;
    }));
    QB_E2E_MENU stats = qb_e2e_read_menu(qb_keep_screenshot(run.x, qb_e2e_window(&run), "stats"));

    // Escape three times, each once its screen shows: the profile menu, the game menu
    // (the logo again), the main menu
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the profile menu after Escape", 10.0, [&](const QB_CAPTURE &c) {
        return !logo_shown(c) && qb_e2e_menu_shown(c) && qb_e2e_menu_changed(stats, qb_e2e_read_menu(c));
    }));
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the game menu after Escape", 10.0, [](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    QB_CAPTURE game_menu = qb_capture_window(run.x, qb_e2e_window(&run));
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the main menu after Escape", 10.0, [&](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_e2e_menu_shown(c) && qb_capture_difference(c, game_menu) > 0.01;
    }));

    // Up from no selection picks QUIT, the last row, which may end the program at
    // once or ask first
    qb_e2e_menu_down(&run, XK_Up);
    QB_E2E_MENU quit = qb_e2e_read_menu(qb_capture_window(run.x, qb_e2e_window(&run)));
    qb_xtest_key(run.x, XK_Return);
    int status = -1;
    QB_CAPTURE asked;
    bool ended_or_asked = qb_poll_until(qb_test_seconds(10.0), [&] {
        int now = 0;
        if(waitpid(run.pid, &now, WNOHANG) == run.pid)
        {
            status = now;
            return true;
        }
        asked = qb_capture_window(run.x, qb_e2e_window(&run));
        return qb_e2e_menu_shown(asked) && qb_e2e_menu_changed(quit, qb_e2e_read_menu(asked));
    }, 50);
    EXPECT_TRUE(ended_or_asked) << "QUIT neither ended the program nor asked";
    if(status == -1)
    {
        qb_e2e_choose_row(&run, 1);
        status = qb_e2e_wait_for_exit(&run, 30.0 * QB_E2E_SLOW);
    }
    else
        run.pid = -1;
    qb_e2e_finish(&run);
    ASSERT_NE(status, -1) << "the program did not end after QUIT from the main menu";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
