// Whole start-up of the real program as a new user meets it: a private Xvfb (with
// and without the openbox window manager), a fresh home directory, and the time from
// exec to the first frame after loading, seen from outside as the moment the load
// icon in the lower right corner gives way to the game's own picture. After that
// frame the run also reports the program's processor use over a few idle seconds
// (percent of one core, all threads) and its peak resident memory, and the seconds
// of each start-up phase the program wrote to its debug log.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

static constexpr const char *bench_window_title = "Quorblex FE";
static constexpr double bench_idle_seconds = 3.0;
static constexpr int bench_attempts = 3;
/* the phases the program writes to its debug log, in order */
static const char *const bench_phases[] = {"program loaded", "Allegro and the settings files",
                                           "image and font add-ons", "audio and input devices",
                                           "primitives, timer and queue", "display", "game settings", "graphics",
                                           "characters and atlases", "fonts", "sounds", "dictionary",
                                           "profile, records and levels", "title screen", "first frame"};

std::string program_dir()
{
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
    return text.substr(0, text.rfind('/'));
}

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void stop_process(pid_t pid)
{
    if(pid <= 0)
        return;
    kill(pid, SIGTERM);
    for(int i = 0; i < 100; i++)
    {
        if(waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        pause_ms(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/* A private X server; its display name comes back through -displayfd. */
struct BENCH_X_SERVER
{
    pid_t server = -1;
    pid_t window_manager = -1;
    std::string display;
};

bool start_x_server(BENCH_X_SERVER *x, bool with_window_manager)
{
    int fds[2];
    if(pipe(fds) != 0)
        return false;
    x->server = fork();
    if(x->server == 0)
    {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[32] = {};
    ssize_t got = read(fds[0], number, sizeof(number) - 1);
    close(fds[0]);
    if(got <= 0)
        return false;
    x->display = ":" + std::to_string(atoi(number));
    if(!with_window_manager)
        return true;
    x->window_manager = fork();
    if(x->window_manager == 0)
    {
        setenv("DISPLAY", x->display.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    Display *d = XOpenDisplay(x->display.c_str());
    if(!d)
        return false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool up = false;
    for(int i = 0; i < 250 && !up; i++)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        if(XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
                              &after, &data) == Success &&
           data)
        {
            up = count > 0;
            XFree(data);
        }
        if(!up)
            pause_ms(20);
    }
    XCloseDisplay(d);
    return up;
}

void stop_x_server(BENCH_X_SERVER *x)
{
    stop_process(x->window_manager);
    stop_process(x->server);
}

Window find_window(Display *d, Window root)
{
    Window parent, *children = nullptr;
    unsigned int count = 0;
    if(!XQueryTree(d, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for(unsigned int i = 0; i < count && !found; i++)
    {
        XTextProperty name = {};
        if(XGetTextProperty(d, children[i], &name, XInternAtom(d, "_NET_WM_NAME", False)) && name.value)
        {
            found = strcmp(reinterpret_cast<char *>(name.value), bench_window_title) == 0 ? children[i] : 0;
            XFree(name.value);
        }
        if(!found)
            found = find_window(d, children[i]);
    }
    if(children)
        XFree(children);
    return found;
}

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

pid_t start_program(const std::string &display, const std::string &home)
{
    std::string program = program_dir() + "/quorblex";
    pid_t pid = fork();
    if(pid == 0)
    {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("R7F_DEBUG_LOG", (home + "/debug.log").c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if(chdir(home.c_str()) != 0)
            _exit(111);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(112);
    }
    return pid;
}

/* Processor seconds used so far by every thread of the process. */
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end = text.rfind(')');
    if(end == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0.0;
    for(int i = 3; i <= 15 && fields >> field; i++)
        if(i == 14 || i == 15)
            ticks += atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/* Peak resident memory in MB (VmHWM). */
double peak_rss_mb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while(std::getline(in, line))
        if(line.rfind("VmHWM:", 0) == 0)
            return atof(line.c_str() + 6) / 1024.0;
    return 0.0;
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
    char home_template[] = "/tmp/bench_startup.XXXXXX";
    if(!mkdtemp(home_template))
        return result;
    std::string home = home_template;
    Display *d = XOpenDisplay(display.c_str());
    if(!d)
        return result;
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    auto start = bench_clock::now();
    pid_t pid = start_program(display, home);
    bool icon_seen = false;
    while(bench_clock::now() - start < std::chrono::seconds(60) && waitpid(pid, nullptr, WNOHANG) == 0)
    {
        Window window = find_window(d, DefaultRootWindow(d));
        int bright = window ? bright_pixels_lower_right(d, window) : -1;
        if(bright > 0)
            icon_seen = true;
        else if(bright == 0 && icon_seen)
        {
            result.seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
            break;
        }
        pause_ms(2);
    }
    if(result.seconds > 0.0)
    {
        double before = cpu_seconds(pid);
        pause_ms(static_cast<int>(bench_idle_seconds * 1000));
        result.idle_percent = 100.0 * (cpu_seconds(pid) - before) / bench_idle_seconds;
        result.peak_mb = peak_rss_mb(pid);
    }
    stop_process(pid);
    result.phases = read_phases(home + "/debug.log");
    XCloseDisplay(d);
    std::string remove = "rm -rf '" + home + "'";
    if(system(remove.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", home.c_str());
    return result;
}

void startup(benchmark::State &state, bool with_window_manager)
{
    BENCH_X_SERVER x;
    if(!start_x_server(&x, with_window_manager))
    {
        stop_x_server(&x);
        state.SkipWithError(with_window_manager ? "no Xvfb with openbox" : "no Xvfb");
        return;
    }
    double idle = 0.0, peak = 0.0;
    /* every repetition reports the same counters, or the statistics cannot be made */
    std::map<std::string, double> phase_seconds;
    for(const char *phase : bench_phases)
        phase_seconds[phase] = 0.0;
    for(auto _ : state)
    {
        /* under a heavy load the short fade from black can pass between two
           looks; such a start is made again rather than ending the benchmark */
        BENCH_RUN run;
        for(int attempt = 0; attempt < bench_attempts && run.seconds < 0.0; attempt++)
            run = run_once(x.display);
        if(run.seconds < 0.0)
        {
            state.SkipWithError("the loaded screen did not appear");
            break;
        }
        state.SetIterationTime(run.seconds);
        idle += run.idle_percent;
        peak = run.peak_mb > peak ? run.peak_mb : peak;
        for(const auto &phase : run.phases)
            phase_seconds[phase.first] = phase.second;
    }
    stop_x_server(&x);
    state.counters["idle_cpu_percent"] = benchmark::Counter(idle / static_cast<double>(state.iterations()));
    state.counters["peak_rss_mb"] = peak;
    for(const char *phase : bench_phases)
        state.counters[phase] = phase_seconds[phase];
}

void BM_StartupNoWindowManager(benchmark::State &state)
{
    startup(state, false);
}
BENCHMARK(BM_StartupNoWindowManager)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_StartupOpenbox(benchmark::State &state)
{
    startup(state, true);
}
BENCHMARK(BM_StartupOpenbox)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace
