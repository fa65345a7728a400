// Real X input and window captures for end-to-end tests: key presses and mouse
// clicks go through the XTest extension (the way a person's keyboard reaches the
// program), captures read the window back from the X server and keep PNG files.
#ifndef QB_TEST_XINPUT_H
#define QB_TEST_XINPUT_H

#include "support/program.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <zlib.h>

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

// Asks the window to close and answers the exit dialog that the request opens with
// EXIT TO OS: Down selects it, Return chooses it.
inline void qb_close_through_exit_dialog(Display *x, Window window)
{
    qb_send_close_request(x, window);
    qb_pause_ms(300);
    qb_xtest_key(x, XK_Down);
    qb_xtest_key(x, XK_Return);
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

// Captures the window into build/artifacts/<name>.png and returns the capture.
inline QB_CAPTURE qb_keep_screenshot(Display *x, Window window, const std::string &name)
{
    QB_CAPTURE capture = qb_capture_window(x, window);
    std::string dir = qb_build_dir() + "/artifacts";
    mkdir(dir.c_str(), 0755);
    qb_save_capture_png(capture, dir + "/" + name + ".png");
    return capture;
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
// when that does not happen within twenty seconds.
// A data tree given as data_base (a directory holding data/) is used in place of
// the built one: the program starts in it and start-up stays there.
inline bool qb_start_e2e(QB_RUNNING_PROGRAM *run, const std::vector<std::string> &args = {},
                         const std::string &data_base = "")
{
    run->out = qb_scratch_dir() + "/program_stdout.txt";
    std::string base = data_base.empty() ? qb_build_dir() : data_base;
    run->pid = qb_start_program(data_base.empty() ? qb_scratch_dir() : data_base, run->out, true, args);
    run->x = XOpenDisplay(nullptr);
    if(run->pid <= 0 || !run->x)
        return false;
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // a window replaced meanwhile
    run->window = qb_wait_for_window(run->x, "Quorblex FE");
    std::string cwd_link = "/proc/" + std::to_string(run->pid) + "/cwd";
    for(int i = 0; i < 500 && qb_real_path(cwd_link) != qb_real_path(base); i++)
        qb_pause_ms(40);
    if(!run->window || qb_real_path(cwd_link) != qb_real_path(base))
    {
        qb_kill_program(run->pid);
        run->pid = -1;
        return false;
    }
    return true;
}

// Finds the program's window again (start-up's video-mode change may replace it).
inline Window qb_e2e_window(QB_RUNNING_PROGRAM *run)
{
    if(Window current = qb_find_window(run->x, DefaultRootWindow(run->x), "Quorblex FE"))
        run->window = current;
    return run->window;
}

// Polls captures of the window until the condition holds; false after the limit.
template <typename CONDITION>
inline bool qb_e2e_wait_for(QB_RUNNING_PROGRAM *run, double seconds, CONDITION condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do
    {
        if(condition(qb_capture_window(run->x, qb_e2e_window(run))))
            return true;
        qb_pause_ms(100);
    } while(std::chrono::steady_clock::now() < until);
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
