// The title screen as a person meets it: the real program under Xvfb, driven with
// real X key events. A fresh home starts on the initial setup with the logo held
// back; DONE brings the main menu under the falling logo; OPTIONS changes the music
// volume; Escape goes back; QUIT ends the program, which has saved the settings.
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
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, drawn)) << qb_read_file(run.out);
    qb_pause_ms(1500);
    QB_CAPTURE setup = qb_keep_screenshot(run.x, qb_e2e_window(&run), "initial_setup");
    EXPECT_FALSE(logo_shown(setup));

    // Escape is DONE: the main menu, and the eight letters land
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 20.0, logo_shown));
    qb_pause_ms(1500);
    QB_CAPTURE title = qb_keep_screenshot(run.x, qb_e2e_window(&run), "title");
    std::vector<int> letters = logo_pixels(title);
    for(int c = 0; c < 8; c++)
        EXPECT_GE(letters[c], 40) << "logo letter " << c;

    // Down selects GAME, Down again OPTIONS; the options hide the logo
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, [](const QB_CAPTURE &c) { return !logo_shown(c); }));
    // Down four times: the video mode buttons, then music "<" and ">"; three presses of ">"
    for(int i = 0; i < 4; i++)
        qb_xtest_key(run.x, XK_Down);
    for(int i = 0; i < 3; i++)
        qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "options");

    // Escape is BACK: the main menu with its logo again
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, logo_shown));

    // Up from no selection picks the last row, QUIT; it asks "REALLY QUIT?", and
    // Down then selects YES
    qb_xtest_key(run.x, XK_Up);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "really_quit");
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    int status = qb_e2e_wait_for_exit(&run, 30.0);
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
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, logo_shown)) << qb_read_file(run.out);

    // GAME: the game menu, still under the logo
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(500);
    QB_CAPTURE main_menu = qb_capture_window(run.x, qb_e2e_window(&run));
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, [&](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_capture_difference(c, main_menu) > 0.01;
    }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "game_menu");

    // PROFILE (the second row): the player's name over its rows, no logo
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, [](const QB_CAPTURE &c) { return !logo_shown(c); }));
    qb_pause_ms(300);
    QB_CAPTURE profile = qb_keep_screenshot(run.x, qb_e2e_window(&run), "profile_menu");

    // STATS (the second row): a different screen of numbers
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, [&](const QB_CAPTURE &c) {
        return !logo_shown(c) && qb_capture_difference(c, profile) > 0.02;
    }));
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "stats");

    // Escape three times: the profile menu, the game menu (the logo again), the main menu
    qb_xtest_key(run.x, XK_Escape);
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0, logo_shown));
    qb_xtest_key(run.x, XK_Escape);
    qb_pause_ms(500);

    qb_xtest_key(run.x, XK_Up);
    qb_xtest_key(run.x, XK_Return);
    int status = qb_wait_for_exit(run.pid, 5.0);
    if(status == -1)
    {
        qb_xtest_key(run.x, XK_Down);
        qb_xtest_key(run.x, XK_Return);
        status = qb_e2e_wait_for_exit(&run, 30.0);
    }
    else
        run.pid = -1;
    qb_e2e_finish(&run);
    ASSERT_NE(status, -1) << "the program did not end after QUIT from the main menu";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
