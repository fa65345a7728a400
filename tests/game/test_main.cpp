// The real program end to end: it starts, opens its window, runs, closes on a
// window-manager close request and saves its settings; and it fails cleanly
// without a display.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{

std::string program()
{
    return qb_build_dir() + "/quorblex";
}

// Starts the program in dir with stdout into a file; returns its pid.
pid_t start_program(const std::string &dir, const std::string &out, bool with_display)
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
        std::string path = program();
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
        _exit(112);
    }
    return pid;
}

// Waits up to the limit; returns the wait status, or -1 when it is still running.
int wait_for_exit(pid_t pid, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while(std::chrono::steady_clock::now() < until)
    {
        int status = 0;
        if(waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

Window find_window(Display *x, Window root, const char *title)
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
            if(text == title)
                found = children[i];
            XFree(name.value);
        }
        if(!found)
            found = find_window(x, children[i], title);
    }
    if(children)
        XFree(children);
    return found;
}

void send_close_request(Display *x, Window window)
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

std::string real(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    std::string result = resolved ? resolved : "";
    free(resolved);
    return result;
}

} // namespace

TEST(Program, RunsAndClosesCleanlyOnACloseRequest)
{
    std::string elsewhere = qb_scratch_dir() + "/cwd";
    mkdir(elsewhere.c_str(), 0700);
    std::string out = qb_scratch_dir() + "/stdout.txt";
    pid_t pid = start_program(elsewhere, out, true);
    ASSERT_GT(pid, 0);

    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window window = 0;
    for(int i = 0; i < 250 && !window; i++)
    {
        window = find_window(x, DefaultRootWindow(x), "Quorblex FE");
        if(!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    if(!window)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "no window named \"Quorblex FE\"; output: " << qb_read_file(out);
    }
    // Start-up ends by making the directory that holds the data directory (beside
    // the program) the working directory; a full-screen window without a window
    // manager can take a moment before that.
    std::string cwd_link = "/proc/" + std::to_string(pid) + "/cwd";
    for(int i = 0; i < 250 && real(cwd_link) != real(qb_build_dir()); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(real(cwd_link), real(qb_build_dir()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(wait_for_exit(pid, 0.0), -1) << "the program ended on its own";

    auto asked = std::chrono::steady_clock::now();
    send_close_request(x, window);
    int status = wait_for_exit(pid, 30.0);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    XCloseDisplay(x);
    if(status == -1)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after the close request";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(took, 0.9) << "the exit fade lasts 60 ticks";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // their exit checks take longer
    EXPECT_LT(took, 5.0); // one second of fade; a loaded machine needs some slack
#endif

    std::string config_dir = qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config";
    std::string settings = qb_read_file(config_dir + "/settings.ini");
    EXPECT_NE(settings.find("window_pos_x"), std::string::npos);
    EXPECT_NE(settings.find("window_pos_y"), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat((config_dir + "/settings.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(config_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::string data_dir = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
    EXPECT_EQ(stat((data_dir + "/user_data.ini").c_str(), &info), 0);
}

TEST(Program, WithoutADisplayPrintsItsFailureAndReturnsMinusOne)
{
    std::string out = qb_scratch_dir() + "/headless.txt";
    pid_t pid = start_program(qb_scratch_dir(), out, false);
    ASSERT_GT(pid, 0);
    int status = wait_for_exit(pid, 20.0);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(qb_read_file(out),
              "Failed to create display!\nFailed to initialize program!\nFailed to initialize game!\n");
}
