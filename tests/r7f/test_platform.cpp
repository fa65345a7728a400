// Platform services: web pages go to the desktop's opener as one argument and only
// for http and https; the opener is reaped; the debug log; the primitives cache; the
// single-byte text conversion; the store hooks that do nothing; the test hold.
#include "r7f/core.h"
#include "r7f/platform.h"
#include "r7f/platform_internal.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <allegro5/allegro_primitives.h>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// A recording xdg-open first on PATH: its arguments, NUL-separated, into a log.
struct FakeOpener : ::testing::Test
{
    // Built anew for each test, before SetUp runs, so old_path holds the PATH that TearDown has to
    // put back.
    std::string bin = qb_scratch_dir() + "/bin";
    std::string log = qb_scratch_dir() + "/opened.log";
    std::string old_path = qb_test_env("PATH", "/usr/bin:/bin");

    void SetUp() override
    {
        mkdir(bin.c_str(), 0700);
        // Each argument ends with a NUL, so one argument with spaces differs from several. The
        // text goes to a .part file that is then renamed, so the log appears only when complete
        // and wait_for_log can go by its existence alone.
        qb_write_file(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + log +
                                             ".part\"\nmv \"" + log + ".part\" \"" + log + "\"\n");
        chmod((bin + "/xdg-open").c_str(), 0700);
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
        // A log left by an earlier test would make wait_for_log succeed at once.
        unlink(log.c_str());
    }

    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
    }

    bool wait_for_log()
    {
        return qb_poll_until(qb_test_seconds(5.0), [&] { return access(log.c_str(), F_OK) == 0; }, 20);
    }
};

// Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists, so
// ESRCH comes only once its exit status has been collected.
bool reaped(pid_t pid)
{
    return qb_poll_until(qb_test_seconds(5.0), [&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 20);
}

// Runs f with standard output going into a pipe; returns what it printed.
template <typename F> std::string capture_stdout(F f)
{
    // Empties stdio's buffer first, or text printed earlier would end up in the pipe.
    fflush(stdout);
    int fds[2];
    if(pipe(fds) != 0)
        return "";
    int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    // Nothing reads the pipe until f returns, so f may print no more than the pipe can hold.
    f();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The last write end: dup2 above has already closed the one at standard output. The loop below
    // would wait for ever if either stayed open, as read returns 0 only when no writer is left.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    return text;
}

} // namespace

TEST_F(FakeOpener, AWebAddressArrivesAsOneVerbatimArgumentAndTheOpenerIsReaped)
{
    // A shell would split this at the space and the semicolon and run the touch; the absent pwned
    // file and the log show that the address never passed through one.
    std::string url = "https://example.org/a b;c$(touch " + qb_scratch_dir() + "/pwned)&d=`id`";
    pid_t pid = _r7f_spawn_url_opener(url.c_str());
    // reaped hands pid to kill, where 0 or a negative number stands for a group of processes.
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_log());
    EXPECT_EQ(qb_read_file(log), url + std::string(1, '\0'));
    EXPECT_NE(access((qb_scratch_dir() + "/pwned").c_str(), F_OK), 0) << "a shell ran the address";
    EXPECT_TRUE(reaped(pid)) << "the opener stays a zombie";
}

TEST_F(FakeOpener, OnlyHttpAndHttpsAreOpened)
{
    const char *refused[] = {"file:///etc/passwd", "-h", "--help", "ftp://example.org", "javascript:alert(1)",
                             "HTTP://", "", " https://example.org"};
    for(const char *url : refused)
        EXPECT_EQ(_r7f_spawn_url_opener(url), -1) << url;
    EXPECT_EQ(_r7f_spawn_url_opener(nullptr), -1);
    // the refused address starts no opener; the one after it is the only one seen
    r7f_open_url("file:///etc/passwd");
    r7f_open_url("http://127.0.0.1:8787/");
    ASSERT_TRUE(wait_for_log());
    // Adding the char appends a real NUL byte; the string literal "\0" would add nothing.
    EXPECT_EQ(qb_read_file(log), std::string("http://127.0.0.1:8787/") + '\0');
}

TEST(Platform, AMissingOpenerIsSilentlyNothing)
{
    std::string old_path = qb_test_env("PATH", "/usr/bin:/bin");
    // The only directory on PATH is one that nothing here creates, so the search fails, and -1
    // shows that the caller learns of it.
    setenv("PATH", (qb_scratch_dir() + "/nowhere").c_str(), 1);
    EXPECT_EQ(_r7f_spawn_url_opener("https://example.org"), -1);
    r7f_open_url("https://example.org");
    setenv("PATH", old_path.c_str(), 1);
}

TEST(Platform, DebugMessagesGoToStandardOutputWithoutALog)
{
    std::string text = capture_stdout([] { r7f_debug_message("%s=%d\n", "slots", 3); });
    EXPECT_EQ(text, "slots=3\n");
    std::string long_text(3000, 'x');
    text = capture_stdout([&] { r7f_debug_message("%s", long_text.c_str()); });
    EXPECT_EQ(text, std::string(1023, 'x'));
}

TEST(Platform, DebugMessagesGoToAnOpenLogAtOnce)
{
    std::string path = qb_scratch_dir() + "/debug.log";
    // Gives the file earlier text, whose absence below shows that opening empties the log.
    qb_write_file(path, "old contents");
    ASSERT_TRUE(r7f_open_debug_log(path.c_str()));
    std::string long_text(2000, 'y');
    std::string printed = capture_stdout([&] {
        r7f_debug_message("first %d\n", 1);
        r7f_debug_message("%s", long_text.c_str());
    });
    EXPECT_EQ(printed, "");
    // flushed after each message, before the log is closed
    EXPECT_EQ(qb_read_file(path), "first 1\n" + std::string(1023, 'y'));
    r7f_close_debug_log();
    EXPECT_EQ(r7f_debug_file, nullptr);
    // A second close, with no log open, has to be harmless.
    r7f_close_debug_log();
    EXPECT_FALSE(r7f_open_debug_log((qb_scratch_dir() + "/no/such/dir/log").c_str()));
}

// What a test hold's arrived() saw: how often it was asked and whether the held
// line was already in the log, the hold not yet over, when it was first asked.
struct QB_HOLD_WATCH
{
    std::string log, held_line;
    // answer_after is the number of the ask that is first answered with true.
    int asked = 0, answer_after = 0;
    bool held_line_first = false;
};
QB_HOLD_WATCH qb_hold_watch;

bool qb_request_after_some_asks(void)
{
    // Only the first ask reads the log. Equality with the whole file means that the held line has
    // been written out and nothing follows it yet.
    if(qb_hold_watch.asked++ == 0)
        qb_hold_watch.held_line_first = qb_read_file(qb_hold_watch.log) == qb_hold_watch.held_line;
    // asked already includes this call: with answer_after 3 the answers are false, false, true.
    return qb_hold_watch.asked >= qb_hold_watch.answer_after;
}

TEST(Platform, ATestHoldWaitsOnlyAtTheMomentTheEnvironmentNamesAndOnlyOnce)
{
    struct Case
    {
        const char *name, *variable, *moment;
        int answer_after;
        bool came;
        int asked;
        const char *log;
    };
    // The order matters: "the same moment again" gets no hold only because the case before it has
    // just held there. The name must match in full, so "fonts" does not hold "fonts loaded", and
    // commas and spaces are part of a name rather than separators.
    const Case cases[] = {
        {"no variable", nullptr, "fonts", 1, false, 0, ""},
        {"another moment", "sounds", "fonts", 1, false, 0, ""},
        {"a name the moment only begins", "fonts", "fonts loaded", 1, false, 0, ""},
        {"an empty name", "", "", 1, false, 0, ""},
        {"the named moment", "fonts", "fonts", 3, true, 3,
         "test hold: held at fonts\ntest hold: going on from fonts\n"},
        {"the same moment again", "fonts", "fonts", 1, false, 0, ""},
        {"a moment with spaces", "profile, records and levels", "profile, records and levels", 1, true, 1,
         "test hold: held at profile, records and levels\ntest hold: going on from profile, records and levels\n"},
    };
    std::string path = qb_scratch_dir() + "/hold.log";
    for(const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        if(c.variable)
            setenv("R7F_TEST_HOLD", c.variable, 1);
        else
            unsetenv("R7F_TEST_HOLD");
        // Opening empties the log, so each case is compared with its own text alone.
        ASSERT_TRUE(r7f_open_debug_log(path.c_str()));
        // held_line_first is left out and so starts false, which is what a case that is never
        // asked expects below.
        qb_hold_watch = QB_HOLD_WATCH{path, std::string("test hold: held at ") + c.moment + "\n", 0, c.answer_after};
        EXPECT_EQ(_r7f_test_hold(c.moment, qb_request_after_some_asks), c.came);
        r7f_close_debug_log();
        EXPECT_EQ(qb_hold_watch.asked, c.asked);
        EXPECT_EQ(qb_hold_watch.held_line_first, c.asked > 0);
        EXPECT_EQ(qb_read_file(path), c.log);
    }
    unsetenv("R7F_TEST_HOLD");
}

TEST(Platform, ATestHoldWhoseRequestNeverComesGoesOnAfterItsLimit)
{
    std::string path = qb_scratch_dir() + "/hold_limit.log";
    double limit = _r7f_test_hold_limit;
    _r7f_test_hold_limit = 0.2;
    setenv("R7F_TEST_HOLD", "dictionary", 1);
    ASSERT_TRUE(r7f_open_debug_log(path.c_str()));
    // 1 << 30 asks cannot be reached within the limit, so the request never comes.
    qb_hold_watch = QB_HOLD_WATCH{path, "test hold: held at dictionary\n", 0, 1 << 30};
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(_r7f_test_hold("dictionary", qb_request_after_some_asks));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    r7f_close_debug_log();
    unsetenv("R7F_TEST_HOLD");
    _r7f_test_hold_limit = limit;
    EXPECT_GE(waited, 0.2);
    EXPECT_GT(qb_hold_watch.asked, 1) << "asked again while it waited";
    EXPECT_TRUE(qb_hold_watch.held_line_first);
    EXPECT_EQ(qb_read_file(path), "test hold: held at dictionary\ntest hold: gave up at dictionary\n");
}

// A start-up phase's hold goes on once a close request is pending, and not before.
TEST(Platform, AStartUpPhaseIsHeldUntilACloseRequestIsPending)
{
    std::string path = qb_scratch_dir() + "/phase_hold.log";
    double limit = _r7f_test_hold_limit;
    _r7f_test_hold_limit = 0.2;
    bool quit = r7f_quit;
    for(bool pending : {false, true})
    {
        SCOPED_TRACE(pending ? "a close request pending" : "none");
        // Each pass names its own phase, since a moment that was just held would not be held
        // again.
        std::string phase = pending ? "fonts" : "sounds";
        setenv("R7F_TEST_HOLD", phase.c_str(), 1);
        r7f_quit = pending;
        ASSERT_TRUE(r7f_open_debug_log(path.c_str()));
        auto started = std::chrono::steady_clock::now();
        r7f_log_startup_phase(phase.c_str());
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        r7f_close_debug_log();
        std::string log = qb_read_file(path);
        EXPECT_NE(log.find("start-up: " + phase + " "), std::string::npos) << log;
        EXPECT_NE(log.find("test hold: held at " + phase + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find((pending ? "test hold: going on from " : "test hold: gave up at ") + phase + "\n"),
                  std::string::npos)
            << log;
        // Only the pass without a request has a time to check; for the other the log line tells
        // that the hold ended by request.
        if(!pending)
        {
            EXPECT_GE(waited, 0.2);
        }
    }
    r7f_quit = quit;
    unsetenv("R7F_TEST_HOLD");
    _r7f_test_hold_limit = limit;
}

TEST(Platform, CacheTakesVerticesUpToItsCapacity)
{
    R7F_PRIMITIVES_CACHE *cache = r7f_create_primitives_cache(2);
    ASSERT_NE(cache, nullptr);
    ALLEGRO_COLOR white = {1, 1, 1, 1};
    EXPECT_TRUE(r7f_cache_vertex(cache, 0, 0, 0, white, 0, 0));
    EXPECT_TRUE(r7f_cache_vertex(cache, 1, 1, 0, white, 1, 1));
    EXPECT_FALSE(r7f_cache_vertex(cache, 2, 2, 0, white, 0, 0));
    EXPECT_EQ(cache->count, 2);

    r7f_destroy_primitives_cache(cache);
    cache = r7f_create_primitives_cache(3);
    ALLEGRO_VERTEX three[3] = {};
    EXPECT_FALSE(r7f_cache_primitive(cache, three, 0));
    EXPECT_FALSE(r7f_cache_primitive(cache, three, -1));
    EXPECT_TRUE(r7f_cache_primitive(cache, three, 2));
    // A batch goes in whole or not at all: 2 + 2 is over 3, so nothing is taken though one place
    // is free, and the single vertex below fills it.
    EXPECT_FALSE(r7f_cache_primitive(cache, three, 2)) << "more than remain free";
    EXPECT_EQ(cache->count, 2);
    EXPECT_TRUE(r7f_cache_primitive(cache, three, 1));
    EXPECT_EQ(cache->count, 3);
    r7f_destroy_primitives_cache(cache);
    EXPECT_EQ(r7f_create_primitives_cache(0), nullptr);
}

TEST(Platform, FlushDrawsTheCachedVerticesAndEmptiesTheCache)
{
    ASSERT_TRUE(al_init());
    ASSERT_TRUE(al_init_primitives_addon());
    // A memory bitmap can be drawn on without a display.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *target = al_create_bitmap(8, 8);
    ASSERT_NE(target, nullptr);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    R7F_PRIMITIVES_CACHE *cache = r7f_create_primitives_cache(2);
    ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    // Half coordinates are pixel centres, so this point lands on pixel (2, 2), which is read back
    // below.
    r7f_cache_vertex(cache, 2.5f, 2.5f, 0, white, 0, 0);
    r7f_cache_vertex(cache, 5.5f, 5.5f, 0, white, 0, 0);
    EXPECT_EQ(r7f_flush_cached_primitives(cache, nullptr, ALLEGRO_PRIM_POINT_LIST), 2);
    EXPECT_EQ(cache->count, 0);
    unsigned char r, g, b;
    al_unmap_rgb(al_get_pixel(target, 2, 2), &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(r7f_flush_cached_primitives(cache, nullptr, ALLEGRO_PRIM_POINT_LIST), 0);
    r7f_destroy_primitives_cache(cache);
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(target);
    al_shutdown_primitives_addon();
}

TEST(Platform, SingleByteTextBecomesValidUtf8CutAtACharacterBoundary)
{
    // size counts the terminator. \xE9 becomes two bytes, so it needs 3; with "a" in front, size 3
    // leaves room for one byte after the letter and the character is dropped whole. Size 1 holds
    // only the terminator.
    struct Case
    {
        const char *text;
        int size;
        std::string expected;
    } cases[] = {
        {"plain", 16, "plain"},
        {"\xE9", 16, "\xC3\xA9"},
        {"\xE9", 3, "\xC3\xA9"},
        {"\xE9", 2, ""}, // half a character would not be UTF-8
        {"a\xE9", 3, "a"},
        {"caf\xE9!", 16, "caf\xC3\xA9!"},
        {"abc", 1, ""},
        {"", 4, ""},
    };
    for(const Case &c : cases)
    {
        char buffer[16];
        // Fills the buffer with non-zero bytes, so that the terminator found must have been
        // written by the call.
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(r7f_windows_text_to_utf8(c.text, buffer, c.size), buffer);
        EXPECT_EQ(std::string(buffer), c.expected) << c.text << " size " << c.size;
    }
}

TEST(Platform, StoreAndMobileHooksDoNothing)
{
    EXPECT_FALSE(r7f_init_steam_integration());
    // Unlike the other hooks here that report a bool, this one answers true.
    EXPECT_TRUE(r7f_show_steam_text_input());
    EXPECT_EQ(r7f_get_steam_user_display_name(), nullptr);
    EXPECT_FALSE(r7f_run_url());
    // The calls from here on have no result checked; they pass by returning.
    r7f_reset_steam_stats();
    r7f_steam_integration_logic();
    r7f_shutdown_steam_integration();
    r7f_android_support_helper();
    r7f_open_edit_box();
    r7f_show_soft_keyboard();
    // without a display the icon request is nothing
    r7f_set_windows_icon(R7F_WINDOW_ICON_NAME);
}
