// The real program asked to close while it is still starting: a window manager's
// close request sent at any moment of loading ends the program with status 0 and its settings saved, without the exit dialog
// that a close request opens once the game runs.
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace
{

// the longest load step and the saves (sanitizers' exit-time checks take seconds more)
const double qb_end_limit = qb_test_seconds(7.5);

// The moment of loading at which the close request is sent: once the start-up log
// names a finished phase. (Allegro drops a close request that arrives while it is
// still creating the window, before anything can listen to it; the earliest moment
// here is the window made.)
struct QB_CLOSE_MOMENT
{
    const char *name;
    const char *after_phase;
    int profile_saved; // 1 the profile was read, so it is saved again; 0 not read yet; -1 either
};

const QB_CLOSE_MOMENT qb_close_moments[] = {
    {"display_made", "start-up: display ", 0},
    {"settings_read", "start-up: game settings ", 0},
    {"graphics_loaded", "start-up: graphics ", 0},
    {"characters_loaded", "start-up: characters and atlases ", 0},
    {"fonts_loaded", "start-up: fonts ", -1}, // the profile comes a few milliseconds later
    {"dictionary_loaded", "start-up: dictionary ", -1},
    {"levels_loaded", "start-up: profile, records and levels ", 1},
};

// Waits for the moment; false when the program ended or the limit passed first.
bool qb_wait_for_moment(pid_t pid, const QB_CLOSE_MOMENT &moment, const std::string &log)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(60.0));
    while(std::chrono::steady_clock::now() < until)
    {
        if(kill(pid, 0) != 0)
            return false;
        if(qb_read_file(log).find(moment.after_phase) != std::string::npos)
            return true;
        qb_pause_ms(2);
    }
    return false;
}

// A process id that no process holds: a child that has ended and been reaped.
pid_t qb_ended_pid()
{
    pid_t child = fork();
    if(child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Gives the program a home of its own, its start-up log, a setting to keep and
// what a save of the profile killed half way left behind.
struct QB_ROW_HOME
{
    std::string config_dir, data_dir, log, half_saved_profile;

    explicit QB_ROW_HOME(const std::string &name)
    {
        std::string root = qb_scratch_dir() + "/" + name;
        std::string config_home = root + "/config", data_home = root + "/data";
        config_dir = config_home + "/Quorblex/config";
        data_dir = data_home + "/Quorblex/data";
        log = root + "/start-up.log";
        std::string make = "mkdir -p -m 700 '" + config_dir + "' '" + data_dir + "'";
        EXPECT_EQ(system(make.c_str()), 0);
        qb_write_file(config_dir + "/settings.ini", "[Config]\ndead_zone=0.25\n");
        half_saved_profile = data_dir + "/profile.dat." + std::to_string(qb_ended_pid()) + ".Ab3dE9";
        qb_write_file(half_saved_profile, "QBP");
        setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        setenv("R7F_DEBUG_LOG", log.c_str(), 1);
    }
};

// One start closed at the moment. False when the request came too late to judge:
// the title's first frame was drawn before the program took it (a loaded machine
// can delay the request past the last, short phases), and so it asked the exit
// question, which is answered.
bool close_at_moment(Display *x, const QB_CLOSE_MOMENT &moment, int program_nice)
{
    QB_ROW_HOME home(std::string("close_") + moment.name);
    std::string out = qb_scratch_dir() + "/close_" + moment.name + "/stdout.txt";
    pid_t pid = qb_start_program(qb_scratch_dir(), out, true);
    setpriority(PRIO_PROCESS, static_cast<id_t>(pid), program_nice);
    EXPECT_GT(pid, 0);
    if(pid <= 0)
        return true;
    if(!qb_wait_for_moment(pid, moment, home.log))
    {
        qb_kill_program(pid);
        ADD_FAILURE() << "the moment never came; output: " << qb_read_file(out) << qb_read_file(home.log);
        return true;
    }
    qb_send_close_request(x, qb_find_window(x, DefaultRootWindow(x), "Quorblex FE"));
    int status = qb_wait_for_exit(pid, qb_end_limit);
    bool too_late = status == -1 && qb_read_file(home.log).find("first frame") != std::string::npos;
    if(too_late)
        status = qb_end_through_exit_dialog(x, pid);
    if(status == -1)
    {
        qb_keep_screenshot(x, qb_find_window(x, DefaultRootWindow(x), "Quorblex FE"),
                           std::string("close_while_loading_") + moment.name);
        qb_kill_program(pid);
    }
    if(too_late)
        return false;
    if(status == -1)
    {
        ADD_FAILURE() << "the program ran on after the close request; start-up log:\n" << qb_read_file(home.log);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(out);
    EXPECT_EQ(qb_read_file(out).find("Failed"), std::string::npos) << qb_read_file(out);
    std::string settings = qb_read_file(home.config_dir + "/settings.ini");
    EXPECT_NE(settings.find("dead_zone=0.25"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window_pos_x"), std::string::npos) << settings;
    struct stat info;
    EXPECT_EQ(stat((home.data_dir + "/user_data.ini").c_str(), &info), 0);
    EXPECT_NE(stat(home.half_saved_profile.c_str(), &info), 0) << "a killed save's leftover stays";
    bool profile_there = stat((home.data_dir + "/profile.dat").c_str(), &info) == 0;
    if(moment.profile_saved >= 0)
    {
        EXPECT_EQ(profile_there, moment.profile_saved == 1);
    }
    // the game never ran: the title screen's first frame was not drawn
    EXPECT_EQ(qb_read_file(home.log).find("first frame"), std::string::npos);
    return true;
}

} // namespace

TEST(StartupClose, ACloseRequestAtAnyMomentOfLoadingEndsTheProgramWithItsSettingsSaved)
{
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    std::string saved_config = qb_test_env("XDG_CONFIG_HOME", ""), saved_data = qb_test_env("XDG_DATA_HOME", "");
    // The last phases last a few milliseconds; on a loaded machine this test would
    // see their log lines only after the title was drawn. It takes a higher priority
    // than the program it starts where it may (as root) and the program keeps the
    // one this test had.
    int program_nice = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, 0, std::max(-20, program_nice - 10));
    for(const QB_CLOSE_MOMENT &moment : qb_close_moments)
    {
        SCOPED_TRACE(moment.name);
        int attempts = 0;
        while(!close_at_moment(x, moment, program_nice) && ++attempts < 5)
            continue;
        EXPECT_LT(attempts, 5) << "every request came only after the title was drawn";
    }
    setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    unsetenv("R7F_DEBUG_LOG");
    setpriority(PRIO_PROCESS, 0, program_nice);
    XCloseDisplay(x);
}
