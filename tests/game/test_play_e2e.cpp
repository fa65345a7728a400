// Games started from the title as a player starts them: the real program under
// Xvfb driven with real X key events. A casual game runs, pauses and quits to the
// title, where the window's close button asks before the program ends; a story
// game plays its intro, Escape skips it, pauses the play, and QUIT leaves for the
// title. Both leave the profile saved with the game counted once.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

namespace
{

// neither the title, the board nor a black frame: a cut-scene is playing
bool scene_shown(const QB_CAPTURE &capture)
{
    return !capture.rgb.empty() && !qb_e2e_black(capture) && !qb_e2e_board_shown(capture) && !qb_e2e_board_dimmed(capture) &&
           !qb_e2e_logo_shown(capture);
}

// The story's pause scene has ended, and only then takes keys: its band ("Taking a
// breather") has slid down to rest with its lower orange edge, a few lines thick,
// between lines 139 and 149 of 480 (a tick earlier it stands 7 lines higher). The
// board stays bright behind the pause menu, and its tiles come close to the colours
// of the menu's rows while the scene slides in, so the rows alone do not tell that
// the menu is there.
bool pause_band_at_rest(const QB_CAPTURE &capture)
{
    QB_CAPTURE edge = qb_e2e_capture_area(capture, 0, 139, 854, 149);
    return qb_e2e_pixels_like(edge, 0xff, 0xb3, 0x47, 20) > edge.width / 2;
}

// The profile after the program ended: games played stand after the history.
uint32_t games_played()
{
    std::string profile = qb_read_file(qb_e2e_profile_path());
    if(profile.size() < QB_E2E_PROFILE_SIZE)
        return 0;
    uint32_t history = qb_e2e_get_u32(profile, 272);
    return qb_e2e_get_u32(profile, 356 + 4 * size_t(history));
}

} // namespace

TEST(PlayFlows, CasualGamePausesQuitsToTheTitleAndTheCloseButtonAsksFirst)
{
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 2); // CASUAL
    qb_e2e_choose_row(&run, 2); // START GAME
    ASSERT_TRUE(qb_e2e_await(&run, "the casual board", 30.0, qb_e2e_board_shown)) << qb_read_file(run.out);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "casual_board");

    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the pause menu after Escape", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_board_dimmed(c) && qb_e2e_menu_shown(c);
    }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "casual_paused");

    qb_e2e_choose_row(&run, 1); // QUIT
    EXPECT_TRUE(qb_e2e_await(&run, "the title after QUIT", 20.0, qb_e2e_logo_shown));

    qb_e2e_close_through_exit_dialog(&run, "exit_dialog");
    EXPECT_EQ(games_played(), 1u);
}

TEST(PlayFlows, StoryIntroIsSkippedWithEscapeThenThePauseMenuQuitsToTheTitle)
{
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 1); // the main story
    qb_e2e_choose_row(&run, 1); // PLAY: a fresh profile starts the story
    ASSERT_TRUE(qb_e2e_await(&run, "the story's intro", 20.0, scene_shown));
    // the intro runs for many seconds: for two seconds of the machine's own clock
    // (however few frames a loaded machine drew meanwhile) neither the board nor the
    // title comes, only the scene and its fades
    QB_CAPTURE seen;
    bool left = qb_poll_until(2.0, [&] {
        seen = qb_capture_window(run.x, qb_e2e_window(&run));
        return seen.rgb.empty() || qb_e2e_board_shown(seen) || qb_e2e_board_dimmed(seen) || qb_e2e_logo_shown(seen);
    }, 100);
    QB_CAPTURE intro = qb_keep_screenshot(run.x, qb_e2e_window(&run), "story_intro");
    EXPECT_FALSE(left) << "the intro runs for many seconds";
    EXPECT_TRUE(scene_shown(intro) || qb_e2e_black(intro)) << "the intro runs for many seconds";

    // Escape skips the rest of the intro, which would run for another twenty seconds
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the board after Escape skipped the intro", 8.0, qb_e2e_board_shown));

    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the pause menu under the band of the ended pause scene", 10.0,
                             [](const QB_CAPTURE &c) {
                                 return !qb_e2e_board_shown(c) && !qb_e2e_black(c) && pause_band_at_rest(c) &&
                                        qb_e2e_menu_shown(c);
                             }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "story_paused");

    qb_e2e_choose_row(&run, 1); // QUIT
    EXPECT_TRUE(qb_e2e_await(&run, "the title after QUIT", 30.0, qb_e2e_logo_shown));

    qb_e2e_close_through_exit_dialog(&run, nullptr);
    EXPECT_EQ(games_played(), 1u);
}
