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
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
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

// Everything below the directory, one "name: bytes" entry per file, for before-and-after
// comparisons; the lock a running copy holds there is no save file.
std::string tree_listing(const std::string &dir)
{
    std::string command = "cd '" + dir + "' && find . ! -path ./running.lock -print0 | sort -z | xargs -0 -n1 "
                          "sh -c 'if [ -f \"$0\" ]; then echo \"$0: $(sha1sum < \"$0\")\"; else echo \"$0/\"; fi'";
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
typedef QB_START_OVER READY;

READY line_printed(const std::string &line)
{
    return [line](const std::string &out, Display *, Window) { return out.find(line) != std::string::npos; };
}

bool title_shown(const std::string &, Display *x, Window window)
{
    return qb_e2e_logo_shown(qb_capture_window(x, window));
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
        int status = qb_run_and_close(out, line_printed("Cannot read profile file"), {},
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
    expect_clean_end(qb_run_and_close(out, line_printed("Refused damaged profile file")), out);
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
    expect_clean_end(qb_run_and_close(out, line_printed("Refused damaged profile file")), out);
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
    int status = qb_run_and_close(out, title_shown);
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
        expect_clean_end(qb_run_and_close(out, line_printed("Cannot import profiles from"), {"--import_profile", c.file}), out);
        std::string printed = qb_read_file(out);
        EXPECT_TRUE(contains(printed, "Cannot import profiles from " + c.file + ": " + c.reason + "\n")) << printed;
    }
    clear_user_dirs();
}

namespace
{

// A save file kept elsewhere and linked in, as a dotfiles manager does.
struct LinkedFile
{
    std::string name;   // the name the program uses
    std::string link;   // what the link says, relative or absolute
    std::string target; // where the link leads
};

struct stat file_status(const std::string &path, bool follow)
{
    struct stat info = {};
    if((follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
        info.st_mode = 0;
    return info;
}

std::string link_text(const std::string &path)
{
    char text[4096];
    ssize_t length = readlink(path.c_str(), text, sizeof(text));
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// Every temporary file a save leaves beside its target: "<name>.<pid>.XXXXXX".
std::vector<std::string> temporaries(const std::string &dir)
{
    std::vector<std::string> found;
    std::string listing = tree_listing(dir);
    for(size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1)
    {
        std::string line = listing.substr(start, end - start);
        for(const char *base : {"settings.ini.", "user_data.ini.", "profile.dat.", "saved_settings.ini.",
                                "saved_user_data.ini.", "saved_profile.dat.", "later.ini."})
            if(line.find(std::string("/") + base) != std::string::npos && line.find(".bad") == std::string::npos)
                found.push_back(line);
    }
    return found;
}

// A process number no process has now.
pid_t unused_pid()
{
    for(pid_t pid = 4000000; pid > 1000; pid -= 9973)
        if(kill(pid, 0) != 0 && errno == ESRCH)
            return pid;
    return 0;
}

} // namespace

// Save files that are symbolic links are saved through them: each link stays as it
// was, and the file it leads to is replaced by the new save; a link to a file not
// made yet makes it. A half-written save a killed run left beside a linked file is
// removed at the start.
TEST(HostileSaves, LinkedSaveFilesAreSavedThroughTheLinks)
{
    clear_user_dirs();
    make_user_dirs();
    // the data folder is $HOME/.local/share/Quorblex/data (the test launcher's XDG_DATA_HOME)
    std::string dotfiles = qb_test_env("HOME", "") + "/dotfiles";
    ASSERT_EQ(system(("rm -rf '" + dotfiles + "' && mkdir -p '" + dotfiles + "/deeper'").c_str()), 0);
    const LinkedFile files[] = {
        {settings_file(), dotfiles + "/saved_settings.ini", dotfiles + "/saved_settings.ini"},
        {user_data_file(), "../../../../dotfiles/saved_user_data.ini", dotfiles + "/saved_user_data.ini"},
        // a link to a link
        {profile_file(), dotfiles + "/profile_link", dotfiles + "/deeper/saved_profile.dat"},
    };
    ASSERT_EQ(symlink("deeper/saved_profile.dat", (dotfiles + "/profile_link").c_str()), 0);
    qb_write_file(dotfiles + "/saved_settings.ini", played_settings);
    qb_write_file(dotfiles + "/saved_user_data.ini", played_user_data);
    qb_write_file(dotfiles + "/deeper/saved_profile.dat", played_profile());
    pid_t gone = unused_pid();
    ASSERT_NE(gone, 0);
    std::string stale = dotfiles + "/deeper/saved_profile.dat." + std::to_string(gone) + ".Ab12Cd";
    qb_write_file(stale, "half a save");
    for(const LinkedFile &file : files)
        ASSERT_EQ(symlink(file.link.c_str(), file.name.c_str()), 0) << file.name;
    ASSERT_EQ(qb_read_file(user_data_file()), played_user_data) << "the relative link leads to its target";
    std::vector<ino_t> before;
    for(const LinkedFile &file : files)
        before.push_back(file_status(file.target, true).st_ino);

    std::string out = qb_scratch_dir() + "/linked_saves.txt";
    expect_clean_end(qb_run_and_close(out, title_shown), out);
    for(size_t i = 0; i < sizeof(files) / sizeof(files[0]); i++)
    {
        const LinkedFile &file = files[i];
        SCOPED_TRACE(file.name);
        EXPECT_TRUE(S_ISLNK(file_status(file.name, false).st_mode)) << "the link was replaced by a copy";
        EXPECT_EQ(link_text(file.name), file.link);
        struct stat target = file_status(file.target, false);
        EXPECT_TRUE(S_ISREG(target.st_mode));
        EXPECT_NE(target.st_ino, before[i]) << "the target was not saved over";
    }
    EXPECT_TRUE(contains(qb_read_file(dotfiles + "/saved_settings.ini"), "dead_zone=0.25"));
    EXPECT_TRUE(contains(qb_read_file(dotfiles + "/saved_settings.ini"), "[R7F]"));
    EXPECT_TRUE(contains(qb_read_file(dotfiles + "/saved_user_data.ini"), "Music Volume=35"));
    std::string profile = qb_read_file(dotfiles + "/deeper/saved_profile.dat");
    EXPECT_EQ(profile.substr(0, 4), "QBRP");
    EXPECT_EQ(profile.substr(16, 6), "KEEPER");
    EXPECT_NE(file_status(stale, false).st_mode & S_IFMT, S_IFREG) << "a killed save's leftover stays";
    EXPECT_EQ(temporaries(dotfiles), std::vector<std::string>{});
    EXPECT_EQ(temporaries(config_dir()), std::vector<std::string>{});
    EXPECT_EQ(temporaries(data_dir()), std::vector<std::string>{});

    // a link that leads nowhere yet: the file is made where it leads, and the link stays
    clear_user_dirs();
    make_user_dirs();
    qb_write_file(user_data_file(), played_user_data);
    std::string later = dotfiles + "/later.ini";
    unlink(later.c_str());
    ASSERT_EQ(symlink(later.c_str(), settings_file().c_str()), 0);
    out = qb_scratch_dir() + "/dangling_link.txt";
    expect_clean_end(qb_run_and_close(out, title_shown), out);
    EXPECT_TRUE(S_ISLNK(file_status(settings_file(), false).st_mode));
    EXPECT_EQ(link_text(settings_file()), later);
    EXPECT_TRUE(S_ISREG(file_status(later, false).st_mode));
    EXPECT_TRUE(contains(qb_read_file(later), "[R7F]")) << qb_read_file(later);
    EXPECT_EQ(temporaries(dotfiles), std::vector<std::string>{});
    clear_user_dirs();
}

// Under a file-size limit (as `prlimit --fsize` sets) a save that would pass it fails
// as on a full disk: a line naming the file and why, no temporary file left, the old
// file whole, and the program ends as usual instead of being killed.
TEST(HostileSaves, ASaveBeyondAFileSizeLimitFailsWithALineAndKeepsTheOldFile)
{
    clear_user_dirs();
    make_user_dirs();
    // a long word history makes the profile larger than the limit; the other files stay below it
    const uint32_t words = 20000;
    std::string profile = played_profile();
    std::string count(4, '\0');
    for(int i = 0; i < 4; i++)
        count[i] = static_cast<char>(words >> (8 * i));
    profile.replace(272, 4, count);
    profile.insert(276, std::string(words * 4, '\0'));
    qb_write_file(profile_file(), profile);
    qb_write_file(settings_file(), played_settings);
    qb_write_file(user_data_file(), played_user_data);
    const rlim_t limit = 32 * 1024;
    bool limited = false;
    READY limit_once_started = [&](const std::string &printed, Display *x, Window window) {
        if(!title_shown(printed, x, window))
            return false;
        struct rlimit size = {limit, limit};
        limited = prlimit(qb_window_pid(x, window), RLIMIT_FSIZE, &size, nullptr) == 0;
        return true;
    };
    std::string out = qb_scratch_dir() + "/file_size_limit.txt";
    int status = qb_run_and_close(out, limit_once_started);
    ASSERT_TRUE(limited) << strerror(errno);
    ASSERT_NE(status, -1) << qb_read_file(out);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << ": " << qb_read_file(out);
    expect_clean_end(status, out);
    std::string printed = qb_read_file(out);
    EXPECT_TRUE(contains(printed, "Failed to save profile file " + profile_file() + ": File too large\n")) << printed;
    EXPECT_EQ(qb_read_file(profile_file()), profile);
    EXPECT_EQ(temporaries(data_dir()), std::vector<std::string>{});
    EXPECT_EQ(temporaries(config_dir()), std::vector<std::string>{});
    clear_user_dirs();
}

// A value given on the command line that holds a line break or another control
// character, or that would make the settings file larger than the program reads
// back, is refused with a line, and settings.ini stays as it was.
TEST(HostileSaves, SetConfigValueRefusesWhatTheReaderWouldNotReadBack)
{
    clear_user_dirs();
    make_user_dirs();
    // near the reader's limit, so that one more large value would pass it
    std::string filler = "[Filler]\n";
    for(int i = 0; filler.size() < 1000 * 1000; i++)
        filler += "k" + std::to_string(i) + "=" + std::string(1000, 'f') + "\n";
    qb_write_file(settings_file(), played_settings + filler);
    qb_write_file(user_data_file(), played_user_data);
    std::string out = qb_scratch_dir() + "/config_values_before.txt";
    expect_clean_end(qb_run_and_close(out, title_shown), out);
    std::string settled = qb_read_file(settings_file());
    ASSERT_TRUE(contains(settled, "dead_zone=0.25")) << qb_read_file(out);

    const std::string control_line = "Ignored --set-config-value: its section, key and value must not hold a line "
                                     "break or another control character.";
    const std::string size_line = "Ignored --set-config-value: the settings file would be larger than the 1048576 "
                                  "bytes the program reads back.";
    struct Case
    {
        const char *name;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"a line break in the value", {"--set-config-value", "Config", "x", "x\n[R7F]\nforce_fullscreen=true"},
         control_line},
        {"a carriage return in the key", {"--set-config-value", "Config", "a\rb", "1"}, control_line},
        {"a tab in the section", {"--set-config-value", "Con\tfig", "a", "1"}, control_line},
        {"an escape in the value", {"--set-config-value", "Config", "a", "\x1b[2J"}, control_line},
        {"a C1 control in the value", {"--set-config-value", "Config", "a", "x\xC2\x85y"}, control_line},
        {"too large", {"--set-config-value", "Config", "big", std::string(100 * 1000, 'b')}, size_line},
        {"too large in a new section", {"--set-config-value", "New", "big", std::string(100 * 1000, 'b')}, size_line},
    };
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        out = qb_scratch_dir() + "/config_values_refused.txt";
        expect_clean_end(qb_run_and_close(out, title_shown, c.args), out);
        std::string printed = qb_read_file(out);
        EXPECT_TRUE(contains(printed, c.line + "\n")) << printed;
        std::string now = qb_read_file(settings_file());
        EXPECT_TRUE(now == settled) << "settings.ini changed: " << now.size() << " bytes, was " << settled.size();
    }
    clear_user_dirs();
}
