// The tutorial as a new player meets it: the real program under Xvfb with real X
// key events and a fresh home. The first casual game stops after the drop-in with
// the tutorial's first text box over the board; Return passes a text; Escape asks
// "SKIP TUTORIAL?", and YES sends the character off and starts the game for real.
// Quitting to the title and out leaves profile.dat with the casual tutorials seen
// and tutorials turned off.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

TEST(TutorialScreen, AFreshProfilesFirstCasualGameTeachesAndCanBeSkipped)
{
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));

    // a fresh home starts on the initial setup; Escape is DONE: the main menu
    ASSERT_TRUE(qb_e2e_await(&run, "the initial setup's menu", 30.0, [](const QB_CAPTURE &c) {
        return qb_e2e_pixels_like(c, 0, 0, 0, 10) < c.width * c.height / 32 && qb_e2e_menu_shown(c);
    })) << qb_read_file(run.out);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu's logo", 20.0, qb_e2e_logo_shown));

    // GAME, PLAY, then CASUAL (the second game type while nothing is unlocked) and
    // START GAME (the second row of the casual menu)
    for(int downs : {1, 1, 2, 2})
        qb_e2e_choose_row(&run, downs);

    // the character drops in and the first text box appears over the board
    ASSERT_TRUE(qb_e2e_await(&run, "the tutorial's first text box", 60.0, qb_e2e_text_box_shown)) << qb_read_file(run.out);
    QB_E2E_TEXT_BOX first = qb_e2e_read_text_box(qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_first_text"));

    // Return passes to the next text: the box changes, and is still there
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_await(&run, "the next text after Return", 30.0, [&](const QB_CAPTURE &c) {
        QB_E2E_TEXT_BOX box = qb_e2e_read_text_box(c);
        return box.top >= 0 && qb_e2e_other_text(box, first);
    }));

    // Escape: the game dims behind "SKIP TUTORIAL?"
    double lit = qb_e2e_brightness(qb_capture_window(run.x, qb_e2e_window(&run)));
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the question SKIP TUTORIAL? over the dimmed game", 30.0, [&](const QB_CAPTURE &c) {
        return !qb_e2e_text_box_shown(c) && qb_e2e_brightness(c) < lit * 0.8 && qb_e2e_menu_shown(c);
    }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skip_dialog");

    // YES (the first row): the game comes back without a text box and stays so
    qb_e2e_choose_row(&run, 1);
    EXPECT_TRUE(qb_e2e_await(&run, "the game lit again after YES", 30.0,
                             [&](const QB_CAPTURE &c) { return qb_e2e_brightness(c) > lit * 0.9; }));
    bool text = false;
    qb_poll_until(qb_test_seconds(3.0), [&] {
        return text = qb_e2e_text_box_shown(qb_capture_window(run.x, qb_e2e_window(&run)));
    }, 100);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skipped_game");
    EXPECT_FALSE(text) << "a tutorial text came back after YES";

    // Escape opens the pause menu; QUIT (its first row) goes to the title, whose
    // QUIT (the last row) asks "REALLY QUIT?" and YES ends the program
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the pause menu after Escape", 10.0, qb_e2e_menu_shown));
    qb_e2e_choose_row(&run, 1);
    ASSERT_TRUE(qb_e2e_await(&run, "the title after QUIT", 30.0, [](const QB_CAPTURE &c) {
        return qb_e2e_logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    qb_e2e_menu_down(&run, XK_Up);
    ASSERT_TRUE(qb_e2e_menu_choose(&run)) << "no question REALLY QUIT?";
    qb_e2e_choose_row(&run, 1);
    int status = qb_e2e_wait_for_exit(&run, 30.0 * QB_E2E_SLOW);
    qb_e2e_finish(&run);
    ASSERT_NE(status, -1) << "the program did not end after QUIT";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // the basic and casual tutorials seen, and no more tutorials
    EXPECT_EQ(qb_e2e_profile_flags(qb_read_file(qb_e2e_profile_path())), 0x45u);
}
