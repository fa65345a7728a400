// The real game with the shipped content, in this process: a casual game with a
// fixed seed played by keyboard events through the game's own event hook (hops,
// a word exchanged, the score, the refill and the profile's history), a screenshot
// with the game's screenshot key checked for the board's tile colours, a puzzle
// game ended on the home tile and a guru game that runs out of life; a Qu tile on the
// board and in the magnifier, and the puzzle tally, kept as screenshots
// (build/artifacts/qu_tile.png, qu_magnifier.png, puzzle_tally.png).
#include "game/characters.h"
#include "game/instance.h"
#include "game/level_list.h"
#include "game/menu.h"
#include "game/preferences.h"
#include "game/random.h"
#include "game/random_internal.h"
#include "game/scoring.h"
#include "game/screen.h"
#include "game/session.h"
#include "modules/dictionary.h"
#include "modules/profile.h"
#include "r7f/core.h"
#include "r7f/view.h"
#include "support/keyboard_game.h"
#include "support/test_env.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

namespace
{

uint32_t seed_proc(void *)
{
    return 12345;
}

using Tile = QbTile;

class Play : public QbKeyboardGame
{
public:
    using QbKeyboardGame::QbKeyboardGame;

    /* moves the keyboard cursor onto a tile and selects it */
    void select(Tile t)
    {
        while(player().hover_column != t.column || player().hover_row != t.row)
        {
            int before = player().hover_column * 10 + player().hover_row;
            if(player().hover_column < t.column)
                press(ALLEGRO_KEY_RIGHT);
            else if(player().hover_column > t.column)
                press(ALLEGRO_KEY_LEFT);
            else if(player().hover_row < t.row)
                press(ALLEGRO_KEY_DOWN);
            else
                press(ALLEGRO_KEY_UP);
            ASSERT_NE(before, player().hover_column * 10 + player().hover_row) << "the cursor did not move";
        }
        press(ALLEGRO_KEY_ENTER);
    }

    /* hops onto a tile and waits for the landing */
    void hop(Tile t)
    {
        select(t);
        for(int i = 0; i < 60 && player().motion != QB_PLAYER_MOTION_STAND; i++)
            tick();
        ASSERT_EQ(player().column, t.column);
        ASSERT_EQ(player().row, t.row);
        ASSERT_EQ(player().motion, QB_PLAYER_MOTION_STAND);
    }

    std::string letters(Tile t)
    {
        char c = letter(t);
        return c == 'Q' ? "QU" : std::string(1, c);
    }

    /* three tiles a hop apart from the centre that spell a dictionary word */
    bool find_word(std::vector<Tile> &path, int *index)
    {
        int range = instance->game.normal_move_range;
        auto near = [range](Tile a, Tile b) {
            return std::abs(a.column - b.column) < range && std::abs(a.row - b.row) < range &&
                   (a.column != b.column || a.row != b.row);
        };
        Tile centre = {3, 3};
        std::vector<Tile> tiles;
        for(int r = 0; r < QB_BOARD_ROWS; r++)
            for(int c = 0; c < QB_BOARD_COLUMNS; c++)
                if((c != 3 || r != 3) && letter({c, r}) >= 'A' && letter({c, r}) <= 'Z')
                    tiles.push_back({c, r});
        for(Tile a : tiles)
            for(Tile b : tiles)
                for(Tile c : tiles)
                {
                    if(!near(centre, a) || !near(a, b) || !near(b, c) || !near(a, c))
                        continue;
                    std::string word = letters(a) + letters(b) + letters(c);
                    int found = qb_word_in_dictionary(instance->dictionary, word.c_str());
                    if(found >= 0)
                    {
                        path = {a, b, c};
                        *index = found;
                        return true;
                    }
                }
        return false;
    }
};

int free_level(const QB_LEVEL_LIST *list)
{
    for(int i = 0; i < list->count; i++)
        if(list->entries[i].story_index == QB_LEVEL_NO_STORY)
            return i;
    return 0;
}

std::vector<std::string> screenshots()
{
    std::vector<std::string> names;
    DIR *dir = opendir(".");
    if(!dir)
        return names;
    while(dirent *entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if(name.rfind("screenshot_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".png")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

/* The frame the game's screenshot key saves, kept as build/artifacts/<name>.png and
   loaded; the saved file beside the data directory is removed again. */
ALLEGRO_BITMAP *keep_screenshot(Play &play, const std::string &name)
{
    for(const std::string &old : screenshots())
        remove(old.c_str());
    play.key(ALLEGRO_KEY_BACKQUOTE, true);
    r7f_render(false);
    play.tick();
    play.key(ALLEGRO_KEY_BACKQUOTE, false);
    std::vector<std::string> shots = screenshots();
    if(shots.size() != 1)
        return nullptr;
    std::string artifacts = qb_build_dir() + "/artifacts";
    mkdir(artifacts.c_str(), 0755);
    qb_write_file(artifacts + "/" + name + ".png", qb_read_file(shots[0]));
    ALLEGRO_BITMAP *shot = al_load_bitmap(shots[0].c_str());
    remove(shots[0].c_str());
    return shot;
}

/* The game screen drawn into the back buffer as it stands, kept as
   build/artifacts/<name>.png and loaded back. */
ALLEGRO_BITMAP *render_and_keep(QB_INSTANCE *instance, const std::string &name)
{
    al_set_target_backbuffer(r7f_display);
    r7f_select_view(r7f_default_view);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    qb_game_render(instance);
    al_hold_bitmap_drawing(false);
    std::string artifacts = qb_build_dir() + "/artifacts";
    mkdir(artifacts.c_str(), 0755);
    std::string path = artifacts + "/" + name + ".png";
    if(!al_save_bitmap(path.c_str(), al_get_backbuffer(r7f_display)))
        return nullptr;
    al_flip_display();
    return al_load_bitmap(path.c_str());
}

/* The columns of ink (pixels whose channels add up to less than dark) in a rectangle
   of the screen (units), in pixels: first and last, or last below first when there
   is none. */
std::pair<int, int> ink_columns(ALLEGRO_BITMAP *shot, float x0, float y0, float x1, float y1, int dark = 3 * 50)
{
    al_transform_coordinates(&r7f_current_view->transform, &x0, &y0);
    al_transform_coordinates(&r7f_current_view->transform, &x1, &y1);
    int first = 1 << 20, last = -1;
    for(int y = std::max(0, static_cast<int>(y0)); y < static_cast<int>(y1); y++)
        for(int x = std::max(0, static_cast<int>(x0)); x < static_cast<int>(x1); x++)
        {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(shot, x, y), &r, &g, &b);
            if(r + g + b < dark)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    return {first, last};
}

/* A screen x in units, in the screenshot's pixels. */
int pixel_x(float x)
{
    float y = 0.0f;
    al_transform_coordinates(&r7f_current_view->transform, &x, &y);
    return static_cast<int>(x);
}

/* A screen point in units, in the screenshot's pixels. */
void to_pixels(float *x, float *y)
{
    al_transform_coordinates(&r7f_current_view->transform, x, y);
}

/* The tile kit is tinted by each tile's colour: the channels at a tile's centre
   keep the tint's proportions. Letters are black, so the brightest pixel near the
   centre is taken. */
void expect_tile_colour(ALLEGRO_BITMAP *shot, const QB_BOARD_TILE &tile, int column, int row)
{
    float best[3] = {0, 0, 0};
    float best_sum = -1.0f;
    for(int dy = -6; dy <= 6; dy += 3)
        for(int dx = -6; dx <= 6; dx += 3)
        {
            float x = QB_BOARD_X + 48.0f * column + 24.0f + dx, y = QB_BOARD_Y + 48.0f * row + 24.0f + dy;
            al_transform_coordinates(&r7f_current_view->transform, &x, &y);
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(shot, static_cast<int>(x), static_cast<int>(y)), &r, &g, &b);
            if(r + g + b > best_sum)
            {
                best_sum = static_cast<float>(r + g + b);
                best[0] = r;
                best[1] = g;
                best[2] = b;
            }
        }
    float tint[3] = {tile.color.r, tile.color.g, tile.color.b};
    float tint_max = std::max(tint[0], std::max(tint[1], tint[2]));
    float shot_max = std::max(best[0], std::max(best[1], best[2]));
    ASSERT_GT(shot_max, 16.0f) << "tile " << column << "," << row << " is not drawn";
    for(int i = 0; i < 3; i++)
        EXPECT_NEAR(best[i] / shot_max, tint[i] / tint_max, 0.2f)
            << "channel " << i << " of tile " << column << "," << row;
}

class PlayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        instance = qb_create_instance();
        char name[] = "quorblex";
        char *argv[] = {name, nullptr};
        started = qb_initialize(1, argv, instance);
    }

    static void TearDownTestSuite()
    {
        if(started)
            qb_exit(instance);
        r7f_finish();
        qb_destroy_instance(instance);
        _qb_set_random_hook(nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the game did not start with the shipped content";
        QB_RANDOM_HOOK hook = {qb_seeded_rand::draw, qb_seeded_rand::seed, seed_proc, &rand_state};
        _qb_set_random_hook(&hook);
        instance->profile->flags |= QB_PROFILE_FLAG_NO_TUTORIALS;
        instance->input_type = QB_INPUT_KEYBOARD;
        instance->game.players[0].character = qb_get_character_by_name("Quorblex Guy", instance);
        ASSERT_GE(instance->game.players[0].character, 0);
    }

    void TearDown() override
    {
        if(started)
            qb_game_exit(instance);
    }

    void start(int mode, Play &play)
    {
        instance->game.mode = mode;
        instance->game.players[0].start_level = free_level(instance->level_list);
        ASSERT_TRUE(qb_game_initialize(instance, 0));
        ASSERT_EQ(instance->state, QB_STATE_GAME);
        play.tick(45);
        ASSERT_EQ(play.player().motion, QB_PLAYER_MOTION_STAND);
    }

    static QB_INSTANCE *instance;
    static bool started;
    uint32_t rand_state = 0;
};

QB_INSTANCE *PlayTest::instance = nullptr;
bool PlayTest::started = false;

TEST_F(PlayTest, ACasualWordIsScoredRefilledAndRecordedAndTheScreenShowsTheBoard)
{
    Play play(instance);
    start(QB_MODE_CASUAL, play);
    uint32_t history = instance->profile->history_count;
    std::vector<Tile> path;
    int index = -1;
    ASSERT_TRUE(play.find_word(path, &index)) << "no three-letter word on the seeded board";
    for(Tile t : path)
        play.hop(t);
    EXPECT_TRUE(play.player().word_valid) << play.player().word;
    play.press(ALLEGRO_KEY_ENTER);
    play.tick(2);

    int points = qb_game_figure_total_points(instance->dictionary, index);
    EXPECT_GT(points, 0);
    EXPECT_EQ(play.player().score, points);
    EXPECT_EQ(play.player().word_count, 1);
    EXPECT_EQ(play.player().words[0], index);
    EXPECT_EQ(play.player().word_length, 0);
    EXPECT_EQ(play.player().progress, 15u);
    ASSERT_EQ(instance->profile->history_count, history + 1);
    EXPECT_EQ(instance->profile->history[history], static_cast<uint32_t>(index));
    for(int r = 0; r < QB_BOARD_ROWS; r++)
        for(int c = 0; c < QB_BOARD_COLUMNS; c++)
        {
            if(c == play.player().column && r == play.player().row)
                continue;
            char code = play.letter({c, r});
            EXPECT_TRUE(code >= 'A' && code <= 'Z') << "tile " << c << "," << r << " holds '" << code << "'";
        }

    // the screenshot key saves the drawn frame beside the data directory
    for(const std::string &old : screenshots())
        remove(old.c_str());
    play.tick(30);
    play.key(ALLEGRO_KEY_BACKQUOTE, true);
    r7f_render(false);
    play.tick();
    play.key(ALLEGRO_KEY_BACKQUOTE, false);
    std::vector<std::string> shots = screenshots();
    ASSERT_EQ(shots.size(), 1u);
    std::string artifacts = qb_build_dir() + "/artifacts";
    mkdir(artifacts.c_str(), 0755);
    qb_write_file(artifacts + "/game_screen.png", qb_read_file(shots[0]));
    ALLEGRO_BITMAP *shot = al_load_bitmap(shots[0].c_str());
    ASSERT_NE(shot, nullptr);
    for(int r = 0; r < QB_BOARD_ROWS; r++)
        for(int c = 0; c < QB_BOARD_COLUMNS; c++)
            if(c != play.player().column || r != play.player().row) // the character stands there
                expect_tile_colour(shot, instance->game.tiles[r * QB_BOARD_COLUMNS + c], c, r);
    al_destroy_bitmap(shot);
    remove(shots[0].c_str());
}

TEST_F(PlayTest, APuzzleGameEndsOnTheHomeTile)
{
    Play play(instance);
    start(QB_MODE_PUZZLE, play);
    std::vector<Tile> path;
    int index = -1;
    ASSERT_TRUE(play.find_word(path, &index));
    for(Tile t : path)
        play.hop(t);
    play.press(ALLEGRO_KEY_ENTER);
    play.tick(2);
    EXPECT_EQ(play.player().word_count, 1);
    EXPECT_EQ(play.letter(path[0]), QB_TILE_EMPTY) << "puzzle mode does not refill";
    EXPECT_EQ(play.letter({3, 3}), QB_TILE_HOME);
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 0; // the retry menu, not the leaderboard
    int letters_left = 0;
    for(const QB_BOARD_TILE &tile : instance->game.tiles)
        letters_left += tile.letter >= 'A' && tile.letter <= 'Z';
    play.hop({3, 3});
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
    EXPECT_EQ(instance->tally_delay, 60);
    // every letter left on the board costs a hundred points, down to zero
    int points = qb_game_figure_total_points(instance->dictionary, index);
    EXPECT_EQ(instance->game.unused_tiles, letters_left);
    EXPECT_EQ(play.player().score, std::max(0, points - 100 * letters_left));

    // the tally shows its penalty for sixty ticks, then the game is recorded
    play.tick(59);
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
    play.tick(1);
    EXPECT_EQ(instance->state, QB_STATE_GAME_DONE);
    EXPECT_EQ(instance->current_menu, QB_MENU_RETRY);
    EXPECT_EQ(instance->game.best_word, index);
    EXPECT_EQ(instance->profile->best_word_pending[QB_MODE_PUZZLE], 1);
}

TEST_F(PlayTest, AGuruGameEndsWhenLifeRunsOut)
{
    Play play(instance);
    start(QB_MODE_GURU, play);
    int games = instance->profile->games_played;
    // hop back and forth between two tiles: each hop costs 3.6
    Tile a = {3, 2}, b = {3, 3};
    for(int i = 0; i < 40 && instance->state == QB_STATE_GAME; i++)
    {
        Tile t = i % 2 ? b : a;
        play.select(t);
        for(int k = 0; k < 40 && instance->state == QB_STATE_GAME && play.player().motion != QB_PLAYER_MOTION_STAND; k++)
            play.tick();
    }
    EXPECT_EQ(instance->state, QB_STATE_GAME_TALLY);
    EXPECT_FLOAT_EQ(play.player().life, 0.0f);
    EXPECT_EQ(instance->tally_delay, 0);
    EXPECT_EQ(instance->profile->games_played, games);
}

// "Qu" is the one two-letter tile: on the drawn board its ink stays inside the tile's
// face, a margin from either side (ink spilling over reaches the face's edges), and
// in the touch magnifier over it inside the pop-up's white body.
TEST_F(PlayTest, AQuTileOnTheBoardAndInTheMagnifierStaysInsideItsFace)
{
    Play play(instance);
    start(QB_MODE_CASUAL, play);
    const int column = 1, row = 1;
    instance->game.tiles[row * QB_BOARD_COLUMNS + column].letter = 'Q';
    instance->game.tiles[5 * QB_BOARD_COLUMNS + 5].letter = 'Q';
    play.tick();
    ALLEGRO_BITMAP *shot = keep_screenshot(play, "qu_tile");
    ASSERT_NE(shot, nullptr);
    float left = QB_BOARD_X + 48.0f * column, top = QB_BOARD_Y + 48.0f * row;
    std::pair<int, int> ink = ink_columns(shot, left + 2.0f, top + 4.0f, left + 46.0f, top + 44.0f);
    al_destroy_bitmap(shot);
    ASSERT_GE(ink.second, ink.first) << "Qu is drawn";
    EXPECT_GE(ink.first, pixel_x(left + 4.0f)) << "ink " << ink.first << " to " << ink.second;
    EXPECT_LE(ink.second, pixel_x(left + 44.0f)) << "ink " << ink.first << " to " << ink.second;

    // a finger on the tile: the pop-up above it shows the letter, 64 wide with its
    // white body 60 wide; the letter, to the faintest of its ink, keeps 7 from either side
    instance->input_type = QB_INPUT_TOUCH;
    instance->user_input.select.held = true;
    play.player().hover_column = column;
    play.player().hover_row = row;
    shot = render_and_keep(instance, "qu_magnifier");
    instance->user_input.select.held = false;
    instance->input_type = QB_INPUT_KEYBOARD;
    ASSERT_NE(shot, nullptr);
    float cx = left + 24.0f, popup_top = top - 72.0f;
    ink = ink_columns(shot, cx - 27.0f, popup_top + 16.0f, cx + 27.0f, popup_top + 48.0f, 3 * 200);
    al_destroy_bitmap(shot);
    ASSERT_GE(ink.second, ink.first) << "the magnifier shows Qu";
    EXPECT_GE(ink.first, pixel_x(cx - 25.0f)) << "ink " << ink.first << " to " << ink.second;
    EXPECT_LE(ink.second, pixel_x(cx + 25.0f)) << "ink " << ink.first << " to " << ink.second;
}

// The puzzle tally's penalty over the board, kept as a screenshot: its white text
// shows over the tiles.
TEST_F(PlayTest, ThePuzzleTallyShowsItsPenaltyOverTheBoard)
{
    Play play(instance);
    start(QB_MODE_PUZZLE, play);
    std::vector<Tile> path;
    int index = -1;
    ASSERT_TRUE(play.find_word(path, &index));
    for(Tile t : path)
        play.hop(t);
    play.press(ALLEGRO_KEY_ENTER);
    play.tick(2);
    instance->preference[QB_PREFERENCE_UPLOAD_SCORES] = 0;
    play.hop({3, 3});
    ASSERT_EQ(instance->state, QB_STATE_GAME_TALLY);
    ASSERT_GT(instance->game.unused_tiles, 0);
    play.tick(10);
    ALLEGRO_BITMAP *shot = keep_screenshot(play, "puzzle_tally");
    ASSERT_NE(shot, nullptr);
    float x0 = QB_BOARD_X, y0 = QB_BOARD_Y - 60.0f, x1 = QB_BOARD_X + 336.0f, y1 = QB_BOARD_Y + 336.0f;
    to_pixels(&x0, &y0);
    to_pixels(&x1, &y1);
    int white = 0;
    for(int y = std::max(0, static_cast<int>(y0)); y < static_cast<int>(y1); y++)
        for(int x = static_cast<int>(x0); x < static_cast<int>(x1); x++)
        {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(shot, x, y), &r, &g, &b);
            white += r > 245 && g > 245 && b > 245;
        }
    al_destroy_bitmap(shot);
    EXPECT_GT(white, 200) << "the penalty's white text is over the board";
}

} // namespace
