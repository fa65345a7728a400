// Shared steps of the end-to-end tests that make words on the board of the real
// program: a data tree whose dictionary holds every three-tile word, where the
// tiles are on the window, whether a tile's letter has been taken, and the score.
#ifndef QB_TEST_BOARD_E2E_H
#define QB_TEST_BOARD_E2E_H

#include "support/play_e2e.h"

#include <algorithm>
#include <string>
#include <vector>

// Every three tiles spell a word: each three letters, a Q tile standing for "QU".
inline std::string qb_e2e_every_three_tile_word()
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

// The built data tree, linked into <scratch>/<name>, with that dictionary and a
// censor list that censors none of it; the tree's root, or "" on failure.
inline std::string qb_e2e_three_tile_word_tree(const std::string &name)
{
    std::string tree = qb_linked_data_tree(name);
    if(tree.empty())
        return tree;
    for(const char *file : {"/data/misc/dictionary.txt", "/data/misc/censored.txt"})
        unlink((tree + file).c_str());
    qb_write_file(tree + "/data/misc/dictionary.txt", qb_e2e_every_three_tile_word());
    qb_write_file(tree + "/data/misc/censored.txt", "XYZZYX 0\n");
    return tree;
}

// Window position of a tile's centre and of a point inside its top left corner,
// which shows the tile's own colour (no letter, no character).
struct QB_E2E_TILE_POINTS
{
    int centre_x, centre_y, corner_x, corner_y;
};

inline QB_E2E_TILE_POINTS qb_e2e_tile_points(const QB_CAPTURE &capture, int column, int row)
{
    double sx = capture.width / 854.0, sy = capture.height / 480.0;
    int x = 203 + 48 * column, y = 98 + 48 * row;
    return {int(x * sx), int(y * sy), int((x - 16) * sx), int((y - 16) * sy)};
}

// A tile whose letter has been taken is drawn dark.
inline bool qb_e2e_tile_empty(const QB_CAPTURE &capture, int column, int row)
{
    QB_E2E_TILE_POINTS points = qb_e2e_tile_points(capture, column, row);
    int rgb[3];
    qb_capture_pixel(capture, points.corner_x, points.corner_y, rgb);
    return rgb[0] + rgb[1] + rgb[2] < 3 * 125;
}

// the score's digits, top right
inline QB_CAPTURE qb_e2e_score_area(const QB_CAPTURE &capture)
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

inline void qb_e2e_click_tile(QB_RUNNING_PROGRAM *run, int column, int row)
{
    QB_E2E_TILE_POINTS points = qb_e2e_tile_points(qb_capture_window(run->x, qb_e2e_window(run)), column, row);
    qb_xtest_click(run->x, qb_e2e_window(run), points.centre_x, points.centre_y, 1, 0);
}

// Clicks a tile next to the character and waits until the hop has taken its letter.
inline bool qb_e2e_hop_onto(QB_RUNNING_PROGRAM *run, int column, int row)
{
    qb_e2e_click_tile(run, column, row);
    return qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW,
                           [&](const QB_CAPTURE &c) { return qb_e2e_tile_empty(c, column, row); });
}

// Clicks the character's own tile, which trades the word in, and waits until the
// score shows it.
inline bool qb_e2e_trade_word_on(QB_RUNNING_PROGRAM *run, int column, int row)
{
    QB_CAPTURE before = qb_e2e_score_area(qb_capture_window(run->x, qb_e2e_window(run)));
    qb_e2e_click_tile(run, column, row);
    return qb_e2e_wait_for(run, 10.0 * QB_E2E_SLOW, [&](const QB_CAPTURE &c) {
        return qb_capture_difference(qb_e2e_score_area(c), before) > 0.01;
    });
}

#endif
