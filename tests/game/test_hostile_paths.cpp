// The real program with long and odd save places: a path the program cannot hold is
// refused with a line and never cut to another file's name; long paths that the
// system can hold work; empty and relative XDG variables are ignored.
#include "support/program_run.h"

#include "modules/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>
#include <vector>

namespace
{

bool exists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A fresh directory below the scratch directory.
std::string fresh_dir(const std::string &name)
{
    std::string dir = qb_scratch_dir() + "/" + name;
    EXPECT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    return dir;
}

// Makes nested directories below base so that the deepest one's path is exactly
// length characters long; returns it.
std::string deep_dir(const std::string &base, size_t length)
{
    std::string dir = base;
    char letter = 'a';
    while(dir.size() < length)
    {
        size_t room = length - dir.size() - 1;
        /* never leave a remainder too short for one more "/x" step */
        size_t part = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        dir += "/" + std::string(part, letter++);
        if(letter > 'z')
            letter = 'a';
        EXPECT_TRUE(mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) << dir.size();
    }
    EXPECT_EQ(dir.size(), length);
    return dir;
}

std::vector<std::string> entries(const std::string &dir)
{
    std::vector<std::string> names;
    if(DIR *d = opendir(dir.c_str()))
    {
        while(dirent *entry = readdir(d))
            if(std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

// The user data of a player who has done the initial set-up, so the title shows.
void write_played_user_data(const std::string &data_dir)
{
    ASSERT_EQ(system(("mkdir -p '" + data_dir + "'").c_str()), 0);
    qb_write_file(data_dir + "/user_data.ini", "[Preferences]\nFirst Run=0\n");
}

// Starts the program with the environment entries and waits until its window is up
// and the line is printed while it still runs; then ends it. True when it got there.
bool runs_with_line(const std::string &out, const QB_ENVIRONMENT &environment, const std::string &line)
{
    Display *x = qb_open_display();
    if(!x)
        return false;
    pid_t pid;
    {
        QB_SCOPED_ENVIRONMENT scoped(environment);
        pid = qb_start_program(qb_build_dir(), out, true);
    }
    bool ended = false;
    bool seen = pid > 0 && qb_poll_until(qb_test_seconds(60.0), [&] {
        ended = ended || qb_wait_for_exit(pid, 0.0) != -1;
        return !ended && qb_find_window(x, DefaultRootWindow(x), "Quorblex FE", pid) &&
               contains(qb_read_file(out), line);
    }, 100);
    XCloseDisplay(x);
    if(pid > 0 && !ended)
        qb_kill_program(pid);
    return seen;
}

void expect_clean_end(int status, const std::string &out)
{
    ASSERT_NE(status, -1) << qb_read_file(out);
    ASSERT_TRUE(WIFEXITED(status)) << qb_read_file(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(out);
}

} // namespace

// A settings folder whose settings path, cut to a short buffer, would be the path of
// another file: that file is never read or written. Where the path fits PATH_MAX the
// settings go to their own file; where it does not, a line says where they were meant
// to go and nothing is saved.
TEST(HostilePaths, ASettingsPathIsNeverCutToAnotherFile)
{
    struct Case
    {
        const char *name;
        size_t victim_length;
        bool fits;
    };
    const Case cases[] = {{"victim of 1023 characters", 1023, true}, {"victim of 4080 characters", 4080, false}};
    const std::string victim_text = "[Options]\nKey 1=5\nlines of another program\n";
    write_played_user_data(qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data");
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string base = fresh_dir("victim_" + std::to_string(c.victim_length));
        std::string victim = deep_dir(base, c.victim_length - strlen("/victim.txt")) + "/victim.txt";
        ASSERT_EQ(victim.size(), c.victim_length);
        qb_write_file(victim, victim_text);
        ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
        std::string config_home = victim + ".dir";
        std::string settings = config_home + "/Quorblex/config/settings.ini";
        std::string out = base + "/out.txt";
        int status = qb_run_to_title_and_close(out, {{"XDG_CONFIG_HOME", config_home}});
        expect_clean_end(status, out);
        std::string printed = qb_read_file(out);
        EXPECT_EQ(qb_read_file(victim), victim_text) << "the other file was rewritten";
        struct stat info;
        ASSERT_EQ(stat(victim.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        if(c.fits)
        {
            EXPECT_TRUE(exists(settings)) << printed;
            EXPECT_FALSE(contains(printed, "too long")) << printed;
        }
        else
        {
            EXPECT_TRUE(contains(printed, "The path of the settings file is too long")) << printed;
            EXPECT_TRUE(contains(printed, "/config/settings.ini")) << printed;
            EXPECT_TRUE(contains(printed, victim.substr(0, 40))) << printed;
        }
    }
}

// A settings folder of 1000 characters gets its whole file, not one called "settin".
TEST(HostilePaths, ALongSettingsFolderGetsItsWholeFileName)
{
    write_played_user_data(qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data");
    std::string base = fresh_dir("long_config");
    std::string config_home = deep_dir(base, 1000);
    std::string out = base + "/out.txt";
    expect_clean_end(qb_run_to_title_and_close(out, {{"XDG_CONFIG_HOME", config_home}}), out);
    std::string config = config_home + "/Quorblex/config";
    EXPECT_EQ(entries(config), std::vector<std::string>{"settings.ini"}) << qb_read_file(out);
}

// A data folder of 1000 characters holds the profile and the user data; one too long
// for any path is refused with a line for each file, and the program still starts,
// plays and ends.
TEST(HostilePaths, ALongDataFolderStartsAndSavesOrIsRefusedWithALine)
{
    struct Case
    {
        size_t length;
        bool fits;
    };
    const Case cases[] = {{1000, true}, {2000, true}, {4085, false}};
    for(const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length) + " characters");
        std::string base = fresh_dir("long_data_" + std::to_string(c.length));
        std::string data_home = deep_dir(base, c.length);
        std::string out = base + "/out.txt";
        if(c.fits)
        {
            write_played_user_data(data_home + "/Quorblex/data");
            expect_clean_end(qb_run_to_title_and_close(out, {{"XDG_DATA_HOME", data_home}}), out);
        }
        else
            /* without its user data the program opens on the initial set-up */
            EXPECT_TRUE(runs_with_line(out, {{"XDG_DATA_HOME", data_home}}, "The path of the profile file is too long"));
        std::string printed = qb_read_file(out);
        EXPECT_FALSE(contains(printed, "Failed to initialize game!")) << printed;
        if(c.fits)
        {
            EXPECT_TRUE(exists(data_home + "/Quorblex/data/profile.dat")) << printed;
            EXPECT_TRUE(exists(data_home + "/Quorblex/data/user_data.ini")) << printed;
            EXPECT_FALSE(contains(printed, "too long")) << printed;
        }
        else
        {
            EXPECT_TRUE(contains(printed, "The path of the profile file is too long")) << printed;
            EXPECT_TRUE(contains(printed, "The path of the user data file is too long")) << printed;
            EXPECT_TRUE(contains(printed, "/Quorblex/data/profile.dat")) << printed;
            /* the one level the system could still make holds nothing */
            EXPECT_TRUE(entries(data_home + "/Quorblex").empty()) << printed;
        }
    }
}

// Empty and relative XDG variables are ignored: the saves stay in ~/.config and
// ~/.local/share, where the profile and the settings written before are found.
TEST(HostilePaths, EmptyOrRelativeXdgVariablesAreIgnored)
{
    struct Case
    {
        const char *name;
        const char *config, *data, *cache;
    };
    const Case cases[] = {{"empty", "", "", ""},
                          {"relative", "relcfg", "reldata", "relcache"},
                          {"dot relative", "./relcfg", "./reldata", "./relcache"}};
    int number = 0;
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string home = fresh_dir("xdg_home_" + std::to_string(number++));
        std::string settings_dir = home + "/.config/Quorblex/config", data_dir = home + "/.local/share/Quorblex/data";
        ASSERT_EQ(system(("mkdir -p '" + settings_dir + "' '" + data_dir + "'").c_str()), 0);
        qb_write_file(settings_dir + "/settings.ini", "[Marker]\nwritten=before\n");
        write_played_user_data(data_dir);
        QB_PROFILE *profile = qb_create_profile();
        ASSERT_NE(profile, nullptr);
        snprintf(profile->name, sizeof(profile->name), "%s", "FOUNDME");
        std::string profile_file = data_dir + "/profile.dat";
        ASSERT_TRUE(qb_save_profile(profile, profile_file.c_str()));
        qb_destroy_profile(profile);
        struct utimbuf long_ago = {1000000000, 1000000000};
        ASSERT_EQ(utime(profile_file.c_str(), &long_ago), 0);
        std::string out = home + "/out.txt";
        int status = qb_run_to_title_and_close(
            out, {{"HOME", home}, {"XDG_CONFIG_HOME", c.config}, {"XDG_DATA_HOME", c.data}, {"XDG_CACHE_HOME", c.cache}});
        expect_clean_end(status, out);
        std::string printed = qb_read_file(out);
        EXPECT_TRUE(contains(qb_read_file(settings_dir + "/settings.ini"), "written=before")) << printed;
        EXPECT_TRUE(contains(qb_read_file(data_dir + "/user_data.ini"), "First Run=0")) << printed;
        QB_PROFILE *found = qb_load_profile(profile_file.c_str());
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, "FOUNDME");
        qb_destroy_profile(found);
        struct stat info;
        ASSERT_EQ(stat(profile_file.c_str(), &info), 0);
        EXPECT_GT(info.st_mtime, long_ago.modtime) << "the program did not save the profile it found";
        for(const char *stray : {"Quorblex", "relcfg", "reldata", "config", "data"})
        {
            EXPECT_FALSE(exists(home + "/" + stray)) << "saves went to ~/" << stray;
            EXPECT_FALSE(exists(qb_build_dir() + "/" + stray + "/Quorblex")) << "saves went below the working directory";
        }
    }
}
