// The credits and privacy screens as a player meets them: the real program under
// Xvfb driven with real X key events. CREDITS scrolls the green headings over the
// title (kept as screenshots when they appear and once the first heading is high up);
// holding Return runs them fast to their end and back to the main menu.
// PRIVACY shows the notice in its box and Escape goes back.
#include "support/play_e2e.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// a green heading is on the screen and the logo is not
bool credits_shown(const QB_CAPTURE &capture)
{
    return !qb_e2e_logo_shown(capture) && qb_e2e_pixels_like(capture, 51, 255, 51, 40) > 30;
}

// a green heading has risen into the top third: the lines under it fill the screen
bool heading_high_up(const QB_CAPTURE &capture)
{
    int count = 0;
    for(int y = 0; y < capture.height / 3; y += 2)
        for(int x = 0; x < capture.width; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            count += std::abs(rgb[0] - 51) < 40 && std::abs(rgb[1] - 255) < 40 && std::abs(rgb[2] - 51) < 40;
        }
    return count > 30;
}

// the light box of the notice with dark text over it, and no logo
bool privacy_shown(const QB_CAPTURE &capture)
{
    return !qb_e2e_logo_shown(capture) && qb_e2e_pixels_like(capture, 0, 0, 0, 40) > 200 &&
           qb_e2e_pixels_like(capture, 0xd9, 0xd9, 0xd9, 40) > 2000;
}

} // namespace

TEST(CreditsScreen, CreditsScrollAndPrivacyShowsTheNotice)
{
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));

    // a fresh home starts on the initial setup; Escape is DONE: the main menu
    ASSERT_TRUE(qb_e2e_await(&run, "the initial setup's menu", 30.0, [](const QB_CAPTURE &c) {
        return qb_e2e_pixels_like(c, 0, 0, 0, 10) < c.width * c.height / 8 && qb_e2e_menu_shown(c);
    }));
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu's logo", 20.0, qb_e2e_logo_shown));

    // GAME, OPTIONS, CREDITS: the first headings rise over the title
    qb_e2e_choose_row(&run, 3);
    ASSERT_TRUE(qb_e2e_await(&run, "the credits' green headings", 30.0, credits_shown));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "credits");
    ASSERT_TRUE(qb_e2e_wait_for(&run, 60.0, heading_high_up));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "credits_lines");

    // held Return scrolls sixteen times as fast: the main menu is back within seconds
    qb_xtest_key_event(run.x, XK_Return, true);
    bool back = qb_e2e_await(&run, "the main menu after the credits ran fast with Return held", 40.0,
                             [](const QB_CAPTURE &c) { return qb_e2e_logo_shown(c) && qb_e2e_menu_shown(c); });
    qb_xtest_key_event(run.x, XK_Return, false);
    EXPECT_TRUE(back) << "the credits did not end with Return held";

    // PRIVACY, four rows down from no selection; Escape goes back
    qb_e2e_choose_row(&run, 4);
    EXPECT_TRUE(qb_e2e_await(&run, "the privacy notice", 20.0, privacy_shown));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "privacy");
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the main menu after Escape", 20.0, qb_e2e_logo_shown));
    qb_e2e_finish(&run);
}
