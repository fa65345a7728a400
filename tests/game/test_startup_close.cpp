// The real program asked to close while it is still starting: a window manager's
// close request sent at any moment of loading ends the program with status 0 and its settings saved, without the exit dialog
// that a close request opens once the game runs.
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{

// the longest load step and the saves (sanitizers' exit-time checks take seconds more)
const double qb_end_limit = qb_test_seconds(7.5);

// The moment of loading at which the close request is sent: the program is held
// (through R7F_TEST_HOLD) once the start-up log names the finished phase, until the
// request has come. (Allegro drops a close request that arrives while it is still
// creating the window, before anything can listen to it; the earliest moment here is
// the window made.)
struct QB_CLOSE_MOMENT
{
    const char *name;
    const char *phase;
    bool profile_saved; // the profile was read before the request came, so it is saved again
};

const QB_CLOSE_MOMENT qb_close_moments[] = {
    {"display_made", "display", false},
    {"settings_read", "game settings", false},
    {"graphics_loaded", "graphics", false},
    {"characters_loaded", "characters and atlases", false},
    {"fonts_loaded", "fonts", false},
    {"sounds_loaded", "sounds", false},
    {"dictionary_loaded", "dictionary", false},
    {"levels_loaded", "profile, records and levels", true},
};

// Waits until the log holds the line; false when the program ended or the limit passed first.
bool qb_wait_for_line(pid_t pid, const std::string &line, const std::string &log)
{
    return qb_poll_until(
               qb_test_seconds(60.0),
               [&] { return kill(pid, 0) != 0 || qb_read_file(log).find(line) != std::string::npos; }, 20) &&
           qb_read_file(log).find(line) != std::string::npos;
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

// One start closed at the moment.
void close_at_moment(Display *x, const QB_CLOSE_MOMENT &moment)
{
    QB_ROW_HOME home(std::string("close_") + moment.name);
    std::string out = qb_scratch_dir() + "/close_" + moment.name + "/stdout.txt";
    setenv("R7F_TEST_HOLD", moment.phase, 1);
    pid_t pid = qb_start_program(qb_scratch_dir(), out, true);
    unsetenv("R7F_TEST_HOLD");
    ASSERT_GT(pid, 0);
    if(!qb_wait_for_line(pid, std::string("test hold: held at ") + moment.phase + "\n", home.log))
    {
        qb_kill_program(pid);
        FAIL() << "the moment never came; output: " << qb_read_file(out) << qb_read_file(home.log);
    }
    qb_send_close_request(x, qb_find_window(x, DefaultRootWindow(x), "Quorblex FE"));
    int status = qb_wait_for_exit(pid, qb_end_limit);
    if(status == -1)
    {
        qb_keep_screenshot(x, qb_find_window(x, DefaultRootWindow(x), "Quorblex FE"),
                           std::string("close_while_loading_") + moment.name);
        qb_kill_program(pid);
        FAIL() << "the program ran on after the close request; start-up log:\n" << qb_read_file(home.log);
    }
    std::string log = qb_read_file(home.log);
    // the request was taken while the program was held at the moment
    EXPECT_NE(log.find(std::string("test hold: going on from ") + moment.phase + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("start-up: closed while loading "), std::string::npos) << log;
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
    EXPECT_EQ(profile_there, moment.profile_saved);
    // the game never ran: the title screen's first frame was not drawn
    EXPECT_EQ(log.find("first frame"), std::string::npos);
}

} // namespace

TEST(StartupClose, ACloseRequestAtAnyMomentOfLoadingEndsTheProgramWithItsSettingsSaved)
{
    Display *x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    std::string saved_config = qb_test_env("XDG_CONFIG_HOME", ""), saved_data = qb_test_env("XDG_DATA_HOME", "");
    for(const QB_CLOSE_MOMENT &moment : qb_close_moments)
    {
        SCOPED_TRACE(moment.name);
        close_at_moment(x, moment);
    }
    setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
    setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    unsetenv("R7F_DEBUG_LOG");
    XCloseDisplay(x);
}
