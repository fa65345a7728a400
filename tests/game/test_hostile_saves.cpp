// The real program and the player's own files when they cannot be used: a save file
// that cannot be read, a damaged one that cannot be set aside, saves on a full or
// read-only disk, and profile imports that fail. The player's files are never written
// over, and every case is said on standard output with the file's name and the reason.
#include "support/play_e2e.h"
#include "support/program.h"
#include "support/program_run.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace
{

// sanitizer builds start and end several times slower; QB_TEST_TIME_SCALE stretches more
const double slow = qb_test_time_scale();

// The smallest file that Allegro 5.2.8's parser never returns on.
const std::string beyond_unicode("[\xF4\x90\x80\x80]\na=1\n", 11);

std::string config_dir()
{
    return qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config";
}

std::string data_dir()
{
    return qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data";
}

std::string settings_file()
{
    return config_dir() + "/settings.ini";
}

std::string user_data_file()
{
    return data_dir() + "/user_data.ini";
}

std::string profile_file()
{
    return data_dir() + "/profile.dat";
}

// A profile a player has played with, laid out as the game writes it.
std::string played_profile()
{
    std::string bytes(1516, '\0');
    memcpy(&bytes[0], "QBRP", 4);
    bytes[15] = 1;
    memcpy(&bytes[16], "KEEPER", 6);
    bytes[356 + 0] = 42; // games played
    return bytes;
}

const std::string played_settings = "[Config]\ndead_zone=0.25\n";
// no first-run setup, so an import file is asked for at the start
const std::string played_user_data = "[Preferences]\nFirst Run=0\nMusic Volume=35\n";

// Everything below the directory, one "name: bytes" entry per file, for before-and-after comparisons.
std::string tree_listing(const std::string &dir)
{
    std::string command = "cd '" + dir + "' && find . -print0 | sort -z | xargs -0 -n1 sh -c 'if [ -f \"$0\" ]; "
                          "then echo \"$0: $(sha1sum < \"$0\")\"; else echo \"$0/\"; fi'";
    std::string listing;
    if(FILE *pipe = popen(command.c_str(), "r"))
    {
        char line[512];
        while(fgets(line, sizeof(line), pipe))
            listing += line;
        pclose(pipe);
    }
    return listing;
}

// Writes the file until the disk it is on is full.
void fill_disk(const std::string &file)
{
    FILE *out = fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::vector<char> block(4096, 'f');
    while(fwrite(block.data(), 1, block.size(), out) == block.size() && fflush(out) == 0)
        ;
    fclose(out);
    // what a save would write now fails
    FILE *probe = fopen((file + ".probe").c_str(), "wb");
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(fwrite(block.data(), 1, 16, probe) != 16 || fflush(probe) != 0);
    fclose(probe);
    unlink((file + ".probe").c_str());
}

void make_user_dirs()
{
    ASSERT_EQ(system(("mkdir -p '" + config_dir() + "' '" + data_dir() + "'").c_str()), 0);
}

void clear_user_dirs()
{
    ASSERT_EQ(system(("rm -rf '" + config_dir() + "' '" + data_dir() + "'").c_str()), 0);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// What shows that the start is over: a line on standard output, or the title's logo.
typedef std::function<bool(const std::string &printed, Display *x, Window window)> READY;

READY line_printed(const std::string &line)
{
    return [line](const std::string &out, Display *, Window) { return out.find(line) != std::string::npos; };
}

bool title_shown(const std::string &, Display *x, Window window)
{
    return qb_e2e_logo_shown(qb_capture_window(x, window));
}

// Starts the program in the build tree, waits until its start is over, asks it to
// close (answering the exit dialog) and waits for its end; the wait status, or -1 when
// it did not get that far (then it is killed). The environment entries hold for the
// program only.
int run_and_close(const std::string &out, const READY &ready, const std::vector<std::string> &args = {},
                  const std::vector<std::pair<std::string, std::string>> &environment = {})
{
    Display *x = qb_open_display();
    if(!x)
        return -1;
    pid_t pid;
    {
        QB_SCOPED_ENVIRONMENT scoped(environment);
        pid = qb_start_program(qb_build_dir(), out, true, args);
    }
    if(pid <= 0)
    {
        XCloseDisplay(x);
        return -1;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(90.0 * slow);
    bool started = false;
    int status = -1;
    while(!started && status == -1 && std::chrono::steady_clock::now() < until)
    {
        Window window = qb_find_window(x, DefaultRootWindow(x), "Quorblex FE", pid);
        started = window && ready(qb_read_file(out), x, window);
        if(!started)
            status = qb_wait_for_exit(pid, 0.1);
    }
    EXPECT_TRUE(started) << "the start did not end as expected: " << qb_read_file(out);
    if(status == -1)
        status = qb_end_through_exit_dialog(x, pid);
    XCloseDisplay(x);
    if(status == -1)
        qb_kill_program(pid);
    return status;
}

// The program's environment with the open of each file failing with the errno.
std::vector<std::pair<std::string, std::string>> failing_opens(const std::vector<std::string> &files, int error)
{
    std::string list;
    for(const std::string &file : files)
        list += (list.empty() ? "" : "|") + file + "=" + std::to_string(error);
    const char *preload = getenv("LD_PRELOAD");
    const char *asan = getenv("ASAN_OPTIONS");
    return {{"QB_FAIL_OPEN", list},
            {"LD_PRELOAD", std::string(QB_FAIL_OPEN_LIBRARY) + (preload && preload[0] ? std::string(":") + preload : "")},
            {"ASAN_OPTIONS", std::string(asan && asan[0] ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"}};
}

void expect_clean_end(int status, const std::string &out)
{
    ASSERT_NE(status, -1) << qb_read_file(out);
    ASSERT_TRUE(WIFEXITED(status)) << qb_read_file(out);
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(out);
}

} // namespace

// As for a player whose files the game may not read (or whose disk fails to give
// them): the game runs on defaults, says so for each file, and leaves every one of
// them as it was at its end.
TEST(HostileSaves, SaveFilesThatCannotBeReadAreNamedAndLeftAsTheyAre)
{
    struct Case
    {
        const char *name;
        int error; // the open fails with it; 0: each file is a directory instead
        const char *reason;
    } cases[] = {
        {"no_permission", EACCES, "Permission denied"},
        {"disk_error", EIO, "Input/output error"},
        {"directories", 0, "Is a directory"},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        clear_user_dirs();
        make_user_dirs();
        const std::vector<std::string> files = {settings_file(), user_data_file(), profile_file()};
        if(c.error)
        {
            qb_write_file(settings_file(), played_settings);
            qb_write_file(user_data_file(), played_user_data);
            qb_write_file(profile_file(), played_profile());
        }
        else
            for(const std::string &file : files)
            {
                ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
                qb_write_file(file + "/inside", "kept");
            }
        std::string config_before = tree_listing(config_dir()), data_before = tree_listing(data_dir());

        std::string out = qb_scratch_dir() + "/unreadable_" + c.name + ".txt";
        int status = run_and_close(out, line_printed("Cannot read profile file"), {},
                                   c.error ? failing_opens(files, c.error)
                                           : std::vector<std::pair<std::string, std::string>>{});
        expect_clean_end(status, out);
        std::string printed = qb_read_file(out);
        const std::string tail = "; using defaults, and the file is left as it is.";
        EXPECT_TRUE(contains(printed, "Cannot read configuration file " + settings_file() + ": " + c.reason + tail))
            << printed;
        EXPECT_TRUE(contains(printed, "Cannot read configuration file " + user_data_file() + ": " + c.reason + tail))
            << printed;
        EXPECT_TRUE(contains(printed, "Cannot read profile file " + profile_file() + ": " + c.reason +
                                          "; starting a fresh profile, and the file is left as it is."))
            << printed;
        EXPECT_EQ(tree_listing(config_dir()), config_before);
        EXPECT_EQ(tree_listing(data_dir()), data_before);
    }
    clear_user_dirs();
}

// Damaged files are set aside as ".bad" with a line; when every such name is taken,
// the damaged file stays where it is and is not written over at the end either.
TEST(HostileSaves, DamagedFilesAreSetAsideOrLeftWhereTheyAreWithALine)
{
    clear_user_dirs();
    make_user_dirs();
    const std::string damaged_profile = played_profile().substr(0, 1000);
    qb_write_file(settings_file(), beyond_unicode);
    qb_write_file(user_data_file(), beyond_unicode);
    qb_write_file(profile_file(), damaged_profile);
    for(const std::string &file : {settings_file(), user_data_file(), profile_file()})
        for(int i = 0; i < 100; i++)
            qb_write_file(file + ".bad" + (i ? "." + std::to_string(i) : std::string()), "earlier " + std::to_string(i));
    std::string config_before = tree_listing(config_dir()), data_before = tree_listing(data_dir());

    std::string out = qb_scratch_dir() + "/every_name_taken.txt";
    expect_clean_end(run_and_close(out, line_printed("Refused damaged profile file")), out);
    std::string printed = qb_read_file(out);
    const std::string not_kept = " (it could not be kept as .bad: File exists); ";
    for(const std::string &file : {settings_file(), user_data_file()})
        EXPECT_TRUE(contains(printed, "Refused damaged configuration file " + file + not_kept +
                                          "using defaults, and the file is left as it is."))
            << printed;
    EXPECT_TRUE(contains(printed, "Refused damaged profile file " + profile_file() + not_kept +
                                      "starting a fresh profile, and the file is left as it is."))
        << printed;
    EXPECT_EQ(tree_listing(config_dir()), config_before);
    EXPECT_EQ(tree_listing(data_dir()), data_before);

    // with a free name the damaged profile goes aside and a fresh one is saved
    clear_user_dirs();
    make_user_dirs();
    qb_write_file(profile_file(), damaged_profile);
    out = qb_scratch_dir() + "/profile_kept.txt";
    expect_clean_end(run_and_close(out, line_printed("Refused damaged profile file")), out);
    printed = qb_read_file(out);
    EXPECT_TRUE(contains(printed, "Refused damaged profile file " + profile_file() +
                                      " (kept as .bad); starting a fresh profile."))
        << printed;
    EXPECT_EQ(qb_read_file(profile_file() + ".bad"), damaged_profile);
    EXPECT_EQ(qb_read_file(profile_file()).size(), 1516u);
    clear_user_dirs();
}

// Saves at the end on a full data disk and a read-only settings directory: each
// failure is a line naming the file and the reason, and the old files stay whole.
TEST(HostileSaves, SavesThatFailSayWhichFileAndWhy)
{
    clear_user_dirs();
    make_user_dirs();
    qb_write_file(settings_file(), played_settings);
    qb_write_file(user_data_file(), played_user_data);
    qb_write_file(profile_file(), played_profile());
    std::string full_reason = "No space left on device", read_only_reason = "Read-only file system";
    bool mounted = false;
    if(geteuid() == 0)
    {
        // the mounts live in this test's own mount namespace and vanish with it
        if(unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "root here may not mount a small disk (" << strerror(errno)
                         << "), and file modes do not stop root";
        std::string kept = qb_scratch_dir() + "/data_before_the_mount";
        ASSERT_EQ(system(("cp -a '" + data_dir() + "' '" + kept + "'").c_str()), 0);
        ASSERT_EQ(mount("tmpfs", data_dir().c_str(), "tmpfs", 0, "size=64k,mode=0700"), 0) << strerror(errno);
        ASSERT_EQ(system(("cp -a '" + kept + "/.' '" + data_dir() + "/'").c_str()), 0);
        fill_disk(data_dir() + "/filler");
        ASSERT_EQ(mount(config_dir().c_str(), config_dir().c_str(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
        ASSERT_EQ(mount(nullptr, config_dir().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << strerror(errno);
        mounted = true;
    }
    else
    {
        // an ordinary user: directories the user may not write to
        chmod(data_dir().c_str(), 0500);
        chmod(config_dir().c_str(), 0500);
        full_reason = read_only_reason = "Permission denied";
    }
    std::string config_before = tree_listing(config_dir()), data_before = tree_listing(data_dir());

    std::string out = qb_scratch_dir() + "/failed_saves.txt";
    int status = run_and_close(out, title_shown);
    std::string config_after = tree_listing(config_dir()), data_after = tree_listing(data_dir());
    if(mounted)
    {
        umount2(config_dir().c_str(), MNT_DETACH);
        umount2(data_dir().c_str(), MNT_DETACH);
    }
    chmod(data_dir().c_str(), 0700);
    chmod(config_dir().c_str(), 0700);
    expect_clean_end(status, out);
    std::string printed = qb_read_file(out);
    EXPECT_TRUE(contains(printed, "Failed to save profile file " + profile_file() + ": " + full_reason + "\n"))
        << printed;
    EXPECT_TRUE(contains(printed, "Failed to save configuration file " + user_data_file() + ": " + full_reason + "\n"))
        << printed;
    EXPECT_TRUE(contains(printed, "Failed to save configuration file " + settings_file() + ": " + read_only_reason +
                                      "\n"))
        << printed;
    EXPECT_EQ(config_after, config_before);
    EXPECT_EQ(data_after, data_before);
    clear_user_dirs();
}

// An import that cannot be done says so, naming the file and the reason, and the
// program goes on as without it; a named pipe does not hold it up.
TEST(HostileSaves, AFailedImportIsNamed)
{
    std::string pipe = qb_scratch_dir() + "/import_pipe.prf";
    unlink(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string folder = qb_scratch_dir() + "/import_folder.prf";
    mkdir(folder.c_str(), 0700);
    std::string noise = qb_scratch_dir() + "/import_noise.prf";
    std::string bytes(4096, '\0');
    for(size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    bytes.replace(0, 3, "QBP"); // even with the right magic, the counts make no sense
    qb_write_file(noise, bytes);
    struct Case
    {
        std::string file;
        std::string reason;
    } cases[] = {
        {pipe, "not a regular file"},
        {folder, "Is a directory"},
        {noise, "it is not a profile file of an older version, or it is damaged."},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        clear_user_dirs();
        make_user_dirs();
        qb_write_file(user_data_file(), played_user_data);
        std::string out = c.file + ".txt";
        expect_clean_end(run_and_close(out, line_printed("Cannot import profiles from"), {"--import_profile", c.file}), out);
        std::string printed = qb_read_file(out);
        EXPECT_TRUE(contains(printed, "Cannot import profiles from " + c.file + ": " + c.reason + "\n")) << printed;
    }
    clear_user_dirs();
}
