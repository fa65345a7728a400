// A twelve-letter word in a casual game as a player makes it: the real program
// under Xvfb, CASUAL from the menus with the tutorials off, twelve hops by mouse
// clicks and a click that trades the word in. Once the program has ended,
// user_data.ini's achievement section has WORDSMITH earned.
//
// The game deals its board from a generator seeded with the clock's second when
// the game starts, the letters drawn tile by tile, row by row. The data tree's
// dictionary holds, for every second of the next quarter hour, the word that a
// fixed walk of twelve tiles spells on the board dealt from that second: whenever
// the game starts, the walk spells a word of the dictionary.
#include "game/achievements.h"
#include "game/board.h"
#include "game/instance.h"
#include "r7f/rng.h"
#include "support/play_e2e.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct TILE
{
    int column, row;
};

// From the centre, where the character lands, one tile at a time: along row 2 to
// the left edge, along row 1 to the right edge, then up.
const TILE walk[12] = {{3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {1, 1},
                       {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {6, 0}};

constexpr int SECONDS_AHEAD = 15 * 60;

// The word the walk spells on the board dealt from the seed.
std::string walked_word(QB_INSTANCE *instance, uint32_t seed)
{
    r7f_srand(&instance->game.rng_state, seed);
    char board[QB_BOARD_ROWS][QB_BOARD_COLUMNS];
    for(int row = 0; row < QB_BOARD_ROWS; row++)
        for(int column = 0; column < QB_BOARD_COLUMNS; column++)
            board[row][column] = qb_board_generate_letter(false, instance);
    std::string word;
    for(const TILE &tile : walk)
        word += qb_e2e_tile_letters(board[tile.row][tile.column]);
    return word;
}

std::vector<std::string> walked_words_from_now()
{
    QB_INSTANCE *instance = qb_create_instance();
    std::vector<std::string> words;
    if(!instance)
        return words;
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for(uint32_t seed = now - 5; seed < now + SECONDS_AHEAD; seed++)
        words.push_back(walked_word(instance, seed));
    qb_destroy_instance(instance);
    return words;
}

// key = value lines of one section of an ini file
std::map<std::string, std::string> ini_section(const std::string &text, const std::string &name)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    bool inside = false;
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t\r"));
        s.erase(s.find_last_not_of(" \t\r") + 1);
        return s;
    };
    while(std::getline(lines, line))
    {
        line = trim(line);
        if(!line.empty() && line[0] == '[')
            inside = line == "[" + name + "]";
        else if(inside && line.find('=') != std::string::npos)
            values[trim(line.substr(0, line.find('=')))] = trim(line.substr(line.find('=') + 1));
    }
    return values;
}

// the key of an achievement's value in its section: "step" or "store_step"
std::string entry_key(int achievement, const char *value)
{
    return "entry_" + std::to_string(achievement) + "_" + value;
}

} // namespace

TEST(AchievementsFlow, ATwelveLetterWordInACasualGameEarnsWordsmith)
{
    std::vector<std::string> words = walked_words_from_now();
    ASSERT_EQ(words.size(), size_t(SECONDS_AHEAD + 5));
    std::string tree = qb_e2e_word_tree("wordsmith_data", words);
    ASSERT_FALSE(tree.empty());
    qb_e2e_prepare_home();
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << qb_read_file(run.out);

    qb_e2e_open_game_type(&run, 2); // CASUAL
    qb_e2e_choose_row(&run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_await(&run, "the casual board", 30.0, qb_e2e_board_shown)) << qb_read_file(run.out);
    // the character lands and its reach widens over the first tile of the walk
    ASSERT_TRUE(qb_e2e_await(&run, "the walk's first tile within reach", 10.0,
                             [](const QB_CAPTURE &c) { return qb_e2e_tile_reachable(c, walk[0].column, walk[0].row); }));
    for(const TILE &tile : walk)
        ASSERT_TRUE(qb_e2e_hop_onto(&run, tile.column, tile.row)) << "no hop onto " << tile.column << ", " << tile.row;
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "wordsmith_walked");
    EXPECT_TRUE(qb_e2e_trade_word(&run, 6, 0)) << "the twelve letters were not taken as a word";
    qb_keep_screenshot(run.x, qb_e2e_window(&run), "wordsmith_traded");

    // Escape opens the pause menu, whose QUIT goes to the title
    ASSERT_NO_FATAL_FAILURE(qb_e2e_pause_and_quit(&run));
    qb_e2e_close_through_exit_dialog(&run);

    // the one word of the game's history: one the walk spells, in the dictionary's order
    std::string profile = qb_read_file(qb_e2e_profile_path());
    ASSERT_EQ(qb_e2e_get_u32(profile, 272), 1u) << "one word made";
    std::vector<std::string> dictionary = qb_e2e_dictionary_order(words);
    uint32_t made = qb_e2e_get_u32(profile, 276);
    ASSERT_LT(made, dictionary.size());
    EXPECT_GE(dictionary[made].size(), 12u) << dictionary[made];

    std::map<std::string, std::string> earned =
        ini_section(qb_read_file(qb_e2e_data_home() + "/user_data.ini"), QB_ACHIEVEMENTS_SECTION);
    EXPECT_EQ(earned[entry_key(QB_ACHIEVEMENT_WORDSMITH, "step")], "1");
    EXPECT_EQ(earned[entry_key(QB_ACHIEVEMENT_WORDSMITH, "store_step")], "1") << "earned and waiting to be stored";
    EXPECT_EQ(earned[entry_key(QB_ACHIEVEMENT_SUPERCALIFRAGILISTIC, "step")], "0") << "twenty letters are not reached";
    EXPECT_NE(qb_read_file(run.out).find("Achievement earned: Wordsmith"), std::string::npos);
}
