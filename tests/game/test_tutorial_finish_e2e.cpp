// The whole first casual game of a new player: the real program under Xvfb with
// real X key and mouse events, on a home whose first-run setup is done and whose
// profile has seen no tutorial. CASUAL from the menus runs the basic tutorial and
// then the casual one: Return passes each text, mouse clicks hop and trade words
// where a step waits for them (in a data tree whose dictionary holds every
// three-tile word), and after the last text the character flies off and the game
// starts over for real. Once the program has ended, profile.dat has the basic and
// the casual tutorials seen and nothing else.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

namespace
{

QB_E2E_TEXT_BOX current_text(QB_RUNNING_PROGRAM *run)
{
    return qb_e2e_read_text_box(qb_capture_window(run->x, qb_e2e_window(run)));
}

// Return on a text: the next text replaces it.
void next_text(QB_RUNNING_PROGRAM *run, const char *shown)
{
    QB_E2E_TEXT_BOX before = current_text(run);
    ASSERT_GE(before.top, 0) << "no text box for " << shown;
    qb_xtest_key(run->x, XK_Return);
    ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        QB_E2E_TEXT_BOX box = qb_e2e_read_text_box(c);
        return box.top >= 0 && qb_e2e_other_text(box, before);
    })) << "Return did not pass " << shown;
}

// Return on the last text before a step the player plays: the box goes.
void last_text(QB_RUNNING_PROGRAM *run, const char *shown)
{
    ASSERT_TRUE(qb_e2e_text_box_shown(qb_capture_window(run->x, qb_e2e_window(run)))) << "no text box for " << shown;
    qb_xtest_key(run->x, XK_Return);
    ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [](const QB_CAPTURE &c) { return !qb_e2e_text_box_shown(c); }))
        << "Return did not pass " << shown;
}

// A click on a tile whose hop ends the step the player plays: a text follows.
void hop_to_a_text(QB_RUNNING_PROGRAM *run, int column, int row, const char *what)
{
    qb_e2e_click_tile(run, column, row);
    ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, qb_e2e_text_box_shown)) << what;
}

// Hops in a line, then a click on the last tile trades the word in: with the
// letters already taken, three of them make a word, and the next text follows.
void make_a_word(QB_RUNNING_PROGRAM *run, int column, int row, int step_x, int step_y, int hops, const char *what)
{
    for(int i = 0; i < hops; i++)
    {
        column += step_x;
        row += step_y;
        ASSERT_TRUE(qb_e2e_hop_onto(run, column, row)) << "no hop onto " << column << ", " << row;
    }
    hop_to_a_text(run, column, row, what);
}

void keep(QB_RUNNING_PROGRAM *run, const char *name)
{
    qb_keep_screenshot(run->x, qb_e2e_window(run), name);
}

// Steps 0 to 13: four texts, a hop, five texts, a word, the closing text.
void basic_tutorial(QB_RUNNING_PROGRAM *run)
{
    ASSERT_TRUE(qb_e2e_wait_for(run, 60.0 * QB_E2E_SLOW, qb_e2e_text_box_shown)) << qb_read_file(run->out);
    keep(run, "tutorial_basic_welcome");
    for(const char *text : {"the welcome", "the basics", "the highlighted spaces"})
        ASSERT_NO_FATAL_FAILURE(next_text(run, text));
    ASSERT_NO_FATAL_FAILURE(last_text(run, "the invitation to move"));

    // the character stands on the centre; one hop up takes a first letter
    ASSERT_NO_FATAL_FAILURE(hop_to_a_text(run, 3, 2, "taking a letter brought no text"));
    for(const char *text : {"taking letters", "the word above", "valid words", "invalid words"})
        ASSERT_NO_FATAL_FAILURE(next_text(run, text));
    ASSERT_NO_FATAL_FAILURE(last_text(run, "the invitation to make a word"));

    ASSERT_NO_FATAL_FAILURE(make_a_word(run, 3, 2, 0, -1, 2, "the first word brought no text"));
    keep(run, "tutorial_basic_done");
}

// Steps 14 to 23: four texts, a word, three texts, then the character flies off.
// The last word's tile is empty while the character stands on it, as the last text
// shows.
void casual_tutorial(QB_RUNNING_PROGRAM *run)
{
    ASSERT_NO_FATAL_FAILURE(next_text(run, "the end of the basics"));
    keep(run, "tutorial_casual_start");
    for(const char *text : {"the casual mode", "just you and the board", "the meter"})
        ASSERT_NO_FATAL_FAILURE(next_text(run, text));
    ASSERT_NO_FATAL_FAILURE(last_text(run, "the invitation to make a word"));

    ASSERT_NO_FATAL_FAILURE(make_a_word(run, 3, 0, 1, 0, 3, "the casual word brought no text"));
    for(const char *text : {"invalid words", "the high score"})
        ASSERT_NO_FATAL_FAILURE(next_text(run, text));
    keep(run, "tutorial_casual_last_text");
    // the character's happy jump after the word passes over the tile's corners
    ASSERT_TRUE(qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [](const QB_CAPTURE &c) {
        return qb_e2e_text_box_shown(c) && qb_e2e_tile_empty(c, 6, 0);
    })) << "the last word's tile is not empty";
    ASSERT_NO_FATAL_FAILURE(last_text(run, "have fun"));
}

// The last word's tile holds a letter again: it is as bright as the other tiles of its
// row, all out of the reach of a character that drops in at the centre. An emptied
// tile is drawn at 40 % of the level's tint and one out of reach at 60 %, so this holds
// on any level, where a margin over the emptied tile's brightness, read at another
// moment, was a close call on a level with a dark tint.
bool tile_as_bright_as_its_row(const QB_CAPTURE &c, int column)
{
    int brightness = qb_e2e_tile_brightness(c, column, 0), dimmest = 255;
    for(int other = 0; other < 7; other++)
        if(other != column)
            dimmest = std::min(dimmest, qb_e2e_tile_brightness(c, other, 0));
    return brightness * 100 >= dimmest * 90;
}

} // namespace

TEST(TutorialFinish, CasualFromTheMenusRunsTheBasicAndCasualTutorialsToTheirEnd)
{
    std::string tree = qb_e2e_word_tree("tutorial_data", qb_e2e_every_three_tile_word());
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home("", 0); // no tutorial seen yet
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 2); // CASUAL
    qb_e2e_choose_row(&run, 2);     // START GAME
    basic_tutorial(&run);
    if(!HasFatalFailure())
        casual_tutorial(&run);
    if(HasFatalFailure())
        qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_not_finished");
    ASSERT_FALSE(HasFatalFailure());

    // The character flies off from the tile of the last word, which was empty while
    // it stood there; the game starts over with a new board, the character drops in
    // again and the game plays without a text. On the new board that tile holds a
    // letter, drawn brighter than the empty tile even when out of the character's
    // reach. (How long the old board stays is the machine's business: a loaded one
    // may draw no frame of it before the new board comes.)
    ASSERT_TRUE(qb_e2e_await(&run, "the game to start over with a letter on the last word's tile", 30.0,
                             [](const QB_CAPTURE &c) {
                                 return qb_e2e_board_shown(c) && tile_as_bright_as_its_row(c, 6);
                             }));
    // no text comes back while the new game is played for a while (the drop-in, then
    // three seconds of an idle machine)
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(3.0));
    while(std::chrono::steady_clock::now() < until)
        ASSERT_FALSE(qb_e2e_text_box_shown(qb_capture_window(run.x, qb_e2e_window(&run))))
            << "a tutorial text came back in the game played for real";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "tutorial_finished_game");

    // Escape now opens the pause menu (not the question whether to skip the
    // tutorial); its QUIT goes to the title
    ASSERT_NO_FATAL_FAILURE(qb_e2e_pause_and_quit(&run));
    qb_e2e_close_through_exit_dialog(&run);

    std::string profile = qb_read_file(qb_e2e_profile_path());
    uint32_t words = qb_e2e_get_u32(profile, 272);
    EXPECT_EQ(words, 2u) << "a word in each tutorial";
    ASSERT_EQ(profile.size(), QB_E2E_PROFILE_SIZE + 4 * size_t(words));
    EXPECT_EQ(qb_e2e_profile_flags(profile), 0x05u) << "the basic and casual tutorials seen, tutorials still on";
}
