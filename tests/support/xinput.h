// Real X input and window captures for end-to-end tests: key presses and mouse
// clicks go through the XTest extension (the way a person's keyboard reaches the
// program), captures read the window back from the X server and keep PNG files.
#ifndef QB_TEST_XINPUT_H
#define QB_TEST_XINPUT_H

#include "support/program.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// An RGB capture of a window, row by row.
struct QB_CAPTURE
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The program under test may unmap or replace its window between any two requests
// of a test (a capture, a close request); Xlib's default answer to the error that
// follows ends the test process, so tests that drive a window take such errors as
// the window having gone (a capture then comes back empty).
inline const bool qb_x_errors_of_gone_windows_ignored =
    (XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }), true);

inline void qb_pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// True when the X server offers the XTest extension.
inline bool qb_xtest_available(Display *x)
{
    int event_base, error_base, major, minor;
    return XTestQueryExtension(x, &event_base, &error_base, &major, &minor);
}

// Presses or releases one key, given as a keysym (XK_Return, XK_Down, XK_a, ...).
inline void qb_xtest_key_event(Display *x, KeySym sym, bool down)
{
    KeyCode code = XKeysymToKeycode(x, sym);
    XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
    XFlush(x);
}

// A whole key stroke: down, held for hold_ms, up, then a pause so the program's
// 60 ticks see both edges.
inline void qb_xtest_key(Display *x, KeySym sym, int hold_ms = 60, int after_ms = 120)
{
    qb_xtest_key_event(x, sym, true);
    qb_pause_ms(hold_ms);
    qb_xtest_key_event(x, sym, false);
    qb_pause_ms(after_ms);
}

// Types plain ASCII text, one stroke per character (upper case through Shift).
inline void qb_xtest_type(Display *x, const std::string &text)
{
    for(char c : text)
    {
        bool upper = c >= 'A' && c <= 'Z';
        KeySym sym = XStringToKeysym(std::string(1, upper ? static_cast<char>(c - 'A' + 'a') : c).c_str());
        if(c == ' ')
            sym = XK_space;
        if(upper)
            qb_xtest_key_event(x, XK_Shift_L, true);
        qb_xtest_key(x, sym, 40, 60);
        if(upper)
            qb_xtest_key_event(x, XK_Shift_L, false);
    }
}

// Root-window position of a point given in window pixels.
inline bool qb_window_to_root(Display *x, Window window, int wx, int wy, int *rx, int *ry)
{
    Window child;
    return XTranslateCoordinates(x, window, DefaultRootWindow(x), wx, wy, rx, ry, &child);
}

// Moves the pointer to a point of the window (window pixels).
inline void qb_xtest_move(Display *x, Window window, int wx, int wy)
{
    int rx = 0, ry = 0;
    qb_window_to_root(x, window, wx, wy, &rx, &ry);
    XTestFakeMotionEvent(x, DefaultScreen(x), rx, ry, CurrentTime);
    XFlush(x);
}

// Moves to a point of the window and clicks a button there (1 left, 3 right).
inline void qb_xtest_click(Display *x, Window window, int wx, int wy, unsigned int button = 1,
                           int after_ms = 150)
{
    qb_xtest_move(x, window, wx, wy);
    qb_pause_ms(60);
    XTestFakeButtonEvent(x, button, True, CurrentTime);
    XFlush(x);
    qb_pause_ms(60);
    XTestFakeButtonEvent(x, button, False, CurrentTime);
    XFlush(x);
    qb_pause_ms(after_ms);
}

// Size of a window in pixels (0 x 0 when it is gone).
inline void qb_window_size(Display *x, Window window, int *width, int *height)
{
    XWindowAttributes attributes = {};
    *width = *height = 0;
    if(XGetWindowAttributes(x, window, &attributes))
    {
        *width = attributes.width;
        *height = attributes.height;
    }
}

// Reads the window's pixels back from the X server.
inline QB_CAPTURE qb_capture_window(Display *x, Window window)
{
    QB_CAPTURE capture;
    int width, height;
    qb_window_size(x, window, &width, &height);
    if(width <= 0 || height <= 0)
        return capture;
    XImage *image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if(!image)
        return capture;
    capture.width = width;
    capture.height = height;
    capture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for(int y = 0; y < height; y++)
        for(int px = 0; px < width; px++)
        {
            unsigned long pixel = XGetPixel(image, px, y);
            uint8_t *out = &capture.rgb[(static_cast<size_t>(y) * width + px) * 3];
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<uint8_t>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    XDestroyImage(image);
    return capture;
}

// One pixel of a capture; black outside it.
inline void qb_capture_pixel(const QB_CAPTURE &capture, int px, int py, int rgb[3])
{
    rgb[0] = rgb[1] = rgb[2] = 0;
    if(px < 0 || py < 0 || px >= capture.width || py >= capture.height)
        return;
    const uint8_t *in = &capture.rgb[(static_cast<size_t>(py) * capture.width + px) * 3];
    for(int i = 0; i < 3; i++)
        rgb[i] = in[i];
}

// Share of pixels (0..1) that differ by more than tolerance in any channel.
inline double qb_capture_difference(const QB_CAPTURE &a, const QB_CAPTURE &b, int tolerance = 8)
{
    if(a.width != b.width || a.height != b.height || a.rgb.empty())
        return 1.0;
    size_t differing = 0;
    for(size_t i = 0; i < a.rgb.size(); i += 3)
        for(int c = 0; c < 3; c++)
            if(std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance)
            {
                differing++;
                break;
            }
    return double(differing) / double(a.rgb.size() / 3);
}

inline void qb_png_chunk(FILE *file, const char *type, const std::vector<uint8_t> &data)
{
    uint8_t length[4] = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                         uint8_t(data.size())};
    fwrite(length, 1, 4, file);
    fwrite(type, 1, 4, file);
    if(!data.empty())
        fwrite(data.data(), 1, data.size(), file);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    if(!data.empty())
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    uint8_t sum[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    fwrite(sum, 1, 4, file);
}

// Writes a capture as an RGB PNG file; false when it cannot.
inline bool qb_save_capture_png(const QB_CAPTURE &capture, const std::string &path)
{
    if(capture.rgb.empty())
        return false;
    std::vector<uint8_t> raw;
    raw.reserve(capture.rgb.size() + capture.height);
    for(int y = 0; y < capture.height; y++)
    {
        raw.push_back(0);
        const uint8_t *row = &capture.rgb[static_cast<size_t>(y) * capture.width * 3];
        raw.insert(raw.end(), row, row + capture.width * 3);
    }
    uLongf packed_size = compressBound(raw.size());
    std::vector<uint8_t> packed(packed_size);
    if(compress(packed.data(), &packed_size, raw.data(), raw.size()) != Z_OK)
        return false;
    packed.resize(packed_size);
    FILE *file = fopen(path.c_str(), "wb");
    if(!file)
        return false;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    fwrite(signature, 1, 8, file);
    uint32_t w = capture.width, h = capture.height;
    std::vector<uint8_t> header = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w),
                                   uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8), uint8_t(h),
                                   8, 2, 0, 0, 0};
    qb_png_chunk(file, "IHDR", header);
    qb_png_chunk(file, "IDAT", packed);
    qb_png_chunk(file, "IEND", {});
    return fclose(file) == 0;
}

// Keeps a capture as build/artifacts/<name>.png; false when it cannot.
inline bool qb_keep_capture(const QB_CAPTURE &capture, const std::string &name)
{
    std::string dir = qb_build_dir() + "/artifacts";
    mkdir(dir.c_str(), 0755);
    return qb_save_capture_png(capture, dir + "/" + name + ".png");
}

// Captures the window into build/artifacts/<name>.png and returns the capture.
inline QB_CAPTURE qb_keep_screenshot(Display *x, Window window, const std::string &name)
{
    QB_CAPTURE capture = qb_capture_window(x, window);
    qb_keep_capture(capture, name);
    return capture;
}

// ---- menus of the game ------------------------------------------------------

// A menu row's tile: the selected row (and a heading, which is never selected) in
// the full tile colour, the other rows darkened to 70 %.
inline bool qb_e2e_lit_row_colour(const int rgb[3])
{
    return std::abs(rgb[0] - 155) < 12 && std::abs(rgb[1] - 174) < 12 && std::abs(rgb[2] - 208) < 10;
}

inline bool qb_e2e_row_colour(const int rgb[3])
{
    return std::abs(rgb[0] - 113) < 12 && std::abs(rgb[1] - 126) < 12 && std::abs(rgb[2] - 149) < 12;
}

// The lit tile colour within a few steps: the faces of lit tiles have it, while the
// floating words behind the title's menus, drawn faintly over the sky, come near it
// only as the looser colour above and never this close.
inline bool qb_e2e_closely_lit_colour(const int rgb[3])
{
    return std::abs(rgb[0] - 155) <= 4 && std::abs(rgb[1] - 174) <= 4 && std::abs(rgb[2] - 208) <= 4;
}

const int QB_E2E_MENU_CELL = 16;

// The rows of the menu on screen: how many pixels (every second one) of darkened
// and of lit row tiles there are, where the lit ones stand on average, and per
// square cell of QB_E2E_MENU_CELL pixels how many of its pixels (every second one)
// have the lit colour closely: where the lit tiles are.
struct QB_E2E_MENU
{
    int rows = 0;
    int lit = 0;
    int lit_x = -1;
    int lit_y = -1;
    int cells_across = 0;
    std::vector<uint8_t> lit_cells;
};

inline QB_E2E_MENU qb_e2e_read_menu(const QB_CAPTURE &capture)
{
    QB_E2E_MENU menu;
    menu.cells_across = (capture.width + QB_E2E_MENU_CELL - 1) / QB_E2E_MENU_CELL;
    int cells_down = (capture.height + QB_E2E_MENU_CELL - 1) / QB_E2E_MENU_CELL;
    menu.lit_cells.assign(static_cast<size_t>(menu.cells_across) * cells_down, 0);
    long sum_x = 0, sum_y = 0;
    for(int y = 0; y < capture.height; y += 2)
        for(int x = 0; x < capture.width; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            if(qb_e2e_closely_lit_colour(rgb))
                menu.lit_cells[(y / QB_E2E_MENU_CELL) * menu.cells_across + x / QB_E2E_MENU_CELL]++;
            if(qb_e2e_lit_row_colour(rgb))
            {
                menu.lit++;
                sum_x += x;
                sum_y += y;
            }
            else if(qb_e2e_row_colour(rgb))
                menu.rows++;
        }
    if(menu.lit > 0)
    {
        menu.lit_x = int(sum_x / menu.lit);
        menu.lit_y = int(sum_y / menu.lit);
    }
    return menu;
}

// a menu stands on screen
inline bool qb_e2e_menu_shown(const QB_CAPTURE &capture)
{
    return qb_e2e_read_menu(capture).rows >= 200;
}

// A lit tile came or went: a cell where the lit colour covers a good part of what
// is read of it (a tile's face) in one reading and is all but absent in the other.
// The smallest tile, a "<" beside an option, covers at least one such part of a cell
// wherever it stands.
inline bool qb_e2e_lit_tiles_moved(const QB_E2E_MENU &a, const QB_E2E_MENU &b)
{
    if(a.cells_across != b.cells_across || a.lit_cells.size() != b.lit_cells.size())
        return false;
    for(size_t i = 0; i < a.lit_cells.size(); i++)
        if((a.lit_cells[i] >= 8 && b.lit_cells[i] <= 1) || (b.lit_cells[i] >= 8 && a.lit_cells[i] <= 1))
            return true;
    return false;
}

// Another row is lit, or another menu shown: a lit tile that came or went, more or
// fewer lit pixels than a few stray ones of other things in that colour, or a
// quarter more or fewer darkened ones. Where all lit pixels stand on average is no
// measure: a "<" lit beside the options' lit headings moves it by less than the
// floating words do.
inline bool qb_e2e_menu_changed(const QB_E2E_MENU &a, const QB_E2E_MENU &b)
{
    return qb_e2e_lit_tiles_moved(a, b) || std::abs(a.lit - b.lit) > 100 ||
           std::abs(a.rows - b.rows) * 4 > std::max(a.rows, b.rows);
}

// The rows of the menu on screen from top to bottom, each as the lines of the window
// it covers: runs of lines with more than a few pixels of row tiles, lit or not.
inline std::vector<std::pair<int, int>> qb_e2e_menu_row_bands(const QB_CAPTURE &capture)
{
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for(int y = 0; y <= capture.height; y++)
    {
        int tiles = 0;
        for(int x = 0; y < capture.height && x < capture.width; x += 2)
        {
            int rgb[3];
            qb_capture_pixel(capture, x, y, rgb);
            tiles += qb_e2e_lit_row_colour(rgb) || qb_e2e_row_colour(rgb);
        }
        if(tiles >= 8 && start < 0)
            start = y;
        if(tiles < 8 && start >= 0)
        {
            if(y - start >= 6)
                bands.push_back({start, y});
            start = -1;
        }
    }
    return bands;
}

// Which of the rows (as qb_e2e_menu_row_bands reads them) holds the lit tiles, by
// the cells where the lit colour stands closely; -1 when none does. Unlike the
// average place of every lit pixel, the floating words cannot move it.
inline int qb_e2e_lit_row(const QB_E2E_MENU &menu, const std::vector<std::pair<int, int>> &rows)
{
    int lit_row = -1, most = 0;
    for(size_t row = 0; row < rows.size(); row++)
    {
        int count = 0;
        for(size_t i = 0; menu.cells_across > 0 && i < menu.lit_cells.size(); i++)
        {
            int middle = int(i / menu.cells_across) * QB_E2E_MENU_CELL + QB_E2E_MENU_CELL / 2;
            if(menu.lit_cells[i] >= 8 && middle >= rows[row].first && middle < rows[row].second)
                count += menu.lit_cells[i];
        }
        if(count > most)
        {
            lit_row = int(row);
            most = count;
        }
    }
    return lit_row;
}

// The exit question stands on screen: a menu of two rows over a dimmed picture,
// whose own rows (and every other menu's) are too dark to count.
inline bool qb_e2e_exit_question_shown(const QB_CAPTURE &capture)
{
    return !capture.rgb.empty() && qb_e2e_menu_row_bands(capture).size() == 2;
}

// Answers the exit question on screen with EXIT TO OS, its upper row: selects it
// (Down from none, Up from KEEP PLAYING) once the question shows, and chooses it
// with Return once it is lit. False when the window went or no row lit in time.
inline bool qb_answer_exit_question(Display *x, Window window, QB_CAPTURE seen)
{
    auto upper_lit = [&] {
        QB_E2E_MENU menu = qb_e2e_read_menu(seen);
        std::vector<std::pair<int, int>> rows = qb_e2e_menu_row_bands(seen);
        return menu.lit >= 100 && rows.size() == 2 && menu.lit_y < rows[1].first;
    };
    for(int step = 0; step < 3 && !upper_lit(); step++)
    {
        QB_E2E_MENU asked = qb_e2e_read_menu(seen);
        qb_xtest_key(x, asked.lit >= 100 ? XK_Up : XK_Down, 40, 0);
        qb_poll_until(qb_test_seconds(10.0), [&] {
            seen = qb_capture_window(x, window);
            return seen.rgb.empty() || qb_e2e_menu_changed(asked, qb_e2e_read_menu(seen));
        }, 50);
        if(seen.rgb.empty())
            return false;
    }
    if(!upper_lit())
        return false;
    qb_xtest_key(x, XK_Return, 40, 0);
    return true;
}

// Asks the window to close and answers the exit question that the request opens
// (an open one ignores it) with EXIT TO OS. Returns at once when the
// window has gone (a close request during loading ends the program), and without
// answering when no question came within ten seconds of an idle machine (scaled),
// so that callers may ask again.
inline void qb_close_through_exit_dialog(Display *x, Window window)
{
    // sent before the keys on the same connection, the request reaches the program
    // first, so no key can go to the screen under the question
    qb_send_close_request(x, window);
    QB_CAPTURE seen;
    auto question_or_gone = [&] {
        seen = qb_capture_window(x, window);
        return seen.rgb.empty() || qb_e2e_exit_question_shown(seen);
    };
    if(!qb_poll_until(qb_test_seconds(10.0), question_or_gone, 50) || seen.rgb.empty())
        return;
    qb_answer_exit_question(x, window, seen);
}

// Ends the program through its window's close request and the exit question,
// asking (and answering) again until it has ended or the seconds of an idle machine
// (scaled) have passed: a request can come while the program cannot yet take it.
// Its wait status, or -1 when it still runs, with a screenshot of what it showed
// kept as artifacts/missed_exit_<pid>.png (the caller then kills it).
inline int qb_end_through_exit_dialog(Display *x, pid_t pid, double idle_seconds = 60.0,
                                      const char *title = "Quorblex FE")
{
    int status = -1;
    Window window = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(idle_seconds));
    while(status == -1 && std::chrono::steady_clock::now() < until)
    {
        if(Window current = qb_find_window(x, DefaultRootWindow(x), title, pid))
            window = current;
        if(window)
            qb_close_through_exit_dialog(x, window);
        status = qb_wait_for_exit(pid, qb_test_seconds(window ? 5.0 : 0.5));
    }
    if(status == -1 && window)
        qb_keep_screenshot(x, window, "missed_exit_" + std::to_string(pid));
    return status;
}

// The real program under test: its process, the X connection and its window.
struct QB_RUNNING_PROGRAM
{
    pid_t pid = -1;
    Display *x = nullptr;
    Window window = 0;
    std::string out;
};

inline std::string qb_real_path(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    std::string result = resolved ? resolved : "";
    free(resolved);
    return result;
}

// Starts the program with a display and waits until its window is up and start-up
// has changed into the directory beside data/; false (and nothing left running)
// when that does not happen within twenty seconds of an idle machine (scaled).
// A data tree given as data_base (a directory holding data/) is used in place of
// the built one: the program starts in it and start-up stays there.
inline bool qb_start_e2e(QB_RUNNING_PROGRAM *run, const std::vector<std::string> &args = {},
                         const std::string &data_base = "")
{
    run->out = qb_scratch_dir() + "/program_stdout.txt";
    std::string base = data_base.empty() ? qb_build_dir() : data_base;
    run->pid = qb_start_program(data_base.empty() ? qb_scratch_dir() : data_base, run->out, true, args);
    run->x = qb_open_display();
    if(run->pid <= 0 || !run->x)
        return false;
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // a window replaced meanwhile
    std::string cwd_link = "/proc/" + std::to_string(run->pid) + "/cwd";
    bool up = qb_poll_until(qb_test_seconds(20.0), [&] {
        run->window = qb_find_window(run->x, DefaultRootWindow(run->x), "Quorblex FE", run->pid);
        return run->window && qb_real_path(cwd_link) == qb_real_path(base);
    }, 40);
    if(!up)
    {
        ADD_FAILURE() << "the program's window with its start-up done (working directory " << base
                      << ") did not come within " << qb_test_seconds(20.0) << " s; window " << run->window
                      << ", working directory " << qb_real_path(cwd_link);
        qb_kill_program(run->pid);
        run->pid = -1;
        return false;
    }
    return true;
}

// Finds the program's window again (start-up's video-mode change may replace it).
inline Window qb_e2e_window(QB_RUNNING_PROGRAM *run)
{
    if(Window current = qb_find_window(run->x, DefaultRootWindow(run->x), "Quorblex FE", run->pid))
        run->window = current;
    return run->window;
}

// Where a capture that a wait missed with is kept: build/artifacts/missed_<test>_<n>.png.
inline std::string qb_keep_missed_capture(const QB_CAPTURE &capture)
{
    static int missed = 0;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside_a_test";
    std::replace(name.begin(), name.end(), '/', '_'); // a parameterized test's name
    std::string dir = qb_build_dir() + "/artifacts";
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/missed_" + name + "_" + std::to_string(++missed) + ".png";
    return qb_save_capture_png(capture, path) ? path : "(no picture: the window could not be read)";
}

// Polls captures of the window until the condition holds; false after the limit
// (seconds as given: callers scale them). A miss keeps the last capture and says
// where, on standard error, with how long it waited.
template <typename CONDITION>
inline bool qb_e2e_wait_for(QB_RUNNING_PROGRAM *run, double seconds, CONDITION condition)
{
    QB_CAPTURE last;
    if(qb_poll_until(seconds, [&] { return condition(last = qb_capture_window(run->x, qb_e2e_window(run))); }, 50))
        return true;
    std::fprintf(stderr, "waited %.1f s for a picture in vain; the last one seen is %s\n", seconds,
                 qb_keep_missed_capture(last).c_str());
    return false;
}

// Waits for a picture the condition accepts for idle_seconds of an idle machine
// (scaled); a miss fails the test, naming what was awaited and keeping what was seen.
template <typename CONDITION>
inline bool qb_e2e_await(QB_RUNNING_PROGRAM *run, const std::string &what, double idle_seconds, CONDITION condition)
{
    QB_CAPTURE last;
    double seconds = qb_test_seconds(idle_seconds);
    if(qb_poll_until(seconds, [&] { return condition(last = qb_capture_window(run->x, qb_e2e_window(run))); }, 50))
        return true;
    ADD_FAILURE() << "waited " << seconds << " s for " << what << "; the last picture seen ("
                  << last.width << "x" << last.height << ") is kept as " << qb_keep_missed_capture(last);
    return false;
}

// Waits for the program to end by itself; its wait status, or -1 (then it is killed).
inline int qb_e2e_wait_for_exit(QB_RUNNING_PROGRAM *run, double seconds)
{
    int status = qb_wait_for_exit(run->pid, seconds);
    if(status == -1)
        qb_kill_program(run->pid);
    run->pid = -1;
    return status;
}

// Ends whatever is left of a run (for the end of a test, pass or fail).
inline void qb_e2e_finish(QB_RUNNING_PROGRAM *run)
{
    if(run->pid > 0)
        qb_kill_program(run->pid);
    run->pid = -1;
    if(run->x)
        XCloseDisplay(run->x);
    run->x = nullptr;
}

#endif
