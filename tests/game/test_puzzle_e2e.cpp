// A puzzle game as a player plays it: the real program under Xvfb, started from
// the title and played to its end with real X key events. In a data tree whose
// dictionary holds every three-tile word, mouse clicks clear the board three
// tiles a word and hop home; the done screen follows, QUIT returns to the title,
// and once the program has ended profile.dat holds the game's high score and best
// word, both waiting for upload.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

namespace
{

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
            ASSERT_TRUE(qb_e2e_hop_onto(run, column, row)) << "no hop onto " << column << ", " << row;
            if(++taken % 3 != 0)
                continue;
            ASSERT_TRUE(qb_e2e_trade_word(run, column, row))
                << "the word ending on " << column << ", " << row << " was not taken";
        }
    qb_e2e_click_tile(run, 3, 3);
}

} // namespace

TEST(PuzzleFlow, ABoardClearedFromTheMenusLeavesItsHighScoreInTheProfile)
{
    std::string tree = qb_e2e_word_tree("puzzle_data", qb_e2e_every_three_tile_word());
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("Upload Scores=0\n"); // the done screen offers PLAY AGAIN and QUIT
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 3); // PUZZLE
    qb_e2e_choose_row(&run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_await(&run, "the puzzle board", 30.0, qb_e2e_board_shown)) << qb_read_file(run.out);
    // the reach widens to the whole board: the far corner is drawn within reach
    ASSERT_TRUE(qb_e2e_await(&run, "the whole board within reach", 10.0,
                             [](const QB_CAPTURE &c) { return qb_e2e_tile_reachable(c, 0, 0); }));
    clear_the_board(&run);
    if(HasFatalFailure())
        qb_keep_screenshot(run.x, qb_e2e_window(&run), "puzzle_not_done");
    ASSERT_FALSE(HasFatalFailure());

    // the tally, then the done screen: the game dimmed behind its menu
    ASSERT_TRUE(qb_e2e_await(&run, "the done screen over the dimmed game", 30.0, [](const QB_CAPTURE &c) {
        return qb_e2e_board_dimmed(c) && qb_e2e_menu_shown(c);
    }));
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "puzzle_done");
    qb_e2e_choose_row(&run, 2); // QUIT
    EXPECT_TRUE(qb_e2e_await(&run, "the title after QUIT", 20.0, qb_e2e_logo_shown));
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
