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

// The main story played to its end: the second story, Night Lights, is unlocked.
void complete_main_story()
{
    std::string profile = qb_read_file(qb_e2e_profile_path());
    qb_e2e_put_u32(profile, 292, 6 * 150); // the main story's progress: six levels passed
    qb_write_file(qb_e2e_profile_path(), profile);
}

double area_brightness(const QB_CAPTURE &capture, int left, int top, int right, int bottom)
{
    return qb_e2e_brightness(qb_e2e_capture_area(capture, left, top, right, bottom));
}

bool area_black(const QB_CAPTURE &capture, int left, int top, int right, int bottom)
{
    QB_CAPTURE area = qb_e2e_capture_area(capture, left, top, right, bottom);
    return qb_e2e_pixels_like(area, 0, 0, 0, 12) * 4 * 10 >= area.width * area.height * 9;
}

// The night intro's first caption on its card along the top, over the dark sky
// (the title, which fades out before it, has a bright sky).
bool night_intro_first_caption(const QB_CAPTURE &capture)
{
    return area_brightness(capture, 127, 30, 727, 70) > 450.0 && area_brightness(capture, 0, 0, 60, 60) < 150.0 &&
           !area_black(capture, 0, 0, 60, 60);
}

// The night intro's scene has faded to black: the sky along the top is gone.
bool night_scene_faded(const QB_CAPTURE &capture)
{
    return area_black(capture, 0, 0, 854, 60);
}

// Most of the area shows an even grey or cream (all channels alike, none dark): a
// caption card at full or part colour.
bool card_like(const QB_CAPTURE &capture, int left, int top, int right, int bottom)
{
    QB_CAPTURE area = qb_e2e_capture_area(capture, left, top, right, bottom);
    int count = 0;
    for(int y = 0; y < area.height; y++)
        for(int x = 0; x < area.width; x++)
        {
            int rgb[3];
            qb_capture_pixel(area, x, y, rgb);
            int low = std::min({rgb[0], rgb[1], rgb[2]}), high = std::max({rgb[0], rgb[1], rgb[2]});
            count += low >= 70 && high - low <= 24;
        }
    return count * 2 > area.width * area.height;
}

// The intro's last captions stand along the bottom: their card shows there.
bool low_caption_shown(const QB_CAPTURE &capture)
{
    return card_like(capture, 150, 446, 700, 466);
}

// A caption cut by the bottom edge: its card reaches the last lines.
bool caption_cut_at_bottom(const QB_CAPTURE &capture)
{
    return card_like(capture, 150, 474, 700, 480);
}

// A caption's card left of where the board comes closer, after the scene has faded.
bool caption_left_over(const QB_CAPTURE &capture)
{
    return card_like(capture, 130, 446, 200, 476);
}

bool centre_bright(const QB_CAPTURE &capture)
{
    return area_brightness(capture, 300, 200, 554, 280) > 200.0;
}

// The live view of the game stands in the middle while the picture's corner is
// left black: nothing paints what the view does not cover.
bool live_view_on_black(const QB_CAPTURE &capture)
{
    return centre_bright(capture) && area_black(capture, 0, 0, 60, 60) &&
           area_black(capture, 794, 420, 854, 480);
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
    EXPECT_EQ(qb_e2e_games_played(), 1u);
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
    EXPECT_EQ(qb_e2e_games_played(), 1u);
}

// The Night Lights intro ends in a fade to black and the first board coming closer
// out of the night. Every picture from its last caption to the first board is read:
// no caption is cut by the bottom edge, none is left over the black or the board
// once the scene has faded, and the growing board always stands on the night sky,
// never on what earlier pictures left. Screenshots of each step are kept.
TEST(PlayFlows, NightLightsIntroEndsWithoutCaptionOrRemnantBeforeItsFirstBoard)
{
    qb_e2e_prepare_home();
    complete_main_story();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);
    qb_e2e_open_game_type(&run, 2); // EXTRA STORIES
    qb_e2e_choose_row(&run, 1);     // NIGHT LIGHTS
    qb_e2e_choose_row(&run, 1);     // PLAY: a fresh story starts with its intro
    ASSERT_TRUE(qb_e2e_await(&run, "the Night Lights intro's first caption", 30.0, night_intro_first_caption));

    // the first scene until it has faded, then the black and the board coming closer
    QB_CAPTURE last_caption, faded, board;
    std::vector<QB_CAPTURE> closing;
    int cut = 0, left_over = 0, on_black = 0, seen = 0;
    bool fading = false;
    // the scene plays as fast as the machine lets the program run: the wait gives up
    // once no new picture has come for a minute of an idle machine, not after a fixed
    // whole (beside a full load a sanitizer build takes minutes over it)
    double quiet_for = qb_test_seconds(60.0);
    auto last_new = std::chrono::steady_clock::now();
    std::vector<unsigned char> previous;
    bool ended = qb_poll_until(10.0 * quiet_for, [&] {
        QB_CAPTURE c = qb_capture_window(run.x, qb_e2e_window(&run));
        if(c.rgb.empty())
            return false;
        if(c.rgb != previous)
            last_new = std::chrono::steady_clock::now();
        previous = c.rgb;
        if(std::chrono::duration<double>(std::chrono::steady_clock::now() - last_new).count() > quiet_for)
            return true;
        on_black += live_view_on_black(c);
        fading = fading || night_scene_faded(c);
        if(!fading)
        {
            cut += caption_cut_at_bottom(c);
            if(low_caption_shown(c))
                last_caption = c;
            return false;
        }
        if(qb_e2e_board_shown(c))
        {
            board = c;
            return true;
        }
        left_over += caption_left_over(c);
        if(!centre_bright(c))
            faded = c;
        else if(seen++ % 2 == 0 && closing.size() < 30)
            closing.push_back(c);
        return false;
    }, 0);
    qb_keep_capture(last_caption, "night_intro_last_caption");
    qb_keep_capture(faded, "night_intro_faded");
    for(size_t i = 0; i < closing.size(); i += std::max<size_t>(1, closing.size() / 3))
        qb_keep_capture(closing[i], "night_intro_closing_" + std::to_string(i));
    qb_keep_capture(board, "night_intro_board_appears");
    ASSERT_TRUE(ended && !board.rgb.empty()) << "the intro did not fade to black and lead to the board";
    EXPECT_FALSE(last_caption.rgb.empty()) << "no caption seen along the bottom before the fade";
    EXPECT_EQ(cut, 0) << "pictures where a caption runs past the bottom edge";
    EXPECT_EQ(left_over, 0) << "pictures where a caption stays over the faded scene";
    EXPECT_EQ(on_black, 0) << "pictures where the growing board stands on what earlier pictures left";

    // the first board (its life meter's frame turns green only once play has begun),
    // a few pictures on
    qb_e2e_await_frames(&run);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "night_first_board");
    qb_e2e_pause_and_quit(&run);
    EXPECT_TRUE(qb_e2e_await(&run, "the title after QUIT", 30.0, qb_e2e_logo_shown));
    qb_e2e_close_through_exit_dialog(&run, nullptr);
}
