// Helpers for tests that run the real program: start it in a directory with its
// standard output in a file, wait for it, find its window and ask it to close.
#ifndef QB_TEST_PROGRAM_H
#define QB_TEST_PROGRAM_H

#include "support/test_env.h"

// GoogleTest before Xlib, whose macros (None, Bool) clash with it
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

inline std::string qb_program()
{
    return qb_build_dir() + "/quorblex";
}

// Starts the program file (an installed copy, say) in dir with stdout into a file;
// returns its pid.
inline pid_t qb_start_program_file(const std::string &path, const std::string &dir, const std::string &out,
                                   bool with_display, const std::vector<std::string> &args = {})
{
    pid_t pid = fork();
    if(pid == 0)
    {
        if(!with_display)
            unsetenv("DISPLAY");
        if(chdir(dir.c_str()) != 0)
            _exit(111);
        FILE *file = freopen(out.c_str(), "w", stdout);
        (void)file;
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(path.c_str()));
        for(const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(112);
    }
    return pid;
}

// Starts the built program in dir with stdout into a file; returns its pid.
inline pid_t qb_start_program(const std::string &dir, const std::string &out, bool with_display,
                              const std::vector<std::string> &args = {})
{
    return qb_start_program_file(qb_program(), dir, out, with_display, args);
}

// Waits up to the limit (seconds as given, not scaled); returns the wait status, or
// -1 when it is still running.
inline int qb_wait_for_exit(pid_t pid, double seconds)
{
    int status = -1;
    qb_poll_until(seconds, [&] {
        int now = 0;
        if(waitpid(pid, &now, WNOHANG) != pid)
            return false;
        status = now;
        return true;
    }, 20);
    return status;
}

// The process id a window announces in _NET_WM_PID; 0 when it has none.
inline pid_t qb_window_pid(Display *x, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    pid_t pid = 0;
    if(XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                          &count, &after, &data) == Success &&
       data)
    {
        if(format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// A window below root with this title and, when pid is given, of that process:
// another program still on the server must not get the requests meant for this one.
inline Window qb_find_window(Display *x, Window root, const char *title, pid_t pid = 0)
{
    Window parent, *children = nullptr;
    unsigned int count = 0;
    if(!XQueryTree(x, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for(unsigned int i = 0; i < count && !found; i++)
    {
        XTextProperty name = {};
        if(XGetTextProperty(x, children[i], &name, XInternAtom(x, "_NET_WM_NAME", False)) && name.value)
        {
            std::string text(reinterpret_cast<char *>(name.value), name.nitems);
            if(text == title && (pid == 0 || qb_window_pid(x, children[i]) == pid))
                found = children[i];
            XFree(name.value);
        }
        if(!found)
            found = qb_find_window(x, children[i], title, pid);
    }
    if(children)
        XFree(children);
    return found;
}

// Polls for the window for up to ten seconds of an idle machine (scaled).
inline Window qb_wait_for_window(Display *x, const char *title, pid_t pid = 0)
{
    Window window = 0;
    qb_poll_until(qb_test_seconds(10.0), [&] { return (window = qb_find_window(x, DefaultRootWindow(x), title, pid)) != 0; },
                  40);
    return window;
}

// The test's own connection to its X server, tried for up to five seconds of an idle
// machine (scaled): a server under load can turn a connection away for a moment.
inline Display *qb_open_display()
{
    Display *x = nullptr;
    if(qb_poll_until(qb_test_seconds(5.0), [&] { return (x = XOpenDisplay(nullptr)) != nullptr; }, 100))
        return x;
    const char *name = getenv("DISPLAY");
    ADD_FAILURE() << "cannot connect to the X server " << (name ? name : "(DISPLAY unset)") << " within "
                  << qb_test_seconds(5.0) << " s";
    return nullptr;
}

inline void qb_send_close_request(Display *x, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, window, False, NoEventMask, &event);
    XFlush(x);
}

// A copy of the built data tree made of links in <scratch>/<name>, so that single
// files can be taken away or replaced; the tree's root, or "" on failure.
inline std::string qb_linked_data_tree(const std::string &name)
{
    std::string tree = qb_scratch_dir() + "/" + name;
    std::string command = "mkdir -p '" + tree + "' && cp -rs '" + qb_build_dir() + "/data' '" + tree + "/data'";
    return system(command.c_str()) == 0 ? tree : "";
}

inline void qb_kill_program(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

#endif
