// A puzzle game as a player plays it: the real program under Xvfb, started from
// the title and played to its end with real X key events. In a data tree whose
// dictionary holds every three-tile word, mouse clicks clear the board three
// tiles a word and hop home; the done screen follows, QUIT returns to the title,
// and once the program has ended profile.dat holds the game's high score and best
// word, both waiting for upload.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

// Every three tiles spell a word: each three letters, a Q tile standing for "QU".
std::string every_three_tile_word()
{
    auto tile = [](int c) { return c == 'Q' - 'A' ? std::string("QU") : std::string(1, char('A' + c)); };
    std::vector<std::string> words;
    for(int a = 0; a < 26; a++)
        for(int b = 0; b < 26; b++)
            for(int c = 0; c < 26; c++)
                words.push_back(tile(a) + tile(b) + tile(c));
    std::sort(words.begin(), words.end());
    std::string text;
    for(const std::string &word : words)
        text += word + " 0\n";
    return text;
}

// The built data tree with that dictionary and a censor list that censors none of it.
std::string puzzle_tree()
{
    std::string tree = qb_linked_data_tree("puzzle_data");
    if(tree.empty())
        return tree;
    for(const char *name : {"/data/misc/dictionary.txt", "/data/misc/censored.txt"})
        unlink((tree + name).c_str());
    qb_write_file(tree + "/data/misc/dictionary.txt", every_three_tile_word());
    qb_write_file(tree + "/data/misc/censored.txt", "XYZZYX 0\n");
    return tree;
}

// Window position of a tile's centre and of a point inside its top left corner,
// which shows the tile's own colour (no letter, no character).
struct TILE_POINTS
{
    int centre_x, centre_y, corner_x, corner_y;
};

TILE_POINTS tile_points(const QB_CAPTURE &capture, int column, int row)
{
    double sx = capture.width / 854.0, sy = capture.height / 480.0;
    int x = 203 + 48 * column, y = 98 + 48 * row;
    return {int(x * sx), int(y * sy), int((x - 16) * sx), int((y - 16) * sy)};
}

// A tile whose letter has been taken is drawn dark.
bool tile_empty(const QB_CAPTURE &capture, int column, int row)
{
    TILE_POINTS points = tile_points(capture, column, row);
    int rgb[3];
    qb_capture_pixel(capture, points.corner_x, points.corner_y, rgb);
    return rgb[0] + rgb[1] + rgb[2] < 3 * 125;
}

// the score's digits, top right
QB_CAPTURE score_area(const QB_CAPTURE &capture)
{
    QB_CAPTURE area;
    int x0 = capture.width * 650 / 854, x1 = capture.width * 745 / 854;
    int y0 = capture.height * 25 / 480, y1 = capture.height * 55 / 480;
    area.width = x1 - x0;
    area.height = y1 - y0;
    for(int y = y0; y < y1; y++)
        for(int x = x0; x < x1; x++)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            area.rgb.insert(area.rgb.end(), {uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])});
        }
    return area;
}

void click_tile(QB_RUNNING_PROGRAM *run, int column, int row)
{
    TILE_POINTS points = tile_points(qb_capture_window(run->x, qb_e2e_window(run)), column, row);
    qb_xtest_click(run->x, qb_e2e_window(run), points.centre_x, points.centre_y, 1, 0);
}

// The character hops onto every tile but the centre, clicked one at a time, and
// each click waits until the tile's letter is taken; after every third tile a
// click on its own tile trades the word in, which shows in the score. The centre
// is home once a word is made: the last hop lands there and ends the game.
void clear_the_board(QB_RUNNING_PROGRAM *run)
{
    int taken = 0;
    for(int row = 0; row < 7; row++)
        for(int column = 0; column < 7; column++)
        {
            if(row == 3 && column == 3)
                continue;
            click_tile(run, column, row);
            ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
                return tile_empty(c, column, row);
            })) << "no hop onto " << column << ", " << row;
            if(++taken % 3 != 0)
                continue;
            QB_CAPTURE before = score_area(qb_capture_window(run->x, qb_e2e_window(run)));
            click_tile(run, column, row);
            ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
                return qb_capture_difference(score_area(c), before) > 0.01;
            })) << "the word ending on " << column << ", " << row << " was not taken";
        }
    click_tile(run, 3, 3);
}

} // namespace

TEST(PuzzleFlow, ABoardClearedFromTheMenusLeavesItsHighScoreInTheProfile)
{
    std::string tree = puzzle_tree();
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("Upload Scores=0\n"); // the done screen offers PLAY AGAIN and QUIT
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 3); // PUZZLE
    qb_e2e_choose_row(&run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_board_shown)) << qb_read_file(run.out);
    qb_pause_ms(1500); // the reach widens to the whole board
    clear_the_board(&run);
    if(HasFatalFailure())
        qb_keep_screenshot(run.x, qb_e2e_window(&run), "puzzle_not_done");
    ASSERT_FALSE(HasFatalFailure());

    // the tally, then the done screen: the game dimmed behind its menu
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_board_dimmed)) << "the game did not end";
    qb_pause_ms(1000);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "puzzle_done");
    qb_e2e_choose_row(&run, 2); // QUIT
    EXPECT_TRUE(qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, qb_e2e_logo_shown)) << "QUIT did not reach the title";
    qb_pause_ms(500);
    qb_e2e_close_through_exit_dialog(&run);

    std::string profile = qb_read_file(qb_e2e_profile_path());
    ASSERT_GE(profile.size(), QB_E2E_PROFILE_SIZE);
    uint32_t words = qb_e2e_get_u32(profile, 272);
    EXPECT_EQ(words, 16u) << "every three tiles made a word";
    ASSERT_EQ(profile.size(), QB_E2E_PROFILE_SIZE + 4 * size_t(words));
    const int puzzle = 1;
    size_t high_score = QB_E2E_HIGH_SCORES + 4 * size_t(words) + 9 * puzzle;
    int32_t score = int32_t(qb_e2e_get_u32(profile, high_score));
    EXPECT_GE(score, 16 * 150) << "each word is worth at least 150 points and no tile is left";
    EXPECT_EQ(qb_e2e_get_u32(profile, high_score + 4), 0u) << "unused tiles";
    EXPECT_EQ(profile[high_score + 8], 1) << "the high score waits for upload";
    size_t best_word = QB_E2E_BEST_WORDS + 4 * size_t(words) + 9 * puzzle;
    EXPECT_LT(qb_e2e_get_u32(profile, best_word), 26u * 26u * 26u) << "a word of the dictionary";
    EXPECT_EQ(profile[best_word + 8], 1) << "the best word waits for upload";
}
