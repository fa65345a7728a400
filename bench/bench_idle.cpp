// Processor use of the real program while nobody touches it, under a private Xvfb
// without a window manager: at the title (which animates), in a running casual
// game (which animates) and at that game paused (whose picture stands still),
// percent of one core over a few seconds, all threads. The way to the paused game is driven with XTest keys, as a player goes.
// A benchmark argument of 1 measures the program named by BENCH_IDLE_PROGRAM in
// place of the built one, for a comparison with another build.
#include "bench_program.h"
#include "bench_scratch.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace
{

using idle_clock = std::chrono::steady_clock;

static constexpr double idle_seconds = 3.0;
static constexpr size_t idle_profile_size = 1516;
static constexpr int idle_attempts = 3;

/* pixels of the window (every second one) within 20 of the colour; -1 when unreadable */
int pixels_like(Display *d, int r, int g, int b)
{
    Window window = bench_find_window(d, DefaultRootWindow(d));
    XWindowAttributes attributes = {};
    if(!window || !XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
        return -1;
    XImage *image = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if(!image)
        return -1;
    int count = 0;
    for(int y = 0; y < attributes.height; y += 2)
        for(int x = 0; x < attributes.width; x += 2)
        {
            unsigned long pixel = XGetPixel(image, x, y);
            int pr = (pixel >> 16) & 0xff, pg = (pixel >> 8) & 0xff, pb = pixel & 0xff;
            count += abs(pr - r) < 20 && abs(pg - g) < 20 && abs(pb - b) < 20;
        }
    XDestroyImage(image);
    return count;
}

bool wait_until(double seconds, const std::function<bool()> &condition)
{
    auto until = idle_clock::now() + std::chrono::duration<double>(seconds);
    while(idle_clock::now() < until)
    {
        if(condition())
            return true;
        bench_pause_ms(100);
    }
    return false;
}

void key(Display *d, KeySym sym)
{
    KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XFlush(d);
    bench_pause_ms(60);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XFlush(d);
    bench_pause_ms(120);
}

/* Down n times from no selection, then Return: the n-th row of the menu on screen */
void choose_row(Display *d, int n)
{
    for(int i = 0; i < n; i++)
        key(d, XK_Down);
    key(d, XK_Return);
    bench_pause_ms(600);
}

void put_u32(std::string &bytes, size_t offset, uint32_t value)
{
    for(int i = 0; i < 4; i++)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

/* a home past the first-run setup with a profile that skips the tutorials */
bool prepare_home(const std::string &home)
{
    std::string data = home + "/.local/share/Quorblex/data";
    if(system(("mkdir -p '" + data + "'").c_str()) != 0)
        return false;
    std::ofstream(data + "/user_data.ini") << "[Preferences]\nFirst Run=0\n";
    std::string profile(idle_profile_size, '\0');
    profile.replace(0, 4, "QBRP");
    profile[15] = 1;
    profile.replace(16, 5, "GUEST");
    for(int slot = 0; slot < 64; slot++)
        put_u32(profile, 936 + 9 * slot, 0xffffffffu);
    put_u32(profile, 1512, 0x40);
    std::ofstream(data + "/profile.dat", std::ios::binary) << profile;
    return true;
}

double idle_percent(pid_t pid)
{
    double before = bench_cpu_seconds(pid);
    bench_pause_ms(static_cast<int>(idle_seconds * 1000));
    return 100.0 * (bench_cpu_seconds(pid) - before) / idle_seconds;
}

struct IDLE_RUN
{
    double title = -1.0;
    double playing = -1.0;
    double paused = -1.0;
};

/* the faces of the logo's Q and X: the title's menu */
bool title_shown(Display *d)
{
    return pixels_like(d, 0xff, 0x6b, 0x6b) > 10 && pixels_like(d, 0xff, 0x7e, 0xdb) > 10;
}

/* the life meter's frame at full and at half brightness */
bool board_shown(Display *d)
{
    return pixels_like(d, 0, 164, 70) > 300;
}

bool board_dimmed(Display *d)
{
    return !board_shown(d) && pixels_like(d, 0, 82, 35) > 300;
}

/* The way from the title to the paused game, measuring at each stop. */
IDLE_RUN drive_program(Display *d, pid_t pid)
{
    IDLE_RUN result;
    if(!wait_until(60.0, [&] { return title_shown(d); }))
        return result;
    XTestFakeMotionEvent(d, DefaultScreen(d), 2, 2, CurrentTime);
    XFlush(d);
    bench_pause_ms(1000);
    result.title = idle_percent(pid);
    choose_row(d, 1); // GAME
    choose_row(d, 1); // PLAY
    choose_row(d, 2); // CASUAL
    choose_row(d, 2); // START GAME
    if(!wait_until(30.0, [&] { return board_shown(d); }))
        return result;
    bench_pause_ms(1500);
    result.playing = idle_percent(pid);
    key(d, XK_Escape);
    if(!wait_until(10.0, [&] { return board_dimmed(d); }))
        return result;
    bench_pause_ms(1000);
    result.paused = idle_percent(pid);
    return result;
}

IDLE_RUN run_once(const std::string &program, const std::string &display)
{
    IDLE_RUN result;
    BENCH_SCRATCH_FOLDER home;
    if(!bench_scratch_folder_create(&home, "bench_idle"))
        return result;
    Display *d = prepare_home(home.path) ? XOpenDisplay(display.c_str()) : nullptr;
    if(d)
    {
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        pid_t pid = bench_start_program(program, display, home.path, "");
        result = drive_program(d, pid);
        bench_stop_process(pid);
        XCloseDisplay(d);
    }
    bench_scratch_folder_destroy(&home);
    return result;
}

void BM_IdleTitleAndPausedGame(benchmark::State &state)
{
    const char *other = getenv("BENCH_IDLE_PROGRAM");
    if(state.range(0) == 1 && !other)
    {
        state.SkipWithError("BENCH_IDLE_PROGRAM names no program");
        return;
    }
    std::string program = state.range(0) == 1 ? std::string(other) : bench_program_dir() + "/quorblex";
    BENCH_X_SERVER x;
    if(!bench_start_x_server(&x, false))
    {
        bench_stop_x_server(&x);
        state.SkipWithError("no Xvfb");
        return;
    }
    double title = 0.0, playing = 0.0, paused = 0.0;
    for(auto _ : state)
    {
        /* under a heavy load a key can reach a menu before it takes keys and the
           way to the paused game is lost; such a run is made again rather than
           ending the benchmark */
        IDLE_RUN run;
        auto start = idle_clock::now();
        for(int attempt = 0; attempt < idle_attempts && (run.title < 0.0 || run.paused < 0.0); attempt++)
        {
            start = idle_clock::now();
            run = run_once(program, x.display);
        }
        if(run.title < 0.0 || run.paused < 0.0)
        {
            state.SkipWithError("the paused game was not reached");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(idle_clock::now() - start).count());
        title += run.title;
        playing += run.playing;
        paused += run.paused;
    }
    bench_stop_x_server(&x);
    double n = static_cast<double>(state.iterations());
    state.counters["title_cpu_percent"] = n > 0 ? title / n : 0.0;
    state.counters["playing_cpu_percent"] = n > 0 ? playing / n : 0.0;
    state.counters["paused_cpu_percent"] = n > 0 ? paused / n : 0.0;
}
BENCHMARK(BM_IdleTitleAndPausedGame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond);

} // namespace
