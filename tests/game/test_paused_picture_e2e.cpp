// The paused game's picture stands still between changes, so the program leaves
// it on screen without drawing it again; here the real program under Xvfb is
// paused, left alone, and then its pause menu is moved with keys and with the
// mouse, and its window is covered and uncovered: every change must reach the
// screen, and the uncovered window must show the pause menu again. The exit
// question over the paused game ends the run. The exit question over the title,
// which holds the title still, follows its keys in the same way.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

namespace
{

// the pause menu's rows in screen units: QUIT, VIEW TUTORIAL, CONTINUE
const int ROW_CENTRE_Y[] = {192, 240, 288};

// The menu rows and the description line under them; the game behind them stands still.
QB_CAPTURE menu_area(const QB_CAPTURE &capture)
{
    return qb_e2e_capture_area(capture, 200, 160, 654, 470);
}

QB_CAPTURE capture(QB_RUNNING_PROGRAM *run)
{
    return qb_capture_window(run->x, qb_e2e_window(run));
}

// Waits until the window shows the same pause menu as the earlier capture.
bool wait_for_menu_like(QB_RUNNING_PROGRAM *run, const QB_CAPTURE &earlier)
{
    return qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        return qb_capture_difference(menu_area(c), menu_area(earlier)) < 0.002;
    });
}

// Waits until the pause menu differs from the earlier capture.
bool wait_for_menu_change(QB_RUNNING_PROGRAM *run, const QB_CAPTURE &earlier)
{
    return qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        return qb_capture_difference(menu_area(c), menu_area(earlier)) > 0.01;
    });
}

// The window once its menu rows have stood still for a while.
QB_CAPTURE still(QB_RUNNING_PROGRAM *run, const char *what, double span = 0.5)
{
    return qb_e2e_await_still(run, what, span, menu_area);
}

void point_at_row(QB_RUNNING_PROGRAM *run, int row)
{
    QB_CAPTURE now = capture(run);
    qb_xtest_move(run->x, qb_e2e_window(run), now.width / 2, ROW_CENTRE_Y[row] * now.height / 480);
}

// Lays a white window over the program's and takes it away again.
void cover_and_uncover(QB_RUNNING_PROGRAM *run)
{
    Window window = qb_e2e_window(run);
    int width, height, rx, ry;
    qb_window_size(run->x, window, &width, &height);
    qb_window_to_root(run->x, window, 0, 0, &rx, &ry);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(run->x, DefaultScreen(run->x));
    Window cover = XCreateWindow(run->x, DefaultRootWindow(run->x), rx, ry, width, height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(run->x, cover);
    XFlush(run->x);
    // the cover is on the screen: the server draws it white over the window
    qb_poll_until(qb_test_seconds(5.0), [&] {
        int rgb[3];
        qb_capture_pixel(qb_capture_window(run->x, cover), width / 2, height / 2, rgb);
        return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
    }, 20);
    XDestroyWindow(run->x, cover);
    XFlush(run->x);
}

} // namespace

TEST(PausedPicture, PauseMenuFollowsKeysMouseAndUncoveringAfterStandingStill)
{
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);
    qb_xtest_move(run.x, qb_e2e_window(&run), 2, 2); // the pointer away from every row

    qb_e2e_open_game_type(&run, 2); // CASUAL
    qb_e2e_choose_row(&run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_await(&run, "the casual board", 30.0, qb_e2e_board_shown)) << qb_read_file(run.out);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the pause menu after Escape", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_board_dimmed(c) && qb_e2e_menu_shown(c);
    }));
    // long enough for the picture to be left alone
    QB_CAPTURE nothing_selected = still(&run, "the paused game", 1.5);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_nothing_selected");

    qb_xtest_key(run.x, XK_Down);
    ASSERT_TRUE(wait_for_menu_change(&run, nothing_selected)) << "the first row's selection never showed";
    QB_CAPTURE quit_by_key = still(&run, "QUIT selected by key");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_quit_by_key");

    qb_xtest_key(run.x, XK_Down);
    ASSERT_TRUE(wait_for_menu_change(&run, quit_by_key)) << "the second row's selection never showed";
    QB_CAPTURE tutorial_by_key = still(&run, "VIEW TUTORIAL selected by key");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_tutorial_by_key");
    EXPECT_GT(qb_capture_difference(menu_area(tutorial_by_key), menu_area(nothing_selected)), 0.01);

    point_at_row(&run, 0);
    EXPECT_TRUE(wait_for_menu_like(&run, quit_by_key)) << "pointing at QUIT did not show it selected";
    still(&run, "QUIT selected by the pointer");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_quit_by_mouse");

    point_at_row(&run, 2);
    ASSERT_TRUE(wait_for_menu_change(&run, quit_by_key)) << "pointing at CONTINUE changed nothing";
    QB_CAPTURE continue_by_mouse = still(&run, "CONTINUE selected by the pointer");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_continue_by_mouse");
    EXPECT_GT(qb_capture_difference(menu_area(continue_by_mouse), menu_area(tutorial_by_key)), 0.01);

    point_at_row(&run, 1);
    EXPECT_TRUE(wait_for_menu_like(&run, tutorial_by_key)) << "pointing at VIEW TUTORIAL did not show it selected";
    QB_CAPTURE before_cover = still(&run, "VIEW TUTORIAL selected by the pointer", 1.0);

    cover_and_uncover(&run);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 5.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        return qb_capture_difference(c, before_cover) < 0.002;
    })) << "the uncovered window did not show the paused game again";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "paused_uncovered");

    // the exit question over the paused game, chosen by keys
    qb_xtest_move(run.x, qb_e2e_window(&run), 2, 2);
    qb_e2e_close_through_exit_dialog(&run, "paused_exit_dialog");
}

TEST(PausedPicture, ExitQuestionOverTheStillTitleFollowsItsKeys)
{
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);
    qb_xtest_move(run.x, qb_e2e_window(&run), 2, 2);

    qb_send_close_request(run.x, qb_e2e_window(&run));
    ASSERT_TRUE(qb_e2e_await(&run, "the exit question", 10.0, qb_e2e_exit_dialog_shown));
    // the title behind the question stands still
    QB_CAPTURE nothing_selected = still(&run, "the title behind the exit question", 1.5);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "title_exit_nothing_selected");

    qb_xtest_key(run.x, XK_Down);
    ASSERT_TRUE(wait_for_menu_change(&run, nothing_selected)) << "EXIT TO OS never showed selected";
    QB_CAPTURE exit_selected = still(&run, "EXIT TO OS selected");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "title_exit_exit_selected");

    qb_xtest_key(run.x, XK_Down);
    ASSERT_TRUE(wait_for_menu_change(&run, exit_selected)) << "KEEP PLAYING never showed selected";
    still(&run, "KEEP PLAYING selected");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "title_exit_keep_playing_selected");

    qb_xtest_key(run.x, XK_Return); // KEEP PLAYING: the title moves again
    ASSERT_TRUE(qb_e2e_await(&run, "the title after KEEP PLAYING", 10.0, qb_e2e_logo_shown));
    qb_e2e_close_through_exit_dialog(&run);
}
