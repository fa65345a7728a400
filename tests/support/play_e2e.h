// Shared steps of the end-to-end tests that play games from the menus: a home
// whose first-run setup is done and whose profile skips the tutorials, the way
// from the title to a mode's START GAME, data trees with a dictionary of the
// test's own, hops and word trades by mouse clicks on the board, and what the
// captures show.
#ifndef QB_TEST_PLAY_E2E_H
#define QB_TEST_PLAY_E2E_H

#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static constexpr uint32_t QB_E2E_NO_TUTORIALS = 0x40;
static constexpr size_t QB_E2E_PROFILE_SIZE = 1516; // a profile without history
static constexpr size_t QB_E2E_HIGH_SCORES = 360;   // 64 records of score, extra, pending
static constexpr size_t QB_E2E_BEST_WORDS = 936;    // 64 records of word, extra, pending
static constexpr size_t QB_E2E_FLAGS = 1512;

// How much longer the waits are than on an idle machine with a plain build: the
// build's slowness times QB_TEST_TIME_SCALE (see qb_test_time_scale).
inline const double QB_E2E_SLOW = qb_test_time_scale();

inline std::string qb_e2e_data_home()
{
    return qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
}

inline std::string qb_e2e_profile_path()
{
    return qb_e2e_data_home() + "/profile.dat";
}

inline void qb_e2e_put_u32(std::string &bytes, size_t offset, uint32_t value)
{
    for(int i = 0; i < 4; i++)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline uint32_t qb_e2e_get_u32(const std::string &bytes, size_t offset)
{
    uint32_t value = 0;
    for(int i = 0; i < 4 && offset + i < bytes.size(); i++)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

// the profile's flags: the file's last four bytes, after any word history
inline uint32_t qb_e2e_profile_flags(const std::string &profile)
{
    return profile.size() < QB_E2E_PROFILE_SIZE ? 0xffffffffu : qb_e2e_get_u32(profile, profile.size() - 4);
}

// games played in the saved profile (0 with none): they stand after the word history
inline uint32_t qb_e2e_games_played()
{
    std::string profile = qb_read_file(qb_e2e_profile_path());
    if(profile.size() < QB_E2E_PROFILE_SIZE)
        return 0;
    uint32_t history = qb_e2e_get_u32(profile, 272);
    return qb_e2e_get_u32(profile, 356 + 4 * size_t(history));
}

// A home that has been through the first-run setup, with more preference lines
// when given, and a fresh profile named GUEST that has the given flags.
inline void qb_e2e_prepare_home(const std::string &preferences = "", uint32_t profile_flags = QB_E2E_NO_TUTORIALS)
{
    ASSERT_EQ(system(("mkdir -p '" + qb_e2e_data_home() + "'").c_str()), 0);
    qb_write_file(qb_e2e_data_home() + "/user_data.ini", "[Preferences]\nFirst Run=0\n" + preferences);
    std::string profile(QB_E2E_PROFILE_SIZE, '\0');
    profile.replace(0, 4, "QBRP");
    profile[15] = 1;
    profile.replace(16, 5, "GUEST");
    for(int slot = 0; slot < 64; slot++)
        qb_e2e_put_u32(profile, QB_E2E_BEST_WORDS + 9 * slot, 0xffffffffu);
    qb_e2e_put_u32(profile, QB_E2E_FLAGS, profile_flags);
    qb_write_file(qb_e2e_profile_path(), profile);
}

// Ends what is left of the run when the test leaves, also through a failed assertion.
struct QB_E2E_RUN_GUARD
{
    QB_RUNNING_PROGRAM *run;
    ~QB_E2E_RUN_GUARD()
    {
        qb_e2e_finish(run);
    }
};

// pixels of the capture (every second one) close to the colour
inline int qb_e2e_pixels_like(const QB_CAPTURE &capture, int r, int g, int b, int tolerance)
{
    int count = 0;
    for(int y = 0; y < capture.height; y += 2)
        for(int x = 0; x < capture.width; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            if(std::abs(rgb[0] - r) < tolerance && std::abs(rgb[1] - g) < tolerance && std::abs(rgb[2] - b) < tolerance)
                count++;
        }
    return count;
}

// the faces of the logo letters Q and X: the title's main or game menu
inline bool qb_e2e_logo_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0xff, 0x6b, 0x6b, 20) > 10 && qb_e2e_pixels_like(capture, 0xff, 0x7e, 0xdb, 20) > 10;
}

// mean brightness of the capture (0..765)
inline double qb_e2e_brightness(const QB_CAPTURE &capture)
{
    if(capture.rgb.empty())
        return 0.0;
    double sum = 0.0;
    for(size_t i = 0; i < capture.rgb.size(); i += 3)
        sum += capture.rgb[i] + capture.rgb[i + 1] + capture.rgb[i + 2];
    return sum / double(capture.rgb.size() / 3);
}

// the frame of the life meter at full brightness: the board is playing
inline bool qb_e2e_board_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0, 164, 70, 20) > 300;
}

// the same frame at half brightness: the game stands dimmed behind a menu
inline bool qb_e2e_board_dimmed(const QB_CAPTURE &capture)
{
    return !qb_e2e_board_shown(capture) && qb_e2e_pixels_like(capture, 0, 82, 35, 12) > 300;
}

inline bool qb_e2e_black(const QB_CAPTURE &capture)
{
    return qb_e2e_pixels_like(capture, 0, 0, 0, 10) > capture.width * capture.height / 8;
}

// The title's exit question dims the title, logo and all.
inline bool qb_e2e_exit_dialog_shown(const QB_CAPTURE &capture)
{
    return !capture.rgb.empty() && !qb_e2e_black(capture) && !qb_e2e_logo_shown(capture) &&
           qb_e2e_brightness(capture) < 400.0;
}

// Starts the program on the prepared home, with more command-line arguments when
// given, and waits for the title's logo.
inline bool qb_e2e_start_on_title(QB_RUNNING_PROGRAM *run, const std::string &data_base = "",
                                  const std::vector<std::string> &args = {})
{
    if(!qb_start_e2e(run, args, data_base) || !qb_xtest_available(run->x))
        return false;
    return qb_e2e_await(run, "the title's logo", 30.0, qb_e2e_logo_shown);
}

// ---- menus -------------------------------------------------------------------

// Presses Down (or the key given) and waits until the selection has moved or
// appeared, so that no two presses fall into one tick of the program and none goes
// to another screen.
inline bool qb_e2e_menu_down(QB_RUNNING_PROGRAM *run, KeySym key = XK_Down)
{
    QB_E2E_MENU before = qb_e2e_read_menu(qb_capture_window(run->x, qb_e2e_window(run)));
    qb_xtest_key(run->x, key, 40, 0);
    return qb_e2e_await(run, "the menu's selection to move (lit rows at " + std::to_string(before.lit_x) + ", " +
                                 std::to_string(before.lit_y) + ")",
                        10.0,
                        [&](const QB_CAPTURE &c) { return qb_e2e_menu_changed(before, qb_e2e_read_menu(c)); });
}

// Presses Return on the selected row and waits until the row is no longer lit
// there: the next menu or screen took the place of this one.
inline bool qb_e2e_menu_choose(QB_RUNNING_PROGRAM *run)
{
    QB_E2E_MENU chosen = qb_e2e_read_menu(qb_capture_window(run->x, qb_e2e_window(run)));
    qb_xtest_key(run->x, XK_Return, 40, 0);
    return qb_e2e_await(run, "the chosen row to go", 20.0,
                        [&](const QB_CAPTURE &c) { return qb_e2e_menu_changed(chosen, qb_e2e_read_menu(c)); });
}

// On the menu on screen (the one the last step brought, with no row selected),
// presses Down n times, each once the last one has shown, and Return: the n-th
// selectable row.
inline void qb_e2e_choose_row(QB_RUNNING_PROGRAM *run, int n)
{
    if(!qb_e2e_await(run, "a menu", 20.0, qb_e2e_menu_shown))
        return;
    for(int i = 0; i < n; i++)
        if(!qb_e2e_menu_down(run))
            return;
    qb_e2e_menu_choose(run);
}

// Waits until the window has shown n pictures after the one on screen now: on a
// screen that moves, the program has then run a whole tick since, and so has read
// a key sent before this call.
inline bool qb_e2e_await_frames(QB_RUNNING_PROGRAM *run, int n = 2)
{
    QB_CAPTURE last = qb_capture_window(run->x, qb_e2e_window(run));
    int seen = 0;
    return qb_e2e_await(run, std::to_string(n) + " new pictures of a moving screen", 10.0, [&](const QB_CAPTURE &c) {
        if(qb_capture_difference(c, last, 0) > 0.0)
        {
            seen++;
            last = c;
        }
        return seen >= n;
    });
}

// Waits until the part of the window that area() cuts out has stayed the same for
// span seconds of the machine's clock, and gives the capture it stood still in.
template <typename AREA>
inline QB_CAPTURE qb_e2e_await_still(QB_RUNNING_PROGRAM *run, const std::string &what, double span, AREA area)
{
    QB_CAPTURE last, still_since;
    auto since = std::chrono::steady_clock::now();
    qb_e2e_await(run, what + " standing still for " + std::to_string(span) + " s", 20.0 + span,
                 [&](const QB_CAPTURE &c) {
                     auto now = std::chrono::steady_clock::now();
                     if(last.rgb.empty() || qb_capture_difference(area(c), area(last), 0) > 0.0)
                         since = now;
                     last = c;
                     return std::chrono::duration<double>(now - since).count() >= span;
                 });
    return last;
}

// GAME, PLAY, then the row of the game type (1 the main story, 2 casual, 3 puzzle
// on a fresh profile)
inline void qb_e2e_open_game_type(QB_RUNNING_PROGRAM *run, int type_row)
{
    qb_e2e_choose_row(run, 1);
    qb_e2e_choose_row(run, 1);
    qb_e2e_choose_row(run, type_row);
}

// Ends the program through the window's close button and the exit question,
// keeping a screenshot of the question when named.
inline void qb_e2e_close_through_exit_dialog(QB_RUNNING_PROGRAM *run, const char *screenshot = nullptr)
{
    qb_send_close_request(run->x, qb_e2e_window(run));
    ASSERT_TRUE(qb_e2e_await(run, "the exit question", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_exit_dialog_shown(c) && qb_e2e_menu_shown(c);
    }));
    if(screenshot)
        qb_keep_screenshot(run->x, qb_e2e_window(run), screenshot);
    qb_e2e_choose_row(run, 1); // EXIT TO OS
    int status = qb_e2e_wait_for_exit(run, 30.0 * QB_E2E_SLOW);
    ASSERT_NE(status, -1) << "the program did not end after EXIT TO OS";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Escape pauses the game and the pause menu's QUIT goes back to the title.
inline void qb_e2e_pause_and_quit(QB_RUNNING_PROGRAM *run)
{
    qb_xtest_key(run->x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(run, "the pause menu over the dimmed board", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_board_dimmed(c) && qb_e2e_menu_shown(c);
    }));
    qb_e2e_choose_row(run, 1); // QUIT
    ASSERT_TRUE(qb_e2e_await(run, "the title after QUIT", 20.0, qb_e2e_logo_shown));
}

// ---- the board ---------------------------------------------------------------

// the letters a board tile gives the word: a Q tile stands for "QU"
inline std::string qb_e2e_tile_letters(char letter)
{
    return letter == 'Q' ? std::string("QU") : std::string(1, letter);
}

// The words sorted and each once: the dictionary's order, in which the profile
// refers to words by number.
inline std::vector<std::string> qb_e2e_dictionary_order(std::vector<std::string> words)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// A dictionary file of the words in that order, every one of count 0.
inline std::string qb_e2e_dictionary_text(const std::vector<std::string> &words)
{
    std::string text;
    for(const std::string &word : qb_e2e_dictionary_order(words))
        text += word + " 0\n";
    return text;
}

// Every three tiles spell a word: each three letters, a Q tile standing for "QU".
inline std::vector<std::string> qb_e2e_every_three_tile_word()
{
    std::vector<std::string> words;
    for(char a = 'A'; a <= 'Z'; a++)
        for(char b = 'A'; b <= 'Z'; b++)
            for(char c = 'A'; c <= 'Z'; c++)
                words.push_back(qb_e2e_tile_letters(a) + qb_e2e_tile_letters(b) + qb_e2e_tile_letters(c));
    return words;
}

// The built data tree in <scratch>/<name> with a dictionary of the words and a
// censor list that censors none of them; the tree's root, or "" on failure.
inline std::string qb_e2e_word_tree(const std::string &name, const std::vector<std::string> &words)
{
    std::string tree = qb_linked_data_tree(name);
    if(tree.empty())
        return tree;
    for(const char *file : {"/data/misc/dictionary.txt", "/data/misc/censored.txt"})
        unlink((tree + file).c_str());
    qb_write_file(tree + "/data/misc/dictionary.txt", qb_e2e_dictionary_text(words));
    qb_write_file(tree + "/data/misc/censored.txt", "XYZZYX 0\n");
    return tree;
}

// Window position of a tile's centre and of a point inside its top left corner,
// which shows the tile's own colour (no letter, no character).
// A tile's centre and the outer parts of its upper face, left and right: the
// character standing on the tile reaches within 15 units of the centre (only its
// happy jump goes further), and the face ends 21 units out (below it the tile's
// darker side shows).
struct QB_E2E_TILE_POINTS
{
    int centre_x, centre_y, corner_x, corner_y, right_corner_x;
};

inline QB_E2E_TILE_POINTS qb_e2e_tile_points(const QB_CAPTURE &capture, int column, int row)
{
    double sx = capture.width / 854.0, sy = capture.height / 480.0;
    int x = 203 + 48 * column, y = 98 + 48 * row;
    return {int(x * sx), int(y * sy), int((x - 18) * sx), int((y - 18) * sy), int((x + 18) * sx)};
}

// the mean of the three channels at a tile's upper left face
inline int qb_e2e_tile_brightness(const QB_CAPTURE &capture, int column, int row)
{
    QB_E2E_TILE_POINTS points = qb_e2e_tile_points(capture, column, row);
    int rgb[3];
    qb_capture_pixel(capture, points.corner_x, points.corner_y, rgb);
    return (rgb[0] + rgb[1] + rgb[2]) / 3;
}

// A tile whose letter has been taken is drawn dark; so, a little less, is a tile
// out of the character's reach. Both upper corners must be dark: the character on
// its way over a tile can darken one with its outline, never both.
inline bool qb_e2e_tile_empty(const QB_CAPTURE &capture, int column, int row)
{
    QB_E2E_TILE_POINTS points = qb_e2e_tile_points(capture, column, row);
    int rgb[3];
    qb_capture_pixel(capture, points.right_corner_x, points.corner_y, rgb);
    return qb_e2e_tile_brightness(capture, column, row) < 125 && (rgb[0] + rgb[1] + rgb[2]) / 3 < 125;
}

// A tile within the character's reach is drawn in its full colour; one out of reach
// at 60 % and an emptied one at 40 %. Levels tint their tiles, some darker than others,
// so a tile is also taken as within reach when it is as bright as the brightest tile
// while others are clearly dimmed (the reach is drawn).
inline bool qb_e2e_tile_reachable(const QB_CAPTURE &capture, int column, int row)
{
    int brightness = qb_e2e_tile_brightness(capture, column, row);
    if(brightness >= 200)
        return true;
    int brightest = 0, dimmest = 255;
    for(int r = 0; r < 7; r++)
        for(int c = 0; c < 7; c++)
        {
            int other = qb_e2e_tile_brightness(capture, c, r);
            brightest = std::max(brightest, other);
            dimmest = std::min(dimmest, other);
        }
    return brightness * 100 >= brightest * 85 && dimmest * 100 <= brightest * 75;
}

// the part of the capture between two corners given in screen units (854x480)
inline QB_CAPTURE qb_e2e_capture_area(const QB_CAPTURE &capture, int left, int top, int right, int bottom)
{
    QB_CAPTURE area;
    int x0 = capture.width * left / 854, x1 = capture.width * right / 854;
    int y0 = capture.height * top / 480, y1 = capture.height * bottom / 480;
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

// the score's digits, top right
inline QB_CAPTURE qb_e2e_score_area(const QB_CAPTURE &capture)
{
    return qb_e2e_capture_area(capture, 650, 25, 745, 55);
}

inline void qb_e2e_click_tile(QB_RUNNING_PROGRAM *run, int column, int row)
{
    QB_E2E_TILE_POINTS points = qb_e2e_tile_points(qb_capture_window(run->x, qb_e2e_window(run)), column, row);
    qb_xtest_click(run->x, qb_e2e_window(run), points.centre_x, points.centre_y, 1, 0);
}

// Clicks a tile and waits until the character has taken its letter; false (and a
// failure that says so) when the tile keeps its letter.
inline bool qb_e2e_hop_onto(QB_RUNNING_PROGRAM *run, int column, int row)
{
    qb_e2e_click_tile(run, column, row);
    return qb_e2e_await(run, "the letter of tile " + std::to_string(column) + ", " + std::to_string(row) + " taken",
                        10.0, [&](const QB_CAPTURE &c) { return qb_e2e_tile_empty(c, column, row); });
}

// Clicks the tile the character stands on, which trades the word in, and waits
// until the score shows it; false (and a failure that says so) when the score stays.
inline bool qb_e2e_trade_word(QB_RUNNING_PROGRAM *run, int column, int row)
{
    QB_CAPTURE before = qb_e2e_score_area(qb_capture_window(run->x, qb_e2e_window(run)));
    qb_e2e_click_tile(run, column, row);
    return qb_e2e_await(run, "the score to change after trading the word in on " + std::to_string(column) + ", " +
                                 std::to_string(row),
                        10.0, [&](const QB_CAPTURE &c) {
                            return qb_capture_difference(qb_e2e_score_area(c), before) > 0.01;
                        });
}

// ---- the tutorial's text box ---------------------------------------------------

// light and nearly grey: the face of the text box (the board's tiles are darker
// and bluer, even where the box lets them show through)
inline bool qb_e2e_box_face(const int rgb[3])
{
    int low = std::min({rgb[0], rgb[1], rgb[2]}), high = std::max({rgb[0], rgb[1], rgb[2]});
    return low >= 195 && high - low <= 20;
}

// The tutorial's text box as a capture shows it: its rows (top -1 when there is
// none) and the dark pixels of its text, left of where the prompt blinks. The box
// stands over the board from 195 across 304 units and is centred on row 240; a
// row is the box's when a good part of it is the box's face.
struct QB_E2E_TEXT_BOX
{
    int top = -1;
    int bottom = -1;
    std::vector<bool> ink;
};

inline QB_E2E_TEXT_BOX qb_e2e_read_text_box(const QB_CAPTURE &capture)
{
    QB_E2E_TEXT_BOX box;
    int x0 = capture.width * 200 / 854, x1 = capture.width * 465 / 854;
    auto box_row = [&](int y) {
        int face = 0;
        for(int x = x0; x < x1; x++)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            face += qb_e2e_box_face(rgb);
        }
        return face * 10 >= (x1 - x0) * 3;
    };
    int centre = capture.height / 2;
    if(capture.rgb.empty() || !box_row(centre))
        return box;
    box.top = box.bottom = centre;
    while(box.top > 0 && box_row(box.top - 1))
        box.top--;
    while(box.bottom < capture.height - 1 && box_row(box.bottom + 1))
        box.bottom++;
    if((box.bottom - box.top) * 480 < 24 * capture.height) // lower than a line of text
        return QB_E2E_TEXT_BOX{};
    for(int y = box.top; y <= box.bottom; y++)
        for(int x = x0; x < x1; x++)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            box.ink.push_back(std::max({rgb[0], rgb[1], rgb[2]}) < 110);
        }
    return box;
}

inline bool qb_e2e_text_box_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_read_text_box(capture).top >= 0;
}

// Another text: the box has other rows, or more than a trace of its ink moved.
inline bool qb_e2e_other_text(const QB_E2E_TEXT_BOX &a, const QB_E2E_TEXT_BOX &b)
{
    if(a.top != b.top || a.bottom != b.bottom || a.ink.size() != b.ink.size())
        return true;
    size_t differing = 0;
    for(size_t i = 0; i < a.ink.size(); i++)
        differing += a.ink[i] != b.ink[i];
    return differing * 200 > a.ink.size();
}

#endif
