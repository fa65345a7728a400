// A puzzle game as a player plays it: the real program under Xvfb, started from
// the title and played to its end with real X key events. In a data tree whose
// dictionary holds every three-tile word, the character clears the board three
// tiles a word and hops home; the done screen follows, QUIT returns to the title,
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

void keys(QB_RUNNING_PROGRAM *run, KeySym sym, int n)
{
    for(int i = 0; i < n; i++)
        qb_xtest_key(run->x, sym);
}

// From the centre the cursor goes to the top left tile, then row by row in a
// snake over every tile but the centre; Return hops onto each, and after every
// third tile Return again trades the word in. The centre is home once a word is
// made: the last hop lands there and ends the game.
void clear_the_board(QB_RUNNING_PROGRAM *run)
{
    keys(run, XK_Up, 3);
    keys(run, XK_Left, 3);
    int taken = 0;
    for(int row = 0; row < 7; row++)
    {
        bool forward = row % 2 == 0;
        for(int step = 0; step < 7; step++)
        {
            if(step > 0)
                qb_xtest_key(run->x, forward ? XK_Right : XK_Left);
            else if(row > 0)
                qb_xtest_key(run->x, XK_Down);
            int column = forward ? step : 6 - step;
            if(row == 3 && column == 3)
                continue;
            qb_xtest_key(run->x, XK_Return);
            if(++taken % 3 == 0)
            {
                qb_pause_ms(400);
                qb_xtest_key(run->x, XK_Return);
            }
        }
        qb_pause_ms(int(500 * QB_E2E_SLOW)); // let the hops catch up with the keys
    }
    keys(run, XK_Up, 3);
    keys(run, XK_Left, 3);
    qb_xtest_key(run->x, XK_Return);
}

} // namespace

TEST(PuzzleFlow, ABoardClearedFromTheMenusLeavesItsHighScoreInTheProfile)
{
    std::string tree = puzzle_tree();
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("Upload Scores=0\n"); // the done screen offers PLAY AGAIN and QUIT
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 3); // PUZZLE
    qb_e2e_choose_row(&run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_board_shown)) << qb_read_file(run.out);
    qb_pause_ms(1500); // the reach widens to the whole board
    clear_the_board(&run);

    // the tally, then the done screen: the game dimmed behind its menu
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0 * QB_E2E_SLOW, qb_e2e_board_dimmed)) << "the game did not end";
    qb_pause_ms(1000);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "puzzle_done");
    qb_e2e_choose_row(&run, 2); // QUIT
    EXPECT_TRUE(qb_e2e_wait_for(&run, 20.0 * QB_E2E_SLOW, qb_e2e_logo_shown)) << "QUIT did not reach the title";
    qb_pause_ms(500);
    qb_e2e_close_through_exit_dialog(&run);
    qb_e2e_finish(&run);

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
