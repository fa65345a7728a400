// Whole start-up of the real program as a new user meets it: a private Xvfb (with
// and without the openbox window manager; without one, also with a private sound
// server, as a desktop has), a fresh home directory, and the time from
// exec to the first frame after loading, seen from outside as the moment the load
// icon in the lower right corner gives way to the game's own picture. After that
// frame the run also reports the program's processor use over a few idle seconds
// (percent of one core, all threads) and its peak resident memory, and the seconds
// of each start-up phase the program wrote to its debug log. The bare window runs
// beside it: Allegro's own time to a first picture of that size, which no start of
// the game's can go below.
#include "bench_program.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using bench_clock = std::chrono::steady_clock;

static constexpr double bench_idle_seconds = 3.0;
static constexpr int bench_attempts = 3;
/* the phases the program writes to its debug log, in order */
static const char *const bench_phases[] = {"program loaded", "Allegro and the settings files",
                                           "image and font add-ons", "audio and input devices",
                                           "primitives, timer and queue", "display", "game settings", "graphics",
                                           "characters and atlases", "fonts", "sounds", "dictionary",
                                           "profile, records and levels", "title screen", "first frame"};
/* finer phases within those above: each is reported alone, and its seconds count
   also towards the next phase of the list above, which then covers all of its time */
static const char *const bench_inner_phases[] = {"window",
                                                 "animations",
                                                 "bitmaps and box",
                                                 "font teen 24",
                                                 "font teen_outline 24",
                                                 "font teen 14",
                                                 "font teen_outline 14",
                                                 "font teen 40",
                                                 "font teen_outline 40",
                                                 "font teen 12"};

/* Bright pixels in the window's lower right quarter, where the load icon sits;
   -1 when the window cannot be read. The first picture after loading starts a fade
   in from black, so it has none there. */
int bright_pixels_lower_right(Display *d, Window window)
{
    XWindowAttributes attributes = {};
    if(!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
        return -1;
    int w = attributes.width / 2, h = attributes.height / 2;
    XImage *image = XGetImage(d, window, w, h, w, h, AllPlanes, ZPixmap);
    if(!image)
        return -1;
    int count = 0;
    for(int y = 0; y < h; y++)
        for(int x = 0; x < w; x++)
        {
            unsigned long pixel = XGetPixel(image, x, y);
            if(((pixel >> 16) & 0xff) > 48 || ((pixel >> 8) & 0xff) > 48 || (pixel & 0xff) > 48)
                count++;
        }
    XDestroyImage(image);
    return count;
}

struct BENCH_RUN
{
    double seconds = -1.0;
    double idle_percent = 0.0;
    double peak_mb = 0.0;
    std::vector<std::pair<std::string, double>> phases; /* from the program's debug log */
};

/* The phases the program wrote: "start-up: <phase> <at> s (+<took> s)". */
std::vector<std::pair<std::string, double>> read_phases(const std::string &path)
{
    std::vector<std::pair<std::string, double>> phases;
    std::ifstream in(path);
    std::string line;
    while(std::getline(in, line))
    {
        size_t plus = line.rfind("(+");
        size_t at = line.rfind(' ', line.rfind(" s (+") - 1);
        if(line.rfind("start-up: ", 0) != 0 || plus == std::string::npos || at == std::string::npos || at < 10)
            continue;
        phases.emplace_back(line.substr(10, at - 10), atof(line.c_str() + plus + 2));
    }
    return phases;
}

/* One start: exec, wait for the icon, then for the first picture without it. */
BENCH_RUN run_once(const std::string &display)
{
    BENCH_RUN result;
    BENCH_SCRATCH_FOLDER scratch;
    if(!bench_scratch_folder_create(&scratch, "bench_startup"))
        return result;
    std::string home = scratch.path;
    Display *d = XOpenDisplay(display.c_str());
    if(!d)
    {
        bench_scratch_folder_destroy(&scratch);
        return result;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    auto start = bench_clock::now();
    pid_t pid = bench_start_program(bench_program_dir() + "/quorblex", display, home, home + "/debug.log");
    bool icon_seen = false;
    while(bench_clock::now() - start < std::chrono::seconds(60) && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        Window window = bench_find_window(d, DefaultRootWindow(d));
        int bright = window ? bright_pixels_lower_right(d, window) : -1;
        if(bright > 0)
            icon_seen = true;
        else if(bright == 0 && icon_seen)
        {
            result.seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
            break;
        }
        bench_pause_ms(2);
    }
    if(result.seconds > 0.0)
    {
        double before = bench_cpu_seconds(pid);
        bench_pause_ms(static_cast<int>(bench_idle_seconds * 1000));
        result.idle_percent = 100.0 * (bench_cpu_seconds(pid) - before) / bench_idle_seconds;
        result.peak_mb = bench_peak_rss_mb(pid);
    }
    bench_stop_process(pid);
    result.phases = read_phases(home + "/debug.log");
    XCloseDisplay(d);
    bench_scratch_folder_destroy(&scratch);
    return result;
}

/* Whether the window shows the bare window's colour in its centre. */
bool shows_bare_colour(Display *d, Window window)
{
    XWindowAttributes attributes = {};
    if(!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage *image = XGetImage(d, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    if(!image)
        return false;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    auto near = [](unsigned long value, int wanted) { return std::abs(static_cast<int>(value & 0xff) - wanted) <= 2; };
    return near(pixel >> 16, 128) && near(pixel >> 8, 64) && near(pixel, 32);
}

/* One start of the bare window: exec to its first picture, then its peak memory. */
BENCH_RUN run_bare_once(const std::string &display)
{
    BENCH_RUN result;
    BENCH_SCRATCH_FOLDER scratch;
    if(!bench_scratch_folder_create(&scratch, "bench_startup"))
        return result;
    Display *d = XOpenDisplay(display.c_str());
    if(!d)
    {
        bench_scratch_folder_destroy(&scratch);
        return result;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    auto start = bench_clock::now();
    pid_t pid = bench_start_program(bench_program_dir() + "/bare_window", display, scratch.path, "");
    while(bench_clock::now() - start < std::chrono::seconds(60) && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        Window window = bench_find_window(d, DefaultRootWindow(d));
        if(window && shows_bare_colour(d, window))
        {
            result.seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
            break;
        }
        bench_pause_ms(2);
    }
    if(result.seconds > 0.0)
        result.peak_mb = bench_peak_rss_mb(pid);
    bench_stop_process(pid);
    XCloseDisplay(d);
    bench_scratch_folder_destroy(&scratch);
    return result;
}

/* A private X server, with openbox when asked; false (the benchmark skipped) without one. */
bool start_x_server_or_skip(benchmark::State &state, BENCH_X_SERVER *x, bool with_window_manager)
{
    if(bench_start_x_server(x, with_window_manager))
        return true;
    bench_stop_x_server(x);
    state.SkipWithError(with_window_manager ? "no Xvfb with openbox" : "no Xvfb");
    return false;
}

/* Under a heavy load the short fade from black can pass between two looks: such a
   start is made again, a few times, rather than ending the benchmark. */
BENCH_RUN run_with_attempts(BENCH_RUN (*once)(const std::string &display), const std::string &display)
{
    BENCH_RUN run;
    for(int attempt = 0; attempt < bench_attempts && run.seconds < 0.0; attempt++)
        run = once(display);
    return run;
}

void bare_window(benchmark::State &state, bool with_window_manager)
{
    BENCH_X_SERVER x;
    if(!start_x_server_or_skip(state, &x, with_window_manager))
        return;
    double peak = 0.0;
    for(auto _ : state)
    {
        BENCH_RUN run = run_with_attempts(run_bare_once, x.display);
        if(run.seconds < 0.0)
        {
            state.SkipWithError("the bare window did not appear");
            break;
        }
        state.SetIterationTime(run.seconds);
        peak = run.peak_mb > peak ? run.peak_mb : peak;
    }
    bench_stop_x_server(&x);
    state.counters["peak_rss_mb"] = peak;
}

void startup(benchmark::State &state, bool with_window_manager, bool with_sound_server)
{
    BENCH_X_SERVER x;
    if(!start_x_server_or_skip(state, &x, with_window_manager))
        return;
    BENCH_SOUND_SERVER sound;
    if(with_sound_server && !bench_start_sound_server(&sound))
    {
        bench_stop_sound_server(&sound);
        bench_stop_x_server(&x);
        state.SkipWithError("no PulseAudio server");
        return;
    }
    double idle = 0.0, peak = 0.0;
    /* every repetition reports the same counters, or the statistics cannot be made */
    std::map<std::string, double> phase_seconds;
    for(const char *phase : bench_phases)
        phase_seconds[phase] = 0.0;
    for(const char *phase : bench_inner_phases)
        phase_seconds[phase] = 0.0;
    for(auto _ : state)
    {
        BENCH_RUN run = run_with_attempts(run_once, x.display);
        if(run.seconds < 0.0)
        {
            state.SkipWithError("the loaded screen did not appear");
            break;
        }
        state.SetIterationTime(run.seconds);
        idle += run.idle_percent;
        peak = run.peak_mb > peak ? run.peak_mb : peak;
        double inner = 0.0;
        for(const auto &phase : run.phases)
        {
            bool is_inner = std::find(std::begin(bench_inner_phases), std::end(bench_inner_phases), phase.first) !=
                            std::end(bench_inner_phases);
            phase_seconds[phase.first] = phase.second + (is_inner ? 0.0 : inner);
            inner = is_inner ? inner + phase.second : 0.0;
        }
    }
    if(with_sound_server)
        bench_stop_sound_server(&sound);
    bench_stop_x_server(&x);
    state.counters["idle_cpu_percent"] = benchmark::Counter(idle / static_cast<double>(state.iterations()));
    state.counters["peak_rss_mb"] = peak;
    for(const char *phase : bench_phases)
        state.counters[phase] = phase_seconds[phase];
    for(const char *phase : bench_inner_phases)
        state.counters[phase] = phase_seconds[phase];
}

void BM_StartupNoWindowManager(benchmark::State &state)
{
    startup(state, false, false);
}
BENCHMARK(BM_StartupNoWindowManager)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_StartupNoWindowManagerSoundServer(benchmark::State &state)
{
    startup(state, false, true);
}
BENCHMARK(BM_StartupNoWindowManagerSoundServer)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_StartupOpenbox(benchmark::State &state)
{
    startup(state, true, false);
}
BENCHMARK(BM_StartupOpenbox)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_BareWindowNoWindowManager(benchmark::State &state)
{
    bare_window(state, false);
}
BENCHMARK(BM_BareWindowNoWindowManager)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_BareWindowOpenbox(benchmark::State &state)
{
    bare_window(state, true);
}
BENCHMARK(BM_BareWindowOpenbox)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace
