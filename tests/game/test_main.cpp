// The real program end to end: it starts, opens its window, runs, closes through
// the exit dialog that a window-manager close request opens and saves its settings; and it fails cleanly
// without a display.
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{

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
    pid_t pid = qb_start_program(elsewhere, out, true);
    ASSERT_GT(pid, 0);

    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; }); // a window replaced meanwhile
    Window window = qb_wait_for_window(x, "Quorblex FE", pid);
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
    qb_poll_until(qb_test_seconds(10.0), [&] { return real(cwd_link) == real(qb_build_dir()); }, 40);
    EXPECT_EQ(real(cwd_link), real(qb_build_dir()));
    // A close request during loading ends the program at once; the exit dialog and
    // its fade belong to the running game, whose first frames show the title screen.
    EXPECT_TRUE(qb_poll_until(qb_test_seconds(60.0), [&] {
        QB_CAPTURE capture = qb_capture_window(x, qb_find_window(x, DefaultRootWindow(x), "Quorblex FE", pid));
        int rgb[3];
        qb_capture_pixel(capture, capture.width / 2, capture.height / 2, rgb);
        return rgb[0] + rgb[1] + rgb[2] > 30;
    }, 100)) << "the title's first frames were not drawn within " << qb_test_seconds(60.0) << " s";
    EXPECT_EQ(qb_wait_for_exit(pid, 0.0), -1) << "the program ended on its own";

    // A close request that reaches the window while Allegro is switching the
    // display mode can be lost inside the X layer, so ask again while the program
    // runs on; the time counts from the request that worked.
    const double per_request = qb_test_seconds(3.0); // sanitizers' exit-time checks take seconds
    auto first_asked = std::chrono::steady_clock::now();
    auto asked = first_asked;
    int status = -1;
    for(int attempt = 0; attempt < 10 && status == -1; attempt++)
    {
        // Start-up may replace the window when it sets the video mode: find it anew.
        if(Window current = qb_find_window(x, DefaultRootWindow(x), "Quorblex FE", pid))
            window = current;
        asked = std::chrono::steady_clock::now();
        qb_close_through_exit_dialog(x, window);
        status = qb_wait_for_exit(pid, per_request);
    }
    auto ended = std::chrono::steady_clock::now();
    double took = std::chrono::duration<double>(ended - asked).count();
    double since_first = std::chrono::duration<double>(ended - first_asked).count();
    XCloseDisplay(x);
    if(status == -1)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after the close request";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GE(since_first, 0.9) << "the exit fade lasts 60 ticks";
    EXPECT_LT(took, qb_test_seconds(5.0)); // one second of fade; a loaded machine needs some slack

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
    pid_t pid = qb_start_program(qb_scratch_dir(), out, false);
    ASSERT_GT(pid, 0);
    int status = qb_wait_for_exit(pid, qb_test_seconds(20.0));
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(qb_read_file(out),
              "Failed to create display!\nFailed to initialize program!\nFailed to initialize game!\n");
}

// A key stroke through XTest reaches the program the way a keyboard does: the
// backquote key saves a screenshot beside data/.
TEST(Program, RealKeyStrokesReachTheGame)
{
    QB_RUNNING_PROGRAM run;
    ASSERT_TRUE(qb_start_e2e(&run)) << qb_read_file(run.out);
    ASSERT_TRUE(qb_xtest_available(run.x));
    auto screenshots = []() {
        std::vector<std::string> names;
        if(DIR *dir = opendir(qb_build_dir().c_str()))
        {
            while(dirent *entry = readdir(dir))
                if(strncmp(entry->d_name, "screenshot_", 11) == 0)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    };
    // the keys count once the game runs its ticks: wait for its first drawn frames
    ASSERT_TRUE(qb_e2e_wait_for(&run, 30.0, [](const QB_CAPTURE &c) {
        int rgb[3];
        qb_capture_pixel(c, c.width / 2, c.height / 2, rgb);
        return rgb[0] + rgb[1] + rgb[2] > 30;
    })) << qb_read_file(run.out);
    std::vector<std::string> before = screenshots();
    std::string made;
    // The program may still be loading its data when its window appears: keep
    // pressing until a screenshot shows up (generous for loaded machines).
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while(made.empty() && std::chrono::steady_clock::now() < give_up)
    {
        qb_xtest_key(run.x, XK_grave);
        for(const std::string &name : screenshots())
            if(std::find(before.begin(), before.end(), name) == before.end())
                made = name;
    }
    EXPECT_FALSE(made.empty()) << "no screenshot after the backquote key";
    if(!made.empty())
        unlink((qb_build_dir() + "/" + made).c_str());
    QB_CAPTURE capture = qb_keep_screenshot(run.x, qb_e2e_window(&run), "program_running");
    EXPECT_GT(capture.width, 0);
    qb_e2e_finish(&run);
}
