// The music mode as a player meets it: the real program under Xvfb with a PulseAudio
// null sink and real X input. GAME, PLAY, SCENE and ALL LEVELS start the mode on the
// first level with its track block at the top left; a click on the next-track tile
// moves on to the second level's block; the pause tile opens the scene pause and
// Escape continues; clicking on to the last entry and once more fades the mode out
// to the title. A session moved between tracks by those tiles shows one game played
// on the statistics screen and in the saved profile.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

bool like(const int rgb[3], int r, int g, int b, int tolerance)
{
    return std::abs(rgb[0] - r) < tolerance && std::abs(rgb[1] - g) < tolerance && std::abs(rgb[2] - b) < tolerance;
}

// pixels close to the colour inside a part of the window given in fractions of it
int pixels_like(const QB_CAPTURE &capture, int r, int g, int b, int tolerance, double x0 = 0.0, double y0 = 0.0,
                double x1 = 1.0, double y1 = 1.0)
{
    int count = 0;
    for(int y = static_cast<int>(y0 * capture.height); y < static_cast<int>(y1 * capture.height); y += 2)
        for(int x = static_cast<int>(x0 * capture.width); x < static_cast<int>(x1 * capture.width); x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            if(like(rgb, r, g, b, tolerance))
                count++;
        }
    return count;
}

// the faces of the logo letters Q and X: the logo stands on the main menu
bool logo_shown(const QB_CAPTURE &capture)
{
    return pixels_like(capture, 0xff, 0x6b, 0x6b, 20) > 10 && pixels_like(capture, 0xff, 0x7e, 0xdb, 20) > 10;
}

// the green labels of the track block in the top left quarter, and no logo
bool track_block_shown(const QB_CAPTURE &capture)
{
    return !logo_shown(capture) && pixels_like(capture, 0, 189, 82, 40, 0.0, 0.0, 0.4, 0.3) > 40;
}

// the block's labels dimmed to half under the scene pause dialog, none at full green
bool scene_pause_shown(const QB_CAPTURE &capture)
{
    return pixels_like(capture, 0, 94, 41, 20, 0.0, 0.0, 0.4, 0.3) > 40 &&
           pixels_like(capture, 0, 189, 82, 30, 0.0, 0.0, 0.4, 0.3) == 0;
}

bool pixel_white(const QB_CAPTURE &capture, int x, int y)
{
    int rgb[3];
    qb_capture_pixel(capture, x, y, rgb);
    return rgb[0] > 235 && rgb[1] > 235 && rgb[2] > 235;
}

bool pixel_dark(const QB_CAPTURE &capture, int x, int y)
{
    if(x < 0 || y < 0 || x >= capture.width || y >= capture.height)
        return false;
    int rgb[3];
    qb_capture_pixel(capture, x, y, rgb);
    return rgb[0] + rgb[1] + rgb[2] < 150;
}

// the white values of the block: the level name, its artists and its track, white
// letters in a dark outline. Some levels' skies behind the block are as white and
// move all the time, but have no outline near them.
std::vector<bool> block_values(const QB_CAPTURE &capture)
{
    std::vector<bool> mask;
    for(int y = 0; y < capture.height * 3 / 10; y++)
        for(int x = 0; x < capture.width * 6 / 10; x++)
        {
            bool outlined = false;
            for(int d = 1; d <= 3 && !outlined && pixel_white(capture, x, y); d++)
                outlined = pixel_dark(capture, x + d, y) || pixel_dark(capture, x - d, y) ||
                           pixel_dark(capture, x, y + d) || pixel_dark(capture, x, y - d);
            mask.push_back(outlined);
        }
    return mask;
}

// share of the block's pixels whose whiteness differs between two captures
double values_changed(const std::vector<bool> &a, const std::vector<bool> &b)
{
    if(a.size() != b.size() || a.empty())
        return 1.0;
    size_t differ = 0;
    for(size_t i = 0; i < a.size(); i++)
        differ += a[i] != b[i];
    return static_cast<double>(differ) / static_cast<double>(a.size());
}

// A point of the 854 by 480 screen in window pixels: the game fills the window's
// height and shows more or less of the sides, centred.
void screen_to_window(const QB_CAPTURE &capture, double x, double y, int *wx, int *wy)
{
    double scale = capture.height / 480.0;
    double left = (854.0 - capture.width / scale) / 2.0; // the visible left edge
    *wx = static_cast<int>((x - left) * scale);
    *wy = static_cast<int>(y * scale);
}

// the middle of a transport tile that stands `from_right` left of the visible right
// edge, 48 above the bottom: 112 for pause, 48 for next track
void transport_tile(const QB_CAPTURE &capture, double from_right, int *wx, int *wy)
{
    double scale = capture.height / 480.0;
    double right = (854.0 + capture.width / scale) / 2.0;
    screen_to_window(capture, right - from_right + 16.0, 480.0 - 48.0 + 16.0, wx, wy);
}

// Waits until the track block has stood still over two captures (its labels fade in
// with the scene) and gives the last capture.
QB_CAPTURE still_track_block(QB_RUNNING_PROGRAM *run, const std::string &what)
{
    QB_CAPTURE last;
    std::vector<bool> previous;
    qb_e2e_await(run, what, 20.0, [&](const QB_CAPTURE &c) {
        if(!track_block_shown(c))
            return false;
        std::vector<bool> values = block_values(c);
        bool still = !previous.empty() && values_changed(previous, values) < 0.0005;
        previous = values;
        last = c;
        return still;
    });
    return last;
}

// A click on a track tile (next or previous): true once the block shows other
// values, or the title is back after the last entry.
bool next_track(QB_RUNNING_PROGRAM *run, const QB_CAPTURE &before, int wx, int wy, bool *title)
{
    std::vector<bool> values = block_values(before);
    qb_xtest_click(run->x, qb_e2e_window(run), wx, wy, 1, 0);
    return qb_e2e_await(run, "another track block or the title after a track tile's click", 30.0,
                        [&](const QB_CAPTURE &c) {
                            *title = logo_shown(c);
                            return *title || (track_block_shown(c) && values_changed(values, block_values(c)) > 0.002);
                        });
}

// Chooses the top row of the menu on screen: with Return when it is lit already
// (the main menu keeps the row that led into the game), else Down and Return.
void choose_top_row(QB_RUNNING_PROGRAM *run)
{
    QB_CAPTURE capture;
    ASSERT_TRUE(qb_e2e_await(run, "a menu", 20.0, [&](const QB_CAPTURE &c) {
        capture = c;
        return qb_e2e_menu_shown(c);
    }));
    QB_E2E_MENU menu = qb_e2e_read_menu(capture);
    std::vector<std::pair<int, int>> rows = qb_e2e_menu_row_bands(capture);
    ASSERT_FALSE(rows.empty());
    if(qb_e2e_lit_row(menu, rows) == 0)
        EXPECT_TRUE(qb_e2e_menu_choose(run));
    else
        qb_e2e_choose_row(run, 1);
}

// ---- the statistics ----------------------------------------------------------

static constexpr size_t QB_PROFILE_MOVES = 280; // in a profile without history
static constexpr size_t QB_PROFILE_UNDOS = 284;
static constexpr size_t QB_PROFILE_GAMES = 356;

// A prepared home whose profile has played no game and holds the given moves and undos.
void prepare_home_with_counts(uint32_t moves, uint32_t undos)
{
    qb_e2e_prepare_home();
    std::string profile = qb_read_file(qb_e2e_profile_path());
    ASSERT_EQ(profile.size(), QB_E2E_PROFILE_SIZE);
    qb_e2e_put_u32(profile, QB_PROFILE_MOVES, moves);
    qb_e2e_put_u32(profile, QB_PROFILE_UNDOS, undos);
    qb_e2e_put_u32(profile, QB_PROFILE_GAMES, 0);
    qb_write_file(qb_e2e_profile_path(), profile);
}

} // namespace

TEST(MusicModeScreen, SceneModePlaysTheLevelsAndTheTransportMovesOn)
{
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));

    // a fresh home starts on the initial setup; Escape is DONE: the main menu
    ASSERT_TRUE(qb_e2e_await(&run, "the initial setup's menu", 30.0, [](const QB_CAPTURE &c) {
        return pixels_like(c, 0, 0, 0, 10) < c.width * c.height / 8 && qb_e2e_menu_shown(c);
    })) << qb_read_file(run.out);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the main menu's logo", 20.0, logo_shown));

    // GAME, PLAY, then SCENE (the fourth row of a fresh profile's GAME TYPE) and ALL
    // LEVELS (below the main story's row)
    for(int downs : {1, 1, 4, 2})
        ASSERT_NO_FATAL_FAILURE(qb_e2e_choose_row(&run, downs));
    ASSERT_FALSE(HasFailure());
    QB_CAPTURE first = still_track_block(&run, "the first level's track block, standing still");
    ASSERT_FALSE(HasFailure()) << qb_read_file(run.out);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "music_mode");

    // the next-track tile: the second level's block replaces the first one's
    int wx = 0, wy = 0;
    transport_tile(first, 48.0, &wx, &wy);
    bool title = false;
    EXPECT_TRUE(next_track(&run, first, wx, wy, &title)) << "the track block did not change after the next-track click";
    EXPECT_FALSE(title) << "the first entry was not the last";
    still_track_block(&run, "the second level's track block, standing still");
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "music_mode_next");

    // the pause tile opens the scene pause over the dimmed scene; Escape continues
    int px = 0, py = 0;
    transport_tile(first, 112.0, &px, &py);
    qb_xtest_click(run.x, qb_e2e_window(&run), px, py, 1, 0);
    EXPECT_TRUE(qb_e2e_await(&run, "the scene pause after the pause tile", 20.0, scene_pause_shown));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "music_mode_paused");
    qb_xtest_key(run.x, XK_Escape);
    EXPECT_TRUE(qb_e2e_await(&run, "the scene to continue after Escape", 20.0, track_block_shown));

    // on to the last entry and past it, one click once the last has shown: the screen
    // fades out to the title
    QB_CAPTURE shown = still_track_block(&run, "the track block after the pause, standing still");
    for(int i = 0; i < 40 && !title && !HasFailure(); i++)
    {
        if(!next_track(&run, shown, wx, wy, &title))
            break;
        // the block of the next entry, or the fade out to the title after the last one
        std::vector<bool> previous;
        qb_e2e_await(&run, "the next track block standing still, or the title", 30.0, [&](const QB_CAPTURE &c) {
            title = logo_shown(c);
            if(title || !track_block_shown(c))
                return title;
            std::vector<bool> values = block_values(c);
            bool still = !previous.empty() && values_changed(previous, values) < 0.0005;
            previous = values;
            shown = c;
            return still;
        });
    }
    EXPECT_TRUE(title) << "the title did not come back after the last entry";
}

// The statistics screen's rows from the top: the heading STATS, GAMES PLAYED, PLAY
// TIME, WORDS, UNIQUE WORDS, MOVES, UNDOS, INVALID WORDS and BACK.
enum StatsRow
{
    STATS_GAMES_PLAYED = 1,
    STATS_MOVES = 5,
    STATS_UNDOS = 6,
    STATS_ROWS = 9,
};

// Every statistics row is 20 letter cells wide and centred on the screen, its number
// right-aligned in the last ones; the dark pixels of the text in each of the last five
// cells of a row. A word drifting behind the rows can show in their colour beside
// one end, so the row's half width is taken from the end that reaches less far.
std::vector<int> number_ink(const QB_CAPTURE &capture, std::pair<int, int> band)
{
    const int cells = 20, number_cells = 5;
    int middle = (band.first + band.second) / 2, left = -1, right = -1;
    for(int x = 0; x < capture.width; x++)
    {
        int rgb[3];
        qb_capture_pixel(capture, x, middle, rgb);
        if(qb_e2e_row_colour(rgb) || qb_e2e_lit_row_colour(rgb))
        {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    std::vector<int> ink(number_cells, 0);
    if(left < 0)
        return ink;
    int centre = capture.width / 2, half = std::min(centre - left, right - centre);
    left = centre - half;
    right = centre + half;
    double cell = (right - left + 1) / double(cells);
    for(int k = 0; k < number_cells; k++)
        for(int y = band.first; y < band.second; y++)
            for(int x = int(left + cell * (cells - number_cells + k)); x < int(left + cell * (cells - number_cells + k + 1)); x++)
            {
                int rgb[3];
                qb_capture_pixel(capture, x, y, rgb);
                ink[k] += std::max({rgb[0], rgb[1], rgb[2]}) < 90;
            }
    return ink;
}

// Two rows show the same number: the same cells inked, each about as much.
bool same_number(const std::vector<int> &a, const std::vector<int> &b)
{
    for(size_t k = 0; k < a.size() && k < b.size(); k++)
        if(std::abs(a[k] - b[k]) > std::max(4, std::max(a[k], b[k]) / 4))
            return false;
    return a.size() == b.size();
}

std::string ink_text(const std::vector<int> &ink)
{
    std::string text;
    for(int n : ink)
        text += std::to_string(n) + " ";
    return text;
}

// A session of the music mode counts as one game played however often its track
// tiles move it between tracks: SCENE and ALL LEVELS, five clicks on the next and
// previous tiles, QUIT, and the statistics screen read (its GAMES PLAYED row shows
// the same number as the MOVES row, 1, and not the UNDOS row's six) before the
// profile saved at the end is read too.
TEST(MusicModeScreen, SkippingTracksCountsTheSessionAsOneGame)
{
    const int changes = 5;
    ASSERT_NO_FATAL_FAILURE(prepare_home_with_counts(1, 1 + changes));
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run)) << qb_read_file(run.out);

    // GAME, PLAY, SCENE, ALL LEVELS
    for(int downs : {1, 1, 4, 2})
        ASSERT_NO_FATAL_FAILURE(qb_e2e_choose_row(&run, downs));
    ASSERT_FALSE(HasFailure());
    QB_CAPTURE shown = still_track_block(&run, "the first level's track block, standing still");
    ASSERT_FALSE(HasFailure()) << qb_read_file(run.out);

    // next three times, then previous twice: each click once the last block stood still
    int next_x = 0, next_y = 0, previous_x = 0, previous_y = 0;
    transport_tile(shown, 48.0, &next_x, &next_y);
    transport_tile(shown, 144.0, &previous_x, &previous_y);
    for(int i = 0; i < changes; i++)
    {
        bool forward = i < 3, title = false;
        ASSERT_TRUE(next_track(&run, shown, forward ? next_x : previous_x, forward ? next_y : previous_y, &title))
            << "click " << i;
        ASSERT_FALSE(title) << "click " << i;
        shown = still_track_block(&run, "the track block after click " + std::to_string(i) + ", standing still");
        ASSERT_FALSE(HasFailure());
    }
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "music_mode_skipped");

    // out of the way of the menus, then Escape and the scene pause's QUIT
    qb_xtest_move(run.x, qb_e2e_window(&run), 1, 1);
    qb_xtest_key(run.x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(&run, "the scene pause after Escape", 20.0, scene_pause_shown));
    qb_e2e_choose_row(&run, 1); // QUIT
    ASSERT_TRUE(qb_e2e_await(&run, "the title after QUIT", 30.0, [](const QB_CAPTURE &c) {
        return logo_shown(c) && qb_e2e_menu_shown(c);
    }));

    // GAME, PROFILE, STATS
    ASSERT_NO_FATAL_FAILURE(choose_top_row(&run));
    for(int downs : {2, 2})
        ASSERT_NO_FATAL_FAILURE(qb_e2e_choose_row(&run, downs));
    // the rows of the statistics, their numbers the same over two pictures
    QB_CAPTURE stats;
    std::vector<int> last;
    ASSERT_TRUE(qb_e2e_await(&run, "the statistics' rows, standing still", 20.0, [&](const QB_CAPTURE &c) {
        std::vector<std::pair<int, int>> rows = qb_e2e_menu_row_bands(c);
        if(rows.size() != STATS_ROWS)
            return false;
        std::vector<int> read;
        for(int row : {STATS_GAMES_PLAYED, STATS_MOVES, STATS_UNDOS})
            for(int ink : number_ink(c, rows[row]))
                read.push_back(ink);
        bool still = read == last;
        last = read;
        stats = c;
        return still;
    }));
    qb_save_capture_png(stats, qb_build_dir() + "/artifacts/music_mode_stats.png");
    std::vector<std::pair<int, int>> rows = qb_e2e_menu_row_bands(stats);
    std::vector<int> games = number_ink(stats, rows[STATS_GAMES_PLAYED]);
    std::vector<int> moves = number_ink(stats, rows[STATS_MOVES]);
    std::vector<int> undos = number_ink(stats, rows[STATS_UNDOS]);
    ASSERT_FALSE(same_number(moves, undos)) << "the reading tells 1 from " << 1 + changes << ": " << ink_text(moves)
                                            << "/ " << ink_text(undos);
    EXPECT_TRUE(same_number(games, moves)) << "GAMES PLAYED shows another number than MOVES (1): " << ink_text(games)
                                           << "/ " << ink_text(moves);
    EXPECT_FALSE(same_number(games, undos)) << "GAMES PLAYED shows the number of UNDOS (" << 1 + changes
                                            << "): a game counted for each track change";

    qb_e2e_close_through_exit_dialog(&run);
    EXPECT_EQ(qb_e2e_games_played(), 1u) << "games played in the saved profile";
}
