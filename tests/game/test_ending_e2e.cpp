// Ends that come from outside, as a desktop brings them: the real program under
// Xvfb, driven with real X key events. SIGTERM (logout), SIGHUP (a closed terminal)
// and SIGINT (Ctrl-C) at the title, in the options, in a game, while loading and
// while the end's saves run each end it as a window close answered yes: status 0,
// the changed volume and the game's counters saved, no temporary file left. An X
// server that goes away mid-game ends it with status 1, its progress saved; an X
// error while the window is made ends the start with a line instead of hanging.
#include "support/play_e2e.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string config_dir()
{
    return qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config";
}

std::string settings()
{
    return qb_read_file(config_dir() + "/settings.ini");
}

std::string user_data()
{
    return qb_read_file(qb_e2e_data_home() + "/user_data.ini");
}

// Files beside the saved ones that a save cut short would leave: "<file>.<pid>.XXXXXX".
std::vector<std::string> save_leftovers()
{
    std::vector<std::string> found;
    for(const std::string &dir : {config_dir(), qb_e2e_data_home()})
        if(DIR *d = opendir(dir.c_str()))
        {
            while(dirent *entry = readdir(d))
            {
                std::string name = entry->d_name;
                for(const char *file : {"settings.ini.", "user_data.ini.", "profile.dat."})
                    if(name.rfind(file, 0) == 0 && name.find_first_of("0123456789") == strlen(file))
                        found.push_back(dir + "/" + name);
            }
            closedir(d);
        }
    return found;
}

bool log_has(const std::string &log, const std::string &line)
{
    return qb_read_file(log).find(line) != std::string::npos;
}

// Waits for a line of the debug log while the program runs.
bool wait_for_log(pid_t pid, const std::string &log, const std::string &line, double idle_seconds)
{
    return qb_poll_until(qb_test_seconds(idle_seconds), [&] { return kill(pid, 0) != 0 || log_has(log, line); }, 5) &&
           log_has(log, line);
}

// From the main menu: OPTIONS, three presses of the music volume's ">" (100 to 115).
void raise_music_volume(QB_RUNNING_PROGRAM *run)
{
    ASSERT_TRUE(qb_e2e_await(run, "the main menu", 10.0, qb_e2e_menu_shown));
    qb_e2e_menu_down(run);
    qb_e2e_menu_down(run);
    qb_xtest_key(run->x, XK_Return);
    ASSERT_TRUE(qb_e2e_await(run, "the options without the logo", 10.0, [](const QB_CAPTURE &c) {
        return !qb_e2e_logo_shown(c) && qb_e2e_menu_shown(c);
    }));
    for(int i = 0; i < 4; i++)
        qb_e2e_menu_down(run);
    for(int i = 0; i < 3; i++)
    {
        qb_xtest_key(run->x, XK_Return, 40, 0);
        qb_e2e_await_frames(run);
    }
}

// Escape is BACK: the main menu under its logo.
void back_to_title(QB_RUNNING_PROGRAM *run)
{
    qb_xtest_key(run->x, XK_Escape);
    ASSERT_TRUE(qb_e2e_await(run, "the main menu after BACK", 10.0, [](const QB_CAPTURE &c) {
        return qb_e2e_logo_shown(c) && qb_e2e_menu_shown(c);
    }));
}

// A casual game from the main menu, played once it shows its board.
void start_casual_game(QB_RUNNING_PROGRAM *run)
{
    qb_e2e_open_game_type(run, 2); // CASUAL
    qb_e2e_choose_row(run, 2);     // START GAME
    ASSERT_TRUE(qb_e2e_await(run, "the casual board", 30.0, qb_e2e_board_shown)) << qb_read_file(run->out);
}

enum QB_END_MOMENT
{
    QB_AT_TITLE,      // the volume raised in the options, back at the title
    QB_IN_OPTIONS,    // the volume raised, the options still up
    QB_IN_GAME,       // the volume raised, then a casual game started
    QB_WHILE_LOADING, // held by the test seam once the profile is loaded
    QB_DURING_SAVES,  // at the title as above; a second signal comes while the end's first save is held
};

const char *moment_name(QB_END_MOMENT moment)
{
    static const char *names[] = {"at_the_title", "in_the_options", "in_a_game", "while_loading", "during_the_saves"};
    return names[moment];
}

struct QB_END_CASE
{
    int signal;
    QB_END_MOMENT moment;
};

std::string case_name(const ::testing::TestParamInfo<QB_END_CASE> &info)
{
    return std::string("SIG") + sigabbrev_np(info.param.signal) + "_" + moment_name(info.param.moment);
}

const char *const qb_loading_hold = "profile, records and levels";

// A program started with a signal ignored keeps it ignored (as under nohup, or in
// the background of a script, where SIGINT is ignored): the program started here
// gets the signals' default actions, as from a desktop.
class SignalEnd : public ::testing::TestWithParam<QB_END_CASE>
{
  protected:
    void SetUp() override
    {
        for(int signal : {SIGTERM, SIGHUP, SIGINT})
            std::signal(signal, SIG_DFL);
    }
};

// Brings the program to the moment; false (with a failure) when it did not get there.
bool reach_moment(QB_RUNNING_PROGRAM *run, QB_END_MOMENT moment, const std::string &log)
{
    if(moment == QB_WHILE_LOADING)
    {
        run->out = qb_scratch_dir() + "/program_stdout.txt";
        run->pid = qb_start_program(qb_scratch_dir(), run->out, true);
        run->x = qb_open_display();
        bool held = wait_for_log(run->pid, log, std::string("test hold: held at ") + qb_loading_hold, 60.0);
        EXPECT_TRUE(held) << qb_read_file(run->out) << qb_read_file(log);
        return held;
    }
    if(!qb_e2e_start_on_title(run))
    {
        ADD_FAILURE() << "no title: " << qb_read_file(run->out);
        return false;
    }
    raise_music_volume(run);
    if(moment != QB_IN_OPTIONS)
        back_to_title(run);
    if(moment == QB_IN_GAME)
        start_casual_game(run);
    return !::testing::Test::HasFatalFailure();
}

} // namespace

TEST_P(SignalEnd, EndsAsAWindowCloseAnsweredYesWithEverythingSaved)
{
    const QB_END_CASE c = GetParam();
    qb_e2e_prepare_home();
    unlink((config_dir() + "/settings.ini").c_str());
    std::string profile_before = qb_read_file(qb_e2e_profile_path());
    std::string log = qb_scratch_dir() + "/ending_" + std::string(moment_name(c.moment)) + ".log";
    unlink(log.c_str());
    setenv("R7F_DEBUG_LOG", log.c_str(), 1);
    if(c.moment == QB_WHILE_LOADING)
        setenv("R7F_TEST_HOLD", qb_loading_hold, 1);
    if(c.moment == QB_DURING_SAVES)
        setenv("R7F_TEST_HOLD", "save", 1);
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    bool reached = reach_moment(&run, c.moment, log);
    unsetenv("R7F_TEST_HOLD");
    unsetenv("R7F_DEBUG_LOG");
    ASSERT_TRUE(reached);

    // nothing of the run is on disk yet: a window close saves it only at the end
    EXPECT_EQ(user_data().find("Music Volume=115"), std::string::npos) << user_data();
    EXPECT_EQ(settings(), "");
    ASSERT_EQ(kill(run.pid, c.signal), 0);
    if(c.moment == QB_DURING_SAVES)
    {
        // the end's first save stands written but not in place; another signal now
        // must not cut it short
        ASSERT_TRUE(wait_for_log(run.pid, log, "test hold: held at save", 20.0)) << qb_read_file(log);
        EXPECT_EQ(save_leftovers().size(), 1u) << "the held save's temporary file";
        ASSERT_EQ(kill(run.pid, c.signal), 0);
    }
    int status = qb_e2e_wait_for_exit(&run, qb_test_seconds(20.0));
    ASSERT_NE(status, -1) << "the program ran on after the signal; output: " << qb_read_file(run.out);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(run.out);
    if(c.moment == QB_DURING_SAVES)
    {
        EXPECT_TRUE(log_has(log, "test hold: going on from save")) << qb_read_file(log);
    }

    // what a window close answered yes saves: the window's place among the settings,
    // the preferences and the profile with the running game's count
    EXPECT_NE(settings().find("window_pos_x"), std::string::npos) << settings();
    EXPECT_NE(user_data().find("First Run=0"), std::string::npos) << user_data();
    if(c.moment == QB_WHILE_LOADING)
    {
        EXPECT_FALSE(log_has(log, "first frame")) << "the game never ran";
        EXPECT_EQ(qb_read_file(qb_e2e_profile_path()).size(), profile_before.size());
    }
    else
    {
        EXPECT_NE(user_data().find("Music Volume=115"), std::string::npos) << user_data();
        EXPECT_EQ(qb_e2e_games_played(), c.moment == QB_IN_GAME ? 1u : 0u);
    }
    EXPECT_TRUE(save_leftovers().empty()) << save_leftovers().front();
}

std::vector<QB_END_CASE> end_cases()
{
    std::vector<QB_END_CASE> cases;
    for(int signal : {SIGTERM, SIGHUP, SIGINT})
        for(QB_END_MOMENT moment : {QB_AT_TITLE, QB_IN_OPTIONS, QB_IN_GAME, QB_WHILE_LOADING, QB_DURING_SAVES})
            cases.push_back({signal, moment});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Desktop, SignalEnd, ::testing::ValuesIn(end_cases()), case_name);

namespace
{

// An X server of the test's own, on a display number no other server holds; its
// pid, or -1 when it did not take connections in time.
pid_t start_own_x_server(std::string *name)
{
    int number = 0;
    for(int n = 600 + getpid() % 300; n < 1000 && !number; n++)
        if(access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 &&
           access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            number = n;
    *name = ":" + std::to_string(number);
    pid_t server = fork();
    if(server == 0)
    {
        execlp("Xvfb", "Xvfb", name->c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    Display *x = nullptr;
    if(server > 0 && qb_poll_until(qb_test_seconds(20.0), [&] { return (x = XOpenDisplay(name->c_str())) != nullptr; }, 50))
    {
        XCloseDisplay(x);
        return server;
    }
    if(server > 0)
    {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    return -1;
}

size_t count_of(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for(size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

} // namespace

TEST(LostDisplay, AnXServerThatEndsMidGameLeavesTheProgressSavedAndStatusOne)
{
    qb_e2e_prepare_home();
    unlink((config_dir() + "/settings.ini").c_str());
    std::string name, own_display = qb_test_env("DISPLAY", "");
    pid_t server = start_own_x_server(&name);
    ASSERT_GT(server, 0) << "no X server of the test's own";
    setenv("DISPLAY", name.c_str(), 1);
    QB_RUNNING_PROGRAM run;
    QB_E2E_RUN_GUARD guard{&run};
    bool started = qb_e2e_start_on_title(&run);
    setenv("DISPLAY", own_display.c_str(), 1);
    if(started)
    {
        raise_music_volume(&run);
        back_to_title(&run);
        start_casual_game(&run);
    }
    // the test lets go of the server first: its own Xlib would end it too
    if(run.x)
        XCloseDisplay(run.x);
    run.x = nullptr;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_TRUE(started && !HasFatalFailure()) << qb_read_file(run.out);

    int status = qb_e2e_wait_for_exit(&run, qb_test_seconds(20.0));
    std::string out = qb_read_file(run.out);
    ASSERT_NE(status, -1) << "the program ran on without its display; output: " << out;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(count_of(out, "The display connection was lost; progress saved.\n"), 1u) << out;
    EXPECT_NE(user_data().find("Music Volume=115"), std::string::npos) << user_data();
    EXPECT_NE(settings().find("Video Mode"), std::string::npos) << settings();
    EXPECT_EQ(qb_e2e_games_played(), 1u);
    EXPECT_TRUE(save_leftovers().empty()) << save_leftovers().front();
}

// Xlib's own answer to an X error is exit(), whose exit handlers then wait for the
// lock that Allegro holds while it makes the window: under a small address space
// the GL context is refused and the start hung for ever.
TEST(LostDisplay, AnXErrorWhileTheWindowIsMadeEndsTheStartWithALine)
{
    if(QB_TEST_BUILD_SLOWNESS > 1.0)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit in the small address space";
    std::string out = qb_scratch_dir() + "/small_address_space.txt";
    pid_t pid = fork();
    if(pid == 0)
    {
        struct rlimit limit = {200000 * 1024L, 200000 * 1024L};
        setrlimit(RLIMIT_AS, &limit);
        if(chdir(qb_scratch_dir().c_str()) != 0 || !freopen(out.c_str(), "w", stdout))
            _exit(111);
        execl(qb_program().c_str(), qb_program().c_str(), static_cast<char *>(nullptr));
        _exit(112);
    }
    ASSERT_GT(pid, 0);
    int status = qb_wait_for_exit(pid, qb_test_seconds(30.0));
    if(status == -1)
        qb_kill_program(pid);
    ASSERT_NE(status, -1) << "the start hung; output: " << qb_read_file(out);
    ASSERT_TRUE(WIFEXITED(status)) << qb_read_file(out);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(qb_read_file(out).find("Failed to create display!"), std::string::npos) << qb_read_file(out);
}
