// The tutorial and the achievements with the shipped content, in this process:
// the real game with a display and a fixed seed, played by keyboard events through
// the game's own event hook. A fresh profile's first casual game runs the basic and
// the casual tutorial to their end with real words; the saved profile then holds
// the two tutorials. A later casual game spells a twelve-letter word over the
// board, and the user data file written at shutdown keeps WORDSMITH.
#include "game/achievements.h"
#include "game/characters.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/scoring.h"
#include "game/session.h"
#include "game/tutorial.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/achievements.h"
#include "r7f/core.h"
#include "r7f/file.h"
#include "support/keyboard_game.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

uint32_t seed_proc(void *)
{
    return 4242;
}

using Tile = QbTile;

class Game : public QbKeyboardGame
{
public:
    using QbKeyboardGame::QbKeyboardGame;

    // Enter, n times: n texts of the tutorial passed
    void enter(int n)
    {
        for(int i = 0; i < n; i++)
            press(ALLEGRO_KEY_ENTER);
    }

    // the keyboard cursor onto a tile, then Enter; the character lands there
    void hop(Tile t)
    {
        for(int i = 0; i < 20 && (player().hover_column != t.column || player().hover_row != t.row); i++)
        {
            if(player().hover_column < 0)
                tick();
            else if(player().hover_column < t.column)
                press(ALLEGRO_KEY_RIGHT);
            else if(player().hover_column > t.column)
                press(ALLEGRO_KEY_LEFT);
            else if(player().hover_row < t.row)
                press(ALLEGRO_KEY_DOWN);
            else
                press(ALLEGRO_KEY_UP);
        }
        press(ALLEGRO_KEY_ENTER);
        for(int i = 0; i < 60 && player().motion != QB_PLAYER_MOTION_STAND; i++)
            tick();
        ASSERT_EQ(player().column, t.column);
        ASSERT_EQ(player().row, t.row);
    }

    // Enter on the own tile
    void exchange()
    {
        hop({player().column, player().row});
    }

    // three letter tiles a hop apart from the player's tile that spell a word
    bool find_word(std::vector<Tile> &path)
    {
        int range = instance->game.normal_move_range;
        Tile start = {player().column, player().row};
        auto near = [range](Tile a, Tile b) {
            return std::abs(a.column - b.column) < range && std::abs(a.row - b.row) < range &&
                   (a.column != b.column || a.row != b.row);
        };
        std::vector<Tile> tiles;
        for(int r = 0; r < QB_BOARD_ROWS; r++)
            for(int c = 0; c < QB_BOARD_COLUMNS; c++)
                if(letter({c, r}) >= 'A' && letter({c, r}) <= 'Z' && letter({c, r}) != 'Q' &&
                   (c != start.column || r != start.row))
                    tiles.push_back({c, r});
        for(Tile a : tiles)
            for(Tile b : tiles)
                for(Tile c : tiles)
                {
                    if(!near(start, a) || !near(a, b) || !near(b, c) || !near(a, c))
                        continue;
                    char word[4] = {letter(a), letter(b), letter(c), 0};
                    if(qb_word_in_dictionary(instance->dictionary, word) >= 0)
                    {
                        path = {a, b, c};
                        return true;
                    }
                }
        return false;
    }

    void make_a_word()
    {
        std::vector<Tile> path;
        ASSERT_TRUE(find_word(path));
        for(Tile t : path)
            hop(t);
        exchange();
    }
};

int free_level(const QB_LEVEL_LIST *list)
{
    for(int i = 0; i < list->count; i++)
        if(list->entries[i].story_index == QB_LEVEL_NO_STORY)
            return i;
    return 0;
}

std::string data_file(const char *name)
{
    return std::string(al_path_cstr(r7f_data_path, ALLEGRO_NATIVE_PATH_SEP)) + name;
}

// the profile's flags: the saved file's last four bytes, little-endian
uint32_t saved_profile_flags()
{
    std::string file = qb_read_file(data_file("profile.dat"));
    if(file.size() < 4)
        return 0xffffffffu;
    uint32_t flags = 0;
    for(int i = 0; i < 4; i++)
        flags |= static_cast<uint32_t>(static_cast<uint8_t>(file[file.size() - 4 + i])) << (8 * i);
    return flags;
}

// a twelve-letter dictionary word without Q (a Q tile stands for QU)
std::string twelve_letter_word(const QB_DICTIONARY *dictionary)
{
    for(int i = 0; i < dictionary->count; i++)
    {
        const char *word = dictionary->entry[i].word;
        if(strlen(word) == 12 && !strchr(word, 'Q'))
            return word;
    }
    return "";
}

} // namespace

TEST(TutorialPlay, AFreshProfileLearnsInItsFirstCasualGameAndAWordsmithIsKept)
{
    uint32_t rand_state = 0;
    QB_RANDOM_HOOK hook = {qb_seeded_rand::draw, qb_seeded_rand::seed, seed_proc, &rand_state};
    _qb_set_random_hook(&hook);
    QB_INSTANCE *instance = qb_create_instance();
    char name[] = "quorblex";
    char *argv[] = {name, nullptr};
    ASSERT_TRUE(qb_initialize(1, argv, instance)) << "the game did not start with the shipped content";
    Game game(instance);
    ASSERT_EQ(instance->profile->flags & 0x7fu, 0u) << "a fresh profile";
    instance->input_type = QB_INPUT_KEYBOARD;
    instance->game.players[0].character = qb_get_character_by_name("Quorblex Guy", instance);
    instance->game.mode = QB_MODE_CASUAL;
    instance->game.players[0].start_level = free_level(instance->level_list);
    ASSERT_TRUE(qb_game_initialize(instance, 0));
    for(int i = 0; i < 60 && instance->state == QB_STATE_GAME; i++)
        game.tick();
    ASSERT_EQ(instance->state, QB_STATE_GAME_TUTORIAL);
    ASSERT_EQ(instance->tutorial_step, 0);

    // the basics: four texts, a hop onto a letter, five texts
    game.tick(30);
    game.enter(4);
    ASSERT_EQ(instance->tutorial_step, 4);
    game.hop({3, 2});
    ASSERT_EQ(instance->tutorial_step, 5);
    game.enter(5);
    ASSERT_EQ(instance->tutorial_step, 10);
    // back onto the empty centre, which gives the letter back, then a word
    game.hop({3, 3});
    ASSERT_EQ(game.player().word_length, 0);
    game.make_a_word();
    ASSERT_EQ(instance->tutorial_step, 13);
    game.enter(1);

    // casual mode: four texts, a word, three texts, and off the board
    ASSERT_EQ(instance->tutorial_step, 14);
    game.enter(4);
    ASSERT_EQ(instance->tutorial_step, 18);
    game.make_a_word();
    ASSERT_EQ(instance->tutorial_step, 19);
    game.enter(3);
    for(int i = 0; i < 120 && instance->state == QB_STATE_GAME_TUTORIAL; i++)
        game.tick();
    ASSERT_EQ(instance->state, QB_STATE_GAME);
    EXPECT_TRUE(r7f_achievement_gotten(instance->achievements, QB_ACHIEVEMENT_GOOD_PUPIL));
    qb_game_exit(instance);
    EXPECT_EQ(saved_profile_flags(), 0x05u);

    // a later casual game runs no tutorial; twelve letters laid along a path of
    // neighbouring tiles from the centre, taken hop by hop and exchanged
    std::string word = twelve_letter_word(instance->dictionary);
    ASSERT_EQ(word.size(), 12u);
    ASSERT_TRUE(qb_game_initialize(instance, 0));
    game.tick(60);
    ASSERT_EQ(instance->state, QB_STATE_GAME);
    const Tile path[12] = {{3, 2}, {4, 2}, {4, 3}, {4, 4}, {3, 4}, {2, 4},
                           {2, 3}, {2, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    for(int i = 0; i < 12; i++)
        instance->game.tiles[path[i].row * QB_BOARD_COLUMNS + path[i].column].letter = word[i];
    for(Tile t : path)
        game.hop(t);
    EXPECT_STREQ(game.player().word, word.c_str());
    game.exchange();
    EXPECT_EQ(game.player().valid_words, 1);
    EXPECT_TRUE(r7f_achievement_gotten(instance->achievements, QB_ACHIEVEMENT_WORDSMITH));
    qb_game_exit(instance);

    std::string user_data_path = data_file("user_data.ini");
    qb_exit(instance);
    r7f_finish();
    qb_destroy_instance(instance);
    _qb_set_random_hook(nullptr);
    std::string user_data = qb_read_file(user_data_path);
    EXPECT_NE(user_data.find("[Achievements]"), std::string::npos) << user_data;
    EXPECT_NE(user_data.find("entry_15_step=1"), std::string::npos) << user_data;
    EXPECT_NE(user_data.find("entry_4_step=1"), std::string::npos) << user_data;
    EXPECT_NE(user_data.find("entry_10_step=0"), std::string::npos) << user_data;
}
