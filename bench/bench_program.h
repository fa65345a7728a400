// Shared steps of the benchmarks that run the real program from outside: a private
// X server (optionally with the openbox window manager), the program started in a
// scratch home, its window found by title, and its processor time and peak memory
// read from /proc.
#ifndef QB_BENCH_PROGRAM_H
#define QB_BENCH_PROGRAM_H

#include "bench_scratch.h"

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
#include <sstream>
#include <string>
#include <thread>

static constexpr const char *bench_window_title = "Quorblex FE";

/* A private X server; its display name comes back through -displayfd. */
struct BENCH_X_SERVER
{
    pid_t server = -1;
    pid_t window_manager = -1;
    std::string display;
};

/* The folder of the running benchmark, where the program is built too. */
inline std::string bench_program_dir()
{
    char path[4096] = {};
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, n > 0 ? static_cast<size_t>(n) : 0);
    return text.substr(0, text.rfind('/'));
}

inline void bench_pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/* Asks the process to end, and kills it when it has not after two seconds. */
inline void bench_stop_process(pid_t pid)
{
    if(pid <= 0)
        return;
    kill(pid, SIGTERM);
    for(int i = 0; i < 100; i++)
    {
        if(waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        bench_pause_ms(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

/* Waits up to five seconds until a window manager has announced itself on the root window. */
inline bool bench_window_manager_up(const std::string &display)
{
    Display *d = XOpenDisplay(display.c_str());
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
            bench_pause_ms(20);
    }
    XCloseDisplay(d);
    return up;
}

/* Starts Xvfb at 1024x768 and, when asked, openbox on it; false when either fails. */
inline bool bench_start_x_server(BENCH_X_SERVER *x, bool with_window_manager)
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
    return bench_window_manager_up(x->display);
}

/* Stops the window manager and the server, whichever was started. */
inline void bench_stop_x_server(BENCH_X_SERVER *x)
{
    bench_stop_process(x->window_manager);
    bench_stop_process(x->server);
}

/* A private PulseAudio server with a null sink, as a desktop's sound server stands
   in for it; programs started while it runs reach it through PULSE_SERVER. */
struct BENCH_SOUND_SERVER
{
    pid_t server = -1;
    BENCH_SCRATCH_FOLDER folder;
    std::string previous; /* PULSE_SERVER as it was, restored on stopping */
    bool had_previous = false;
};

/* Starts the server in a scratch folder and points PULSE_SERVER at it; false when it
   does not come up within five seconds. */
inline bool bench_start_sound_server(BENCH_SOUND_SERVER *sound)
{
    const char *previous = getenv("PULSE_SERVER");
    sound->had_previous = previous != nullptr;
    sound->previous = previous ? previous : "";
    if(!bench_scratch_folder_create(&sound->folder, "bench_sound"))
        return false;
    const std::string &folder = sound->folder.path;
    std::string socket = folder + "/pulse/native";
    sound->server = fork();
    if(sound->server == 0)
    {
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (folder + "/pulse").c_str(), 1);
        setenv("PULSE_STATE_PATH", (folder + "/state").c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
               "--load=module-null-sink", "--load=module-native-protocol-unix", static_cast<char *>(nullptr));
        _exit(127);
    }
    for(int i = 0; i < 250; i++)
    {
        if(access(socket.c_str(), F_OK) == 0)
        {
            setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
            return true;
        }
        bench_pause_ms(20);
    }
    return false;
}

/* Stops the server, removes its folder and puts PULSE_SERVER back as it was. */
inline void bench_stop_sound_server(BENCH_SOUND_SERVER *sound)
{
    if(sound->had_previous)
        setenv("PULSE_SERVER", sound->previous.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    bench_stop_process(sound->server);
    sound->server = -1;
    bench_scratch_folder_destroy(&sound->folder);
}

/* The program's window below root, found by its title; 0 when there is none yet. */
inline Window bench_find_window(Display *d, Window root)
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
            found = bench_find_window(d, children[i]);
    }
    if(children)
        XFree(children);
    return found;
}

/* Starts the program on the display with home as its home and working directory, its output
   dropped; with a debug log path, the framework's debug log goes there. The cache folder stays
   the user's: the OpenGL driver keeps its compiled shaders there, warm for every start after a
   player's first, as they were for the figures measured before. */
inline pid_t bench_start_program(const std::string &program, const std::string &display, const std::string &home,
                                 const std::string &debug_log)
{
    pid_t pid = fork();
    if(pid == 0)
    {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        if(!debug_log.empty())
            setenv("R7F_DEBUG_LOG", debug_log.c_str(), 1);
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
inline double bench_cpu_seconds(pid_t pid)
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
inline double bench_peak_rss_mb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while(std::getline(in, line))
        if(line.rfind("VmHWM:", 0) == 0)
            return atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

#endif
