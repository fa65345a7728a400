// The real program beside a second copy of itself and against servers that turn it
// away or stop answering: a second copy for the same user is refused at once and
// touches none of the first copy's files, while a killed copy blocks nothing; a sound
// server that never answers delays the start by at most a few seconds and one that
// stops while the game runs does not hold its end; an X server that refuses the
// program's authorization ends the start with one line.
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

const char *const qb_title = "Quorblex FE";

// A home of the test's own: settings and user data of a player past the first run.
struct QB_HOME
{
    std::string config_dir, data_dir;

    explicit QB_HOME(const std::string &name)
    {
        std::string root = qb_scratch_dir() + "/" + name;
        config_dir = root + "/config/Quorblex/config";
        data_dir = root + "/data/Quorblex/data";
        std::string make = "mkdir -p -m 700 '" + config_dir + "' '" + data_dir + "'";
        EXPECT_EQ(system(make.c_str()), 0);
        qb_write_file(config_dir + "/settings.ini", "[Config]\nVideo Mode=1\ndead_zone=0.25\n");
        qb_write_file(data_dir + "/user_data.ini", "[Preferences]\nFirst Run=0\nMusic Volume=40\n");
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    }
};

// What a file is: its bytes and the file itself (a save replaces the file, so a
// rewrite with the same bytes still shows).
struct QB_FILE_STATE
{
    std::string bytes;
    ino_t inode;
    long long modified_ns;
    bool operator==(const QB_FILE_STATE &other) const
    {
        return bytes == other.bytes && inode == other.inode && modified_ns == other.modified_ns;
    }
};

std::map<std::string, QB_FILE_STATE> qb_files_of(const std::vector<std::string> &dirs)
{
    std::map<std::string, QB_FILE_STATE> files;
    for(const std::string &dir : dirs)
    {
        DIR *listing = opendir(dir.c_str());
        while(struct dirent *entry = listing ? readdir(listing) : nullptr)
        {
            std::string path = dir + "/" + entry->d_name;
            struct stat info;
            if(lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                files[path] = {qb_read_file(path), info.st_ino,
                               info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
        }
        if(listing)
            closedir(listing);
    }
    return files;
}

std::string qb_names_of(const std::map<std::string, QB_FILE_STATE> &files)
{
    std::string names;
    for(const auto &file : files)
        names += file.first + (file.second.bytes.empty() ? " (empty)\n" : "\n");
    return names;
}

// Starts the built program with its standard output and error in files and the
// environment changed as given (an empty value removes the variable).
pid_t qb_start_with(const std::string &out, const std::string &err,
                    const std::vector<std::pair<std::string, std::string>> &environment,
                    const std::vector<std::string> &args = {})
{
    pid_t pid = fork();
    if(pid == 0)
    {
        for(const auto &variable : environment)
        {
            if(variable.second.empty())
                unsetenv(variable.first.c_str());
            else
                setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        if(chdir(qb_scratch_dir().c_str()) != 0 || !freopen(out.c_str(), "w", stdout) ||
           !freopen(err.c_str(), "w", stderr))
            _exit(111);
        std::string program = qb_program();
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for(const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(112);
    }
    return pid;
}

int qb_count_lines_with(const std::string &text, const std::string &part)
{
    int count = 0;
    size_t begin = 0;
    while(begin < text.size())
    {
        size_t end = text.find('\n', begin);
        if(end == std::string::npos)
            end = text.size();
        if(text.substr(begin, end - begin).find(part) != std::string::npos)
            count++;
        begin = end + 1;
    }
    return count;
}

// The temporary files of saves (name.<pid>.XXXXXX) left in the directory.
std::string qb_save_leftovers(const std::string &dir)
{
    std::string left;
    for(const auto &file : qb_files_of({dir}))
        if(file.first.find(".ini.") != std::string::npos || file.first.find(".dat.") != std::string::npos)
            left += file.first + "\n";
    return left;
}

// A start of the program with its output files and start-up log under the name.
struct QB_START
{
    std::string out, err, log;
    pid_t pid = -1;

    QB_START(const std::string &name, std::vector<std::pair<std::string, std::string>> environment,
             const std::vector<std::string> &args = {})
        : out(qb_scratch_dir() + "/" + name + ".out"), err(qb_scratch_dir() + "/" + name + ".err"),
          log(qb_scratch_dir() + "/" + name + ".log")
    {
        environment.push_back({"R7F_DEBUG_LOG", log});
        pid = qb_start_with(out, err, environment, args);
    }
    // true once the title screen was drawn: everything is loaded, the profile too
    bool at_title(double idle_seconds = 60.0) const
    {
        return qb_poll_until(qb_test_seconds(idle_seconds),
                             [&] { return qb_read_file(log).find("start-up: first frame") != std::string::npos; }, 50);
    }
    std::string said() const
    {
        return qb_read_file(out) + qb_read_file(err);
    }
};

// Ends the program through its exit dialog; the wait status, or -1 (the program
// then killed) when it had not ended within the deadline.
int qb_end_within(Display *x, pid_t pid, double idle_seconds)
{
    int status = qb_end_through_exit_dialog(x, pid, idle_seconds);
    if(status == -1)
        qb_kill_program(pid);
    return status;
}

// ---- a second copy ---------------------------------------------------------

TEST(SecondCopy, IsRefusedWithALineAndStatusOneAndTouchesNoFileOfTheFirst)
{
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    QB_HOME home("second_copy");
    QB_START first("first", {});
    ASSERT_TRUE(first.at_title()) << first.said();
    std::map<std::string, QB_FILE_STATE> before = qb_files_of({home.config_dir, home.data_dir});

    QB_START second("second", {}, {"--set-config-value", "Config", "second_copy", "1", "--reset-profile"});
    int status = qb_wait_for_exit(second.pid, qb_test_seconds(30.0));
    if(status == -1)
    {
        ADD_FAILURE() << "the second copy runs beside the first";
        second.at_title();
        status = qb_end_within(x, second.pid, 30.0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    std::string lock = home.data_dir + "/running.lock";
    EXPECT_EQ(qb_read_file(second.out), "Quorblex is already running for this user (lock " + lock + ").\n");
    std::map<std::string, QB_FILE_STATE> after = qb_files_of({home.config_dir, home.data_dir});
    EXPECT_TRUE(before == after) << "before:\n" << qb_names_of(before) << "after:\n" << qb_names_of(after);

    // the first copy runs on and saves as ever, without the second one's setting
    EXPECT_EQ(qb_end_within(x, first.pid, 60.0), 0) << first.said();
    std::string settings = qb_read_file(home.config_dir + "/settings.ini");
    EXPECT_NE(settings.find("window_pos_x"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("second_copy"), std::string::npos) << settings;
    XCloseDisplay(x);
}

TEST(SecondCopy, ACopyThatWasKilledDoesNotBlockTheNext)
{
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    QB_HOME home("killed_copy");
    QB_START killed("killed", {});
    ASSERT_TRUE(killed.at_title()) << killed.said();
    qb_kill_program(killed.pid);

    QB_START next("next", {}, {"--set-config-value", "Config", "next_copy", "1"});
    EXPECT_TRUE(next.at_title()) << next.said();
    EXPECT_EQ(qb_read_file(next.out).find("already running"), std::string::npos) << next.said();
    EXPECT_EQ(qb_end_within(x, next.pid, 60.0), 0) << next.said();
    EXPECT_NE(qb_read_file(home.config_dir + "/settings.ini").find("next_copy=1"), std::string::npos);
    XCloseDisplay(x);
}

// ---- sound servers ---------------------------------------------------------

// A TCP port that takes connections (the kernel completes them) and never answers.
struct QB_SILENT_SERVER
{
    int fd = -1;
    int port = 0;

    QB_SILENT_SERVER()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if(fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), size) == 0 && listen(fd, 64) == 0 &&
           getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~QB_SILENT_SERVER()
    {
        if(fd >= 0)
            close(fd);
    }
};

// A PulseAudio server with a null sink, of this test alone, so that it can be stopped.
struct QB_OWN_SOUND_SERVER
{
    pid_t pid = -1;
    std::string address;

    QB_OWN_SOUND_SERVER()
    {
        std::string runtime = qb_scratch_dir() + "/own-pulse";
        std::string make = "mkdir -p -m 700 '" + runtime + "' '" + runtime + "-state'";
        EXPECT_EQ(system(make.c_str()), 0);
        std::string log = qb_scratch_dir() + "/own-pulse.log";
        pid = fork();
        if(pid == 0)
        {
            setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
            setenv("PULSE_STATE_PATH", (runtime + "-state").c_str(), 1);
            if(!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr))
                _exit(111);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "--load=module-null-sink", "--load=module-native-protocol-unix", static_cast<char *>(nullptr));
            _exit(112);
        }
        std::string socket_path = runtime + "/native";
        struct stat info;
        EXPECT_TRUE(qb_poll_until(qb_test_seconds(20.0), [&] { return stat(socket_path.c_str(), &info) == 0; }, 50))
            << "no PulseAudio server: " << qb_read_file(log);
        address = "unix:" + socket_path;
    }
    // the number of playback streams the server has, or -1 when it cannot be asked
    int streams() const
    {
        std::string list = qb_scratch_dir() + "/own-pulse-inputs.txt";
        std::string command = "pactl -s '" + address + "' list short sink-inputs > '" + list + "' 2>/dev/null";
        if(system(command.c_str()) != 0)
            return -1;
        return qb_count_lines_with(qb_read_file(list), "\t");
    }
    ~QB_OWN_SOUND_SERVER()
    {
        if(pid <= 0)
            return;
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
        if(qb_wait_for_exit(pid, qb_test_seconds(10.0)) == -1)
            qb_kill_program(pid);
    }
};

TEST(SoundServer, OneThatNeverAnswersHoldsTheStartAFewSecondsAndTheGameRunsWithoutSound)
{
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    QB_HOME home("silent_sound_server");
    QB_SILENT_SERVER server;
    ASSERT_GT(server.port, 0);
    QB_START game("silent", {{"PULSE_SERVER", "tcp:127.0.0.1:" + std::to_string(server.port)}},
                  {"--set-config-value", "Config", "silent_server", "1"});
    // the start waits five seconds for the sound system (Allegro alone waited 90)
    EXPECT_TRUE(game.at_title(40.0)) << "no title while the sound server keeps silent; output: " << game.said();
    EXPECT_EQ(qb_count_lines_with(qb_read_file(game.out), "The sound system did not answer within 5 s; the game runs "
                                                          "without sound."),
              1)
        << game.said();
    // the install still waiting for the server is not waited for at the end
    EXPECT_EQ(qb_end_within(x, game.pid, 30.0), 0) << game.said();
    std::string settings = qb_read_file(home.config_dir + "/settings.ini");
    EXPECT_NE(settings.find("silent_server=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window_pos_x"), std::string::npos) << settings;
    struct stat info;
    EXPECT_EQ(stat((home.data_dir + "/profile.dat").c_str(), &info), 0) << "the profile was not saved";
    EXPECT_EQ(qb_save_leftovers(home.config_dir) + qb_save_leftovers(home.data_dir), "");
    XCloseDisplay(x);
}

TEST(SoundServer, OneStoppedWhileTheGameRunsDoesNotHoldTheEndAndEverythingIsSaved)
{
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    QB_HOME home("stopped_sound_server");
    QB_OWN_SOUND_SERVER server;
    ASSERT_GT(server.pid, 0);
    QB_START game("stopped", {{"PULSE_SERVER", server.address}}, {"--set-config-value", "Config", "stopped_server", "1"});
    ASSERT_TRUE(game.at_title()) << game.said();
    // the game plays into the server: its stream is there
    EXPECT_TRUE(qb_poll_until(qb_test_seconds(10.0), [&] { return server.streams() > 0; }, 100))
        << "the game never opened a stream; output: " << game.said();
    ASSERT_EQ(kill(server.pid, SIGSTOP), 0);
    int status = qb_end_within(x, game.pid, 30.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "; " << game.said();
    std::string settings = qb_read_file(home.config_dir + "/settings.ini");
    EXPECT_NE(settings.find("stopped_server=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("window_pos_x"), std::string::npos) << settings;
    EXPECT_NE(qb_read_file(home.data_dir + "/user_data.ini").find("Music Volume=40"), std::string::npos);
    struct stat info;
    EXPECT_EQ(stat((home.data_dir + "/profile.dat").c_str(), &info), 0) << "the profile was not saved";
    EXPECT_EQ(qb_save_leftovers(home.config_dir) + qb_save_leftovers(home.data_dir), "");
    XCloseDisplay(x);
}

// ---- an X server that refuses ----------------------------------------------

// An authority file with one MIT-MAGIC-COOKIE-1 entry for any display (FamilyWild).
std::string qb_authority_entry()
{
    auto counted = [](const std::string &text) {
        return std::string{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)} + text;
    };
    std::string cookie;
    for(int i = 0; i < 16; i++)
        cookie += static_cast<char>(rand() & 0xFF);
    return std::string("\xFF\xFF", 2) + counted("") + counted("") + counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
}

TEST(XServer, AnAuthorizationRefusalEndsTheStartAtOnceWithOneLineNamingTheDisplay)
{
    std::string cookie = qb_scratch_dir() + "/server-cookie";
    qb_write_file(cookie, qb_authority_entry());
    std::string number = qb_scratch_dir() + "/auth-display", log = qb_scratch_dir() + "/auth-xvfb.log";
    qb_write_file(number, "");
    pid_t server = fork();
    if(server == 0)
    {
        int fd = open(number.c_str(), O_WRONLY);
        if(fd < 0 || dup2(fd, 3) < 0 || !freopen(log.c_str(), "w", stderr))
            _exit(111);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-auth", cookie.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char *>(nullptr));
        _exit(112);
    }
    ASSERT_GT(server, 0);
    ASSERT_TRUE(qb_poll_until(qb_test_seconds(30.0), [&] { return qb_read_file(number).find('\n') != std::string::npos; },
                              50))
        << qb_read_file(log);
    std::string display = ":" + qb_read_file(number).substr(0, qb_read_file(number).find('\n'));

    QB_HOME home("refused_by_x");
    QB_START game("refused", {{"DISPLAY", display}, {"XAUTHORITY", qb_scratch_dir() + "/no-authority"}});
    int status = qb_wait_for_exit(game.pid, qb_test_seconds(60.0));
    if(status == -1)
        qb_kill_program(game.pid);
    kill(server, SIGTERM);
    qb_wait_for_exit(server, qb_test_seconds(10.0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "status " << status;
    std::string said = game.said();
    EXPECT_EQ(qb_count_lines_with(said, "Authorization required"), 1) << said.substr(0, 2000);
    EXPECT_EQ(qb_count_lines_with(qb_read_file(game.out), "The X server " + display +
                                                         " refused the connection: Authorization required"),
              1)
        << said.substr(0, 2000);
}

} // namespace
