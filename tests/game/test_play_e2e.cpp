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
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_board_shown)) << qb_read_file(run.out);
    qb_pause_ms(1500); // the board's letters fall into place
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "casual_board");

    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0 * QB_E2E_SLOW, qb_e2e_board_dimmed)) << "Escape did not pause";
    qb_pause_ms(300);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "casual_paused");

    qb_e2e_choose_row(&run, 1); // QUIT
    EXPECT_TRUE(qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, qb_e2e_logo_shown)) << "QUIT did not reach the title";
    qb_pause_ms(500);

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
    ASSERT_TRUE(qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, scene_shown)) << "no intro";
    qb_pause_ms(2000);
    QB_CAPTURE intro = qb_keep_screenshot(run.x, qb_e2e_window(&run), "story_intro");
    EXPECT_TRUE(scene_shown(intro)) << "the intro runs for many seconds";

    // Escape skips the rest of the intro, which would run for another twenty seconds
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 8.0 * QB_E2E_SLOW, qb_e2e_board_shown)) << "Escape did not skip the intro";
    qb_pause_ms(1500);

    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_wait_for(&run, 10.0 * QB_E2E_SLOW, [](const QB_CAPTURE &c) {
        return !qb_e2e_board_shown(c) && !qb_e2e_black(c);
    })) << "Escape did not pause";
    qb_pause_ms(500);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "story_paused");

    qb_e2e_choose_row(&run, 1); // QUIT
    EXPECT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_logo_shown)) << "QUIT did not reach the title";
    qb_pause_ms(500);

    qb_e2e_close_through_exit_dialog(&run, nullptr);
    EXPECT_EQ(games_played(), 1u);
}
