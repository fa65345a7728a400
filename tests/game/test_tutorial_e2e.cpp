// The tutorial as a new player meets it: the real program under Xvfb with real X
// key events and a fresh home. The first casual game stops after the drop-in with
// the tutorial's first text box over the board; Return passes a text; Escape asks
// "SKIP TUTORIAL?", and YES sends the character off and starts the game for real.
// Quitting to the title and out leaves profile.dat with the casual tutorials seen
// and tutorials turned off.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

namespace
{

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
        return qb_e2e_pixels_like(c, 0, 0, 0, 10) < c.width * c.height / 32;
    })) << qb_read_file(run.out);
    qb_pause_ms(1500);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_wait_for(&run, 20.0, qb_e2e_logo_shown));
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
    ASSERT_TRUE(qb_e2e_wait_for(&run, 60.0, qb_e2e_text_box_shown)) << qb_read_file(run.out);
    qb_pause_ms(300);
    QB_E2E_TEXT_BOX first = qb_e2e_read_text_box(qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_first_text"));

    // Return passes to the next text: the box changes, and is still there
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) {
        QB_E2E_TEXT_BOX box = qb_e2e_read_text_box(c);
        return box.top >= 0 && qb_e2e_other_text(box, first);
    }));

    // Escape: the game dims behind "SKIP TUTORIAL?"
    double lit = qb_e2e_brightness(qb_capture_window(run.x, qb_e2e_window(&run)));
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) {
        return !qb_e2e_text_box_shown(c) && qb_e2e_brightness(c) < lit * 0.8;
    }));
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skip_dialog");

    // YES (the first row): the game comes back without a text box and stays so
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0, [&](const QB_CAPTURE &c) { return qb_e2e_brightness(c) > lit * 0.9; }));
    qb_pause_ms(3000);
    QB_CAPTURE played = qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_skipped_game");
    EXPECT_FALSE(qb_e2e_text_box_shown(played));

    // Escape opens the pause menu; QUIT (its first row) goes to the title, whose
    // QUIT (the last row) asks "REALLY QUIT?" and YES ends the program
    qb_xtest_key(run.x, XK_Escape);
    qb_pause_ms(500);
    qb_xtest_key(run.x, XK_Down);
    qb_xtest_key(run.x, XK_Return);
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, qb_e2e_logo_shown));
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
    EXPECT_EQ(qb_e2e_profile_flags(qb_read_file(qb_e2e_profile_path())), 0x45u);
}
