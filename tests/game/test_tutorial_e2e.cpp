// The tutorial as a new player meets it: the real program under Xvfb with real X
// key events and a fresh home. The first casual game stops after the drop-in with
// the tutorial's first text box over the board; Return passes a text; Escape asks
// "SKIP TUTORIAL?", and YES sends the character off and starts the game for real.
// Quitting to the title and out leaves profile.dat with the casual tutorials seen
// and tutorials turned off.
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// pixels of a part of the window close to the colour
int pixels_like(const QB_CAPTURE &capture, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance)
{
    int count = 0;
    for(int y = y0; y < y1; y += 2)
        for(int x = x0; x < x1; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            if(std::abs(rgb[0] - r) < tolerance && std::abs(rgb[1] - g) < tolerance && std::abs(rgb[2] - b) < tolerance)
                count++;
        }
    return count;
}

int whole_window_like(const QB_CAPTURE &capture, int r, int g, int b, int tolerance)
{
    return pixels_like(capture, 0, 0, capture.width, capture.height, r, g, b, tolerance);
}

// the faces of the logo letters Q and X: the logo stands on the main menu
bool logo_shown(const QB_CAPTURE &capture)
{
    return whole_window_like(capture, 0xff, 0x6b, 0x6b, 20) > 10 && whole_window_like(capture, 0xff, 0x7e, 0xdb, 20) > 10;
}

// light, nearly grey pixels of a part of the window: the text box (the board's
// tiles are darker or bluer)
int light_grey_pixels(const QB_CAPTURE &capture, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for(int y = y0; y < y1; y += 2)
        for(int x = x0; x < x1; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            int low = std::min({rgb[0], rgb[1], rgb[2]}), high = std::max({rgb[0], rgb[1], rgb[2]});
            count += low >= 195 && high - low <= 16;
        }
    return count;
}

// The text box over the board, left of the window's middle, with dark text in it.
// The box spans 304 of the 854 units across, from 195.
bool text_box_shown(const QB_CAPTURE &capture)
{
    int x0 = capture.width * 200 / 854, x1 = capture.width * 495 / 854;
    int y0 = capture.height * 200 / 480, y1 = capture.height * 280 / 480;
    int box = light_grey_pixels(capture, x0, y0, x1, y1);
    int text = pixels_like(capture, x0, y0, x1, y1, 0, 0, 0, 40);
    int area = (x1 - x0) * (y1 - y0) / 4;
    return box > area / 2 && text > area / 100;
}

double mean_brightness(const QB_CAPTURE &capture)
{
    double sum = 0.0;
    int n = 0;
    for(int y = 0; y < capture.height; y += 4)
        for(int x = 0; x < capture.width; x += 4)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            sum += rgb[0] + rgb[1] + rgb[2];
            n++;
        }
    return n ? sum / n : 0.0;
}

std::string profile_file()
{
    return qb_read_file(qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data/profile.dat");
}

// the profile's flags: the file's last four bytes, little-endian
uint32_t profile_flags(const std::string &file)
{
    if(file.size() < 4)
        return 0xffffffffu;
    uint32_t flags = 0;
    for(int i = 0; i < 4; i++)
        flags |= static_cast<uint32_t>(static_cast<uint8_t>(file[file.size() - 4 + i])) << (8 * i);
    return flags;
}

void keys(Display *x, KeySym sym, int n)
{
    for(int i = 0; i < n; i++)
        qb_xtest_key(x, sym);
}

} // namespace

TEST(TutorialScreen, AFreshProfilesFirstCasualGameTeachesAndCanBeSkipped)
{
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));

    // a fresh home starts on the initial setup; Escape is DONE: the main menu
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, [](const QB_CAPTURE &c) {
        return whole_window_like(c, 0, 0, 0, 10) < c.width * c.height / 32;
    })) << qb_read_file(run.out);
    qb_pause_ms(1500);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_wait_for(&run, 20.0, logo_shown));
    qb_pause_ms(500);

    // GAME, PLAY, then CASUAL (the second game type while nothing is unlocked) and
    // START GAME (the second row of the casual menu)
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(500);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(500);
    keys(run.x, XK_Down, 2);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(500);
    keys(run.x, XK_Down, 2);
    qb_xtest_key(run.x, XK_Return);

    // the character drops in and the first text box appears over the board
    ASSERT_TRUE(qb_e2e_wait_for(&run, 60.0, text_box_shown)) << qb_read_file(run.out);
    qb_pause_ms(300);
    QB_CAPTURE first = qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_first_text");

    // Return passes to the next text: the box changes, and is still there
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) {
        return text_box_shown(c) && qb_capture_difference(c, first, 16) > 0.002;
    }));

    // Escape: the game dims behind "SKIP TUTORIAL?"
    double lit = mean_brightness(qb_capture_window(run.x, qb_e2e_window(&run)));
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) {
        return !text_box_shown(c) && mean_brightness(c) < lit * 0.8;
    }));
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skip_dialog");

    // YES (the first row): the game comes back without a text box and stays so
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) { return mean_brightness(c) > lit * 0.9; }));
    qb_pause_ms(3000);
    QB_CAPTURE played = qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skipped_game");
    EXPECT_FALSE(text_box_shown(played));

    // Escape opens the pause menu; QUIT (its first row) goes to the title, whose
    // QUIT (the last row) asks "REALLY QUIT?" and YES ends the program
    qb_xtest_key(run.x, XK_Escape);
    qb_pause_ms(500);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, logo_shown));
    qb_pause_ms(500);
    qb_xtest_key(run.x, XK_Up);
    qb_xtest_key(run.x, XK_Return);
    qb_pause_ms(300);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    int status = qb_e2e_wait_for_exit(&run, 30.0);
    qb_e2e_finish(&run);
    ASSERT_NE(status, -1) << "the program did not end after QUIT";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // the basic and casual tutorials seen, and no more tutorials
    EXPECT_EQ(profile_flags(profile_file()), 0x45u);
}
