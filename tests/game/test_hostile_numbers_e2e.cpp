// Levels and cut-scene scripts with absurd numbers, played by the real program
// under Xvfb with real X key events, in a copy of the data tree whose main story is
// made of such levels. A level with numbers no level could mean (a NaN hop cost, a
// move range of -2147483648, NaN or huge shape sizes) is refused at start-up with a
// line naming its file; one whose numbers only lie far outside their range (move
// range, hazard delay and chances at the ends of int32 and beyond, a hop cost of
// 1e14, a tint of 1e30) plays with them clamped: after an intro of absurd numbers
// the character hops where the arrow keys and Return send it, life runs out, the
// game ends, and the program ends with status 0 when closed. So does a story whose
// hop cost is too small to ever count, with hazards coming on every tick.
#include "support/play_e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const char *const shape_sections = "[shape 0]\nx = 0\ny = 40\nw = 64\nh = 400\n\n"
                                   "[shape 1]\nx = 64\ny = 20\nw = 96\nh = 440\n\n";

// A level of the main story beside the shipped ones, using Dawn's pictures.
std::string story_level(const std::string &name, int slot, const std::string &level_data,
                        const std::string &story_data, const std::string &shapes)
{
    return "[Level Data]\nname = " + name + "\nbg = dawn/bg.ini\nbitmap = dawn/shapes.png\n" + level_data + "\n" +
           shapes + "[Story Data]\nindex = 0\nslot = " + std::to_string(slot) + "\nname = Absurd Story\n" + story_data;
}

// Hop cost, move range, hazard delay and chances far outside their range, but numbers.
std::string playable_level()
{
    return story_level("Absurd", 0, "shapes = 2\ncolor_r = 1e30\ncolor_g = -2147483648\ncolor_b = 0.5\n",
                       "base_range = 2147483647\nlife_decrease = 99999999999999\nhazard_delay = 99999999999999\n"
                       "laser_chances = 99999999999999\nbomb_chances = -2147483648\nspike_chances = 2147483647\n"
                       "powerup_health = -2147483648\npowerup_guru = 99999999999999\npowerup_sneaker = 0\n"
                       "intro_fn = data/scripts/story_main/absurd.script\n",
                       shape_sections);
}

// A hop cost too small to ever add up to the meter, and hazards without a pause.
std::string flooded_level()
{
    return story_level("Flood", 0, "shapes = 2\n",
                       "base_range = 99999999999999\nlife_decrease = 1e-30\nhazard_delay = -2147483648\n"
                       "laser_chances = 2147483647\nbomb_chances = 99999999999999\nspike_chances = -2147483648\n"
                       "intro_fn = data/scripts/story_main/absurd.script\n",
                       shape_sections);
}

// Numbers no level could mean: a NaN hop cost and NaN or huge shape sizes.
std::string refused_level()
{
    return story_level("Broken", 1, "shapes = 2\nzoom = nan\n",
                       "base_range = -2147483648\nlife_decrease = nan\nhazard_delay = 99999999999999\n",
                       "[shape 0]\nx = 0\ny = 40\nw = nan\nh = 400\n\n[shape 1]\nx = 64\ny = 20\nw = 1e30\nh = 1e30\n\n");
}

// An intro whose ticks, positions, sizes and picture numbers are absurd; its
// running tick goes far past the last tick and comes back, and it ends at tick 90.
std::string absurd_script()
{
    return "[scene 0]\nbitmap 0 = pictures/guy.ini\n\n"
           "[event 0]\ntick = nan\ntype = 8\nscene = 0\n\n"
           "[event 1]\ntick = 1e30\ntype = 1\nname = far\nbitmap = 999999999\nx = 1e30\ny = nan\nz = 1e30\n"
           "s = 1e30\nca = inf\n\n"
           "[event 2]\ntick = 0\ntype = 1\nname = guy\nbitmap = 0\nx = 300\ny = 200\ns = nan\netick = 2147483647\n\n"
           "[event 3]\ntick = 0\ntype = 3\nname = guy\ntarget_tick = 99999999999999\nx = 1e30\njump = nan\n"
           "gravity = 1e30\n\n"
           "[event 4]\ntick = 0\ntype = 5\nentity = 999999999\ntarget_tick = -2147483648\ncr = 1e30\nca = nan\n\n"
           "[event 5]\ntick = 99999999999999\ntype = 4\ntarget_tick = 60\nx = 1e30\n\n"
           "[event 6]\ntick = -2147483648\ntype = 18\nname = guy\nbitmap = -999999999\n\n"
           "[event 7]\ntick = 89\ntype = 255\n";
}

// The main story in a linked data tree: the levels given in place of the shipped
// ones, and the intro beside the shipped scripts (its pictures are theirs).
std::string absurd_tree(const std::string &name, const std::vector<std::string> &levels)
{
    std::string tree = qb_linked_data_tree(name);
    if(tree.empty())
        return tree;
    std::string story = tree + "/data/levels/story_main/";
    if(system(("rm -f '" + story + "'*.ini").c_str()) != 0)
        return "";
    for(size_t i = 0; i < levels.size(); i++)
        qb_write_file(story + "absurd_" + std::to_string(i) + ".ini", levels[i]);
    qb_write_file(tree + "/data/scripts/story_main/absurd.script", absurd_script());
    return tree;
}

// Starts the main story from the title on a fresh profile; its intro leads to the
// board, which is kept as a screenshot.
QB_CAPTURE start_story(QB_RUNNING_PROGRAM *run, const char *screenshot)
{
    qb_e2e_open_game_type(run, 1); // the main story
    qb_e2e_choose_row(run, 1);     // PLAY: a fresh profile starts the story with its intro
    if(!qb_e2e_wait_for(run, 40.0 * QB_E2E_SLOW, qb_e2e_board_shown))
        return QB_CAPTURE{};
    return qb_keep_screenshot(run->x, qb_e2e_window(run), screenshot);
}

// the board between the life meter and the word list
QB_CAPTURE board_area(const QB_CAPTURE &capture)
{
    return qb_e2e_capture_area(capture, 179, 72, 515, 408);
}

// Once the tile right of the character is in its reach (lit), sends the hover there
// and selects it until the tile has given its letter (dark); false when the tile
// never comes in reach or no hop happens within the limit.
bool hop_right(QB_RUNNING_PROGRAM *run, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    if(!qb_e2e_wait_for(run, seconds, [](const QB_CAPTURE &c) { return !qb_e2e_tile_empty(c, 4, 3); }))
        return false;
    while(std::chrono::steady_clock::now() < until)
    {
        qb_xtest_key(run->x, XK_Right);
        qb_xtest_key(run->x, XK_Return);
        if(qb_e2e_wait_for(run, 1.0, [](const QB_CAPTURE &c) { return qb_e2e_tile_empty(c, 4, 3); }))
            return true;
    }
    return false;
}

// Hops left and right until the game is over: the lost game stands dimmed behind
// its menu, at well under the brightness of the game in play. Keys go only to a
// game still in play, so none of them chooses a row of that menu.
bool play_until_lost(QB_RUNNING_PROGRAM *run, double playing_brightness, double seconds)
{
    auto lost = [&](const QB_CAPTURE &c) {
        return !qb_e2e_black(c) && !qb_e2e_logo_shown(c) && qb_e2e_brightness(c) < 0.75 * playing_brightness;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for(int i = 0; std::chrono::steady_clock::now() < until; i++)
    {
        if(lost(qb_capture_window(run->x, qb_e2e_window(run))))
            return true;
        qb_xtest_key(run->x, i % 2 ? XK_Right : XK_Left);
        qb_xtest_key(run->x, XK_Return);
        if(qb_e2e_wait_for(run, 3.0 * QB_E2E_SLOW, lost))
            return true;
    }
    return false;
}

} // namespace

TEST(HostileNumbers, AbsurdStoryLevelsAreRefusedOrPlayWithTheirNumbersClamped)
{
    std::string tree = absurd_tree("hostile_numbers", {playable_level(), refused_level()});
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);
    // one line names the refused file and the value
    std::string printed = qb_read_file(run.out);
    const std::string refused = "/data/levels/story_main/absurd_1.ini: [Story Data] life_decrease = nan\n";
    size_t at = printed.find(refused);
    ASSERT_NE(at, std::string::npos) << "no line refuses the level with a NaN hop cost:\n" << printed;
    size_t start = printed.rfind('\n', at) == std::string::npos ? 0 : printed.rfind('\n', at) + 1;
    EXPECT_EQ(printed.compare(start, 27, "Refused damaged level file "), 0) << printed;

    QB_CAPTURE before = start_story(&run, "hostile_numbers_board");
    ASSERT_FALSE(before.rgb.empty()) << "the intro did not lead to the board\n" << qb_read_file(run.out);
    ASSERT_TRUE(hop_right(&run, 20.0 * QB_E2E_SLOW)) << "the character did not hop";
    QB_CAPTURE hopped = qb_keep_screenshot(run.x, qb_e2e_window(&run), "hostile_numbers_hopped");
    EXPECT_GT(qb_capture_difference(board_area(hopped), board_area(before)), 0.01);

    bool lost = play_until_lost(&run, qb_e2e_brightness(before), 60.0 * QB_E2E_SLOW);
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "hostile_numbers_lost");
    ASSERT_TRUE(lost) << "life did not run out";
    qb_e2e_close_through_exit_dialog(&run, nullptr);
}

// A hop cost of 1e-30 once froze the first frame of the game (the moves-left hint
// counted hops for ever): the board showed nothing of the game, no key moved the
// character, and a close was never answered.
TEST(HostileNumbers, ATinyHopCostAndHazardsWithoutPausePlayAndClose)
{
    std::string tree = absurd_tree("hostile_flood", {flooded_level()});
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    QB_CAPTURE before = start_story(&run, "hostile_flood_board");
    ASSERT_FALSE(before.rgb.empty()) << "the intro did not lead to the board\n" << qb_read_file(run.out);
    ASSERT_TRUE(hop_right(&run, 20.0 * QB_E2E_SLOW)) << "the character did not hop";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "hostile_flood_hopped");
    qb_e2e_close_through_exit_dialog(&run, nullptr);
}
