// The real program against hostile files and interrupted runs: damaged settings
// and user data, hostile level and character files, named pipes in the data tree,
// hostile command-line text, saved window sizes and places no screen can show,
// leftovers of a killed run, files whose loss ends the start, a damaged font the
// game runs on without, and a close request while start-up is still loading.
#include "support/play_e2e.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// The smallest file that Allegro 5.2.8's parser never returns on.
const std::string beyond_unicode("[\xF4\x90\x80\x80]\na=1\n", 11);

// sanitizer builds start and end several times slower; QB_TEST_TIME_SCALE stretches more
const double slow = qb_test_time_scale();

std::string settings_file()
{
    return qb_test_env("XDG_CONFIG_HOME", "") + "/Quorblex/config/settings.ini";
}

std::string user_data_file()
{
    return qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data/user_data.ini";
}

std::string temp_dir()
{
    return qb_test_env("TMPDIR", "/tmp");
}

bool exists(const std::string &path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Replaces a (linked) file of a data tree with the bytes, or with a named pipe.
void replace(const std::string &path, const std::string *bytes)
{
    unlink(path.c_str());
    if(bytes)
        qb_write_file(path, *bytes);
    else
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// The first half of a built data file.
std::string cut(const std::string &file)
{
    std::string bytes = qb_read_file(qb_build_dir() + "/" + file);
    return bytes.substr(0, bytes.size() / 2);
}

// Entries of the temporary directory that begin with the prefix.
std::vector<std::string> temp_entries(const std::string &prefix)
{
    std::vector<std::string> names;
    if(DIR *dir = opendir(temp_dir().c_str()))
    {
        while(dirent *entry = readdir(dir))
            if(std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Starts the program in dir, waits for its window, asks it to close and waits for
// its end; the wait status, or -1 when it did not get that far (then it is killed).
int run_and_close(const std::string &dir, const std::string &out, const std::vector<std::string> &args = {})
{
    Display *x = qb_open_display();
    if(!x)
        return -1;
    pid_t pid = qb_start_program(dir, out, true, args);
    if(pid <= 0)
    {
        XCloseDisplay(x);
        return -1;
    }
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    int status = qb_end_through_exit_dialog(x, pid);
    XCloseDisplay(x);
    if(status == -1)
        qb_kill_program(pid);
    return status;
}

} // namespace

TEST(HostileStart, DamagedUserFilesAndHostileDataStillStartOnDefaults)
{
    std::string tree = qb_linked_data_tree("hostile_data");
    ASSERT_FALSE(tree.empty());
    replace(tree + "/data/levels/zz_hostile.ini", &beyond_unicode);
    replace(tree + "/data/levels/zz_pipe.ini", nullptr);
    replace(tree + "/data/characters/zz_hostile.ini", &beyond_unicode);
    replace(tree + "/data/characters/zz_pipe.ini", nullptr);
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + settings_file() + "')\" \"$(dirname '" + user_data_file() + "')\"")
                         .c_str()),
              0);
    qb_write_file(settings_file(), beyond_unicode);
    qb_write_file(user_data_file(), beyond_unicode);

    std::string out = tree + "/stdout.txt";
    int status = run_and_close(tree, out, {"--set-config-value", "\xF4\x90\x80\x80", "key", "value"});
    ASSERT_NE(status, -1) << qb_read_file(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << qb_read_file(out);

    std::string printed = qb_read_file(out);
    EXPECT_NE(printed.find("Refused damaged configuration file " + settings_file() + " (kept as .bad)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Refused damaged configuration file " + user_data_file() + " (kept as .bad)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Ignored --set-config-value"), std::string::npos) << printed;
    EXPECT_EQ(qb_read_file(settings_file() + ".bad"), beyond_unicode);
    EXPECT_EQ(qb_read_file(user_data_file() + ".bad"), beyond_unicode);
    // the files written at the end are the defaults' and valid
    std::string settings = qb_read_file(settings_file());
    EXPECT_NE(settings.find("leaderboard_upload_url"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("\xF4\x90"), std::string::npos);
    EXPECT_NE(qb_read_file(user_data_file()).find("[Preferences]"), std::string::npos);
    for(const std::string &file : {settings_file(), user_data_file()})
    {
        unlink(file.c_str());
        unlink((file + ".bad").c_str());
    }
}

TEST(HostileStart, LeftoversOfAKilledRunAreRemovedAtTheNextStart)
{
    std::string out = qb_scratch_dir() + "/killed_run.txt";
    pid_t killed = qb_start_program(qb_build_dir(), out, true);
    ASSERT_GT(killed, 0);
    std::string own_dir = "r7net-" + std::to_string(killed) + "-";
    qb_poll_until(qb_test_seconds(20.0), [&] { return !temp_entries(own_dir).empty(); }, 40);
    qb_kill_program(killed);
    ASSERT_EQ(temp_entries(own_dir).size(), 1u) << "a killed run leaves its reply directory";

    // what a save killed half way leaves beside each file it writes
    std::string suffix = "." + std::to_string(killed) + ".Ab3dE9";
    std::string profile = qb_test_env("XDG_DATA_HOME", "") + "/Quorblex/data/profile.dat";
    std::vector<std::string> halves = {settings_file() + suffix, user_data_file() + suffix, profile + suffix};
    for(const std::string &half : halves)
        qb_write_file(half, "[half");
    // not this program's: a name without a pid, and a link
    std::string foreign = settings_file() + ".Ab3dE9";
    std::string link = settings_file() + "." + std::to_string(killed) + ".Lnk123";
    std::string target = qb_scratch_dir() + "/link_target";
    qb_write_file(foreign, "other");
    qb_write_file(target, "kept");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    int status = run_and_close(qb_build_dir(), out);
    ASSERT_NE(status, -1) << qb_read_file(out);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(temp_entries(own_dir).empty());
    EXPECT_TRUE(temp_entries("r7net-").empty()) << "the clean run removed its own directory too";
    for(const std::string &half : halves)
        EXPECT_FALSE(exists(half)) << half;
    EXPECT_TRUE(exists(foreign));
    EXPECT_TRUE(exists(link));
    EXPECT_EQ(qb_read_file(target), "kept");
    unlink(foreign.c_str());
    unlink(link.c_str());
}

TEST(HostileStart, FilesWhoseLossEndsTheStartAreNamed)
{
    std::string truncated_icon = qb_read_file(qb_build_dir() + "/data/graphics/core/load_icon.png").substr(0, 40);
    const std::string empty;
    std::string cut_animation = cut("data/graphics/core/bomb_1x.ani");
    std::string cut_popup = cut("data/graphics/core/popup_1x.png");
    std::string cut_box = cut("data/graphics/core/box_85_1x.png");
    std::string cut_logo = cut("data/graphics/core/logo_q_1x.png");
    std::string cut_background = cut("data/graphics/core/title_bg_1x.png");
    std::string cut_header = qb_read_file(qb_build_dir() + "/data/sounds/land.wav").substr(0, 20);
    struct Case
    {
        const char *name;
        const char *file;         // replaced, or removed with everything below it when bytes is none
        const std::string *bytes; // the new content; none for a named pipe
        bool remove;
        const char *line;
    } cases[] = {
        {"icon", "data/graphics/core/load_icon.png", &truncated_icon, false,
         "Failed to load the load icon data/graphics/core/load_icon.png!\n"},
        {"levels", "data/levels", nullptr, true, "No levels found in data/levels!\n"},
        {"hostile_description", "data/graphics/core/popup.ini", &beyond_unicode, false,
         "Failed to load bitmap 5 (data/graphics/core/popup.ini)!\n"},
        {"piped_description", "data/graphics/core/popup.ini", nullptr, false,
         "Failed to load bitmap 5 (data/graphics/core/popup.ini)!\n"},
        // a damaged file a description names is the file the line names
        {"cut_animation", "data/graphics/core/bomb_1x.ani", &cut_animation, false,
         "Failed to load animation 5 (data/graphics/core/bomb_1x.ani)!\n"},
        {"empty_animation", "data/graphics/core/guru_1x.png", &empty, false,
         "Failed to load animation 4 (data/graphics/core/guru_1x.png)!\n"},
        {"cut_picture", "data/graphics/core/popup_1x.png", &cut_popup, false,
         "Failed to load bitmap 5 (data/graphics/core/popup_1x.png)!\n"},
        {"cut_box", "data/graphics/core/box_85_1x.png", &cut_box, false,
         "Failed to load the box picture data/graphics/core/box_85_1x.png!\n"},
        {"cut_logo", "data/graphics/core/logo_q_1x.png", &cut_logo, false,
         "Failed to load the title picture data/graphics/core/logo_q_1x.png!\n"},
        {"cut_title_background", "data/graphics/core/title_bg_1x.png", &cut_background, false,
         "Failed to load the title picture data/graphics/core/title_bg_1x.png!\n"},
        {"empty_sample", "data/sounds/menu_tap.ogg", &empty, false,
         "Failed to load sample 23 (data/sounds/menu_tap.ogg)!\n"},
        {"cut_sample", "data/sounds/land.wav", &cut_header, false, "Failed to load sample 1 (data/sounds/land.wav)!\n"},
    };
    for(const Case &c : cases)
    {
        std::string tree = qb_linked_data_tree(std::string("lost_") + c.name);
        ASSERT_FALSE(tree.empty());
        std::string path = tree + "/" + c.file;
        if(c.remove)
            ASSERT_EQ(system(("rm -r '" + path + "'").c_str()), 0);
        else
            replace(path, c.bytes);
        std::string out = tree + "/stdout.txt";
        pid_t pid = qb_start_program(tree, out, true);
        int status = qb_wait_for_exit(pid, 60.0 * slow);
        if(status == -1)
        {
            qb_kill_program(pid);
            ADD_FAILURE() << c.name << ": the program kept running";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 255) << c.name;
        EXPECT_EQ(qb_read_file(out), std::string(c.line) + "Failed to initialize game!\n") << c.name;
    }
}

// A TrueType file that is empty, cut short or a link to itself loads no font: the
// line names the file, and the game runs on without that text, as it does when the
// font is missing.
TEST(HostileStart, ADamagedFontIsNamedAndTheGameRunsOnWithoutIt)
{
    const char *font = "data/fonts/Quicksand-Bold.ttf";
    std::string bytes = qb_read_file(qb_build_dir() + "/" + font);
    const std::string empty, cut = bytes.substr(0, bytes.size() / 8);
    struct Case
    {
        const char *name;
        const std::string *bytes; // none: a link to itself
    } cases[] = {{"empty", &empty}, {"cut", &cut}, {"looping", nullptr}};
    for(const Case &c : cases)
    {
        std::string tree = qb_linked_data_tree(std::string("font_") + c.name);
        ASSERT_FALSE(tree.empty());
        std::string path = tree + "/" + font;
        unlink(path.c_str());
        if(c.bytes)
            qb_write_file(path, *c.bytes);
        else
            ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0);
        qb_e2e_prepare_home();
        QB_RUNNING_PROGRAM run;
        QB_E2E_RUN_GUARD guard{&run};
        ASSERT_TRUE(qb_e2e_start_on_title(&run, tree)) << c.name << ": " << qb_read_file(run.out);
        qb_keep_screenshot(run.x, qb_e2e_window(&run), std::string("hostile_font_") + c.name);
        EXPECT_NE(qb_read_file(run.out).find("Failed to load font 0 (data/fonts/Quicksand-Bold.ttf)!\n"),
                  std::string::npos)
            << c.name << ": " << qb_read_file(run.out);
        qb_e2e_close_through_exit_dialog(&run);
    }
    unlink(user_data_file().c_str());
    unlink(qb_e2e_profile_path().c_str());
}

// The close request comes once, as soon as the framework has made its window and
// while the game's data are still loading: the program ends by itself, its files
// saved. (A request that reaches the window while Allegro is still creating it is
// handled inside Allegro before any event queue can listen to the new display.)
TEST(HostileStart, ACloseRequestDuringLoadingEndsTheProgram)
{
    unlink(settings_file().c_str());
    std::string out = qb_scratch_dir() + "/close_while_loading.txt";
    std::string elsewhere = qb_scratch_dir() + "/started_here";
    mkdir(elsewhere.c_str(), 0700);
    Display *x = qb_open_display();
    ASSERT_NE(x, nullptr);
    pid_t pid = qb_start_program(elsewhere, out, true);
    Window window = qb_wait_for_window(x, "Quorblex FE", pid);
    // the framework's start ends by changing into the directory beside data/; the
    // game's loading follows
    std::string cwd_link = "/proc/" + std::to_string(pid) + "/cwd";
    qb_poll_until(qb_test_seconds(5.0), [&] { return qb_real_path(cwd_link) == qb_real_path(qb_build_dir()); }, 10);
    if(!window)
        qb_kill_program(pid);
    ASSERT_NE(window, 0u) << qb_read_file(out);
    // the request ends the program during loading; should it come once loading is
    // over, it opens the exit dialog, which is answered
    int status = qb_end_through_exit_dialog(x, pid);
    XCloseDisplay(x);
    if(status == -1)
        qb_kill_program(pid);
    ASSERT_NE(status, -1) << "the program did not end after the close request";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(qb_read_file(settings_file()).find("window_pos_x"), std::string::npos);
}

// A saved window geometry the screen cannot show, or a full screen that cannot be
// had: the program still starts on the title in a window on the screen, ends with
// status 0 when closed, and leaves values in settings.ini the next start can use.
TEST(HostileStart, SavedWindowGeometryTheScreenCannotShowIsReplaced)
{
    struct Case
    {
        const char *name;
        const char *settings; // section R7F
        bool placed;          // the saved position applies
    } cases[] = {
        {"largest_int", "display_width=2147483647\ndisplay_height=2147483647\n", false},
        {"x11_largest", "display_width=65535\ndisplay_height=65535\n", false},
        {"x11_coordinates", "display_width=32767\ndisplay_height=32767\n", false},
        {"beyond_x11_coordinates", "display_width=60000\ndisplay_height=60000\n", false},
        {"zero_full_screen", "display_width=0\ndisplay_height=0\nforce_fullscreen=true\n", false},
        {"no_such_screen_mode", "real_fullscreen=true\nforce_fullscreen=true\ndisplay_width=1000\ndisplay_height=700\n",
         false},
        {"position_beyond_int", "save_window_pos=true\nwindow_pos_x=20\nwindow_pos_y=99999999999\n", true},
        {"position_far_off", "save_window_pos=true\nwindow_pos_x=-40000\nwindow_pos_y=30000\n", true},
    };
    qb_e2e_prepare_home();
    ASSERT_EQ(system(("mkdir -p \"$(dirname '" + settings_file() + "')\"").c_str()), 0);
    for(const Case &c : cases)
    {
        qb_write_file(settings_file(), std::string("[R7F]\n") + c.settings);
        QB_RUNNING_PROGRAM run;
        QB_E2E_RUN_GUARD guard{&run};
        if(!qb_start_e2e(&run))
        {
            ADD_FAILURE() << c.name << ": no window: " << qb_read_file(run.out);
            continue;
        }
        int screen_width = DisplayWidth(run.x, DefaultScreen(run.x));
        int screen_height = DisplayHeight(run.x, DefaultScreen(run.x));
        bool title = qb_e2e_wait_for(&run, 40.0 * slow, qb_e2e_logo_shown);
        qb_keep_screenshot(run.x, qb_e2e_window(&run), std::string("hostile_geometry_") + c.name);
        EXPECT_TRUE(title) << c.name << ": " << qb_read_file(run.out);

        int left = 0, top = 0, width = 0, height = 0;
        Window window = qb_e2e_window(&run), child;
        qb_window_size(run.x, window, &width, &height);
        XTranslateCoordinates(run.x, window, DefaultRootWindow(run.x), 0, 0, &left, &top, &child);
        EXPECT_TRUE(width > 0 && width <= screen_width && height > 0 && height <= screen_height)
            << c.name << ": " << width << " x " << height;
        EXPECT_TRUE(left >= 0 && top >= 0 && left + width <= screen_width && top + height <= screen_height)
            << c.name << ": at " << left << ", " << top;

        int status = qb_end_through_exit_dialog(run.x, run.pid);
        if(status == -1)
            qb_kill_program(run.pid);
        run.pid = -1;
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.name << ": status " << status << ": " << qb_read_file(run.out);

        std::string saved = qb_read_file(settings_file());
        auto number = [&](const char *key) {
            size_t at = saved.find(std::string("\n") + key + "=");
            return at == std::string::npos ? -1L : atol(saved.c_str() + at + strlen(key) + 2);
        };
        auto within = [&](const char *key, long low, long high) { return number(key) >= low && number(key) <= high; };
        if(strstr(c.settings, "display_width"))
        {
            EXPECT_TRUE(within("display_width", 1, screen_width)) << c.name << ":\n" << saved;
            EXPECT_TRUE(within("display_height", 1, screen_height)) << c.name << ":\n" << saved;
        }
        if(c.placed)
        {
            EXPECT_TRUE(within("window_pos_x", 0, screen_width - 1)) << c.name << ":\n" << saved;
            EXPECT_TRUE(within("window_pos_y", 0, screen_height - 1)) << c.name << ":\n" << saved;
        }
    }
    for(const std::string &file : {settings_file(), user_data_file(), qb_e2e_profile_path()})
        unlink(file.c_str());
}
