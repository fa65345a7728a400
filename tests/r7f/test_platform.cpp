// Platform services: web pages go to the desktop's opener as one argument and only
// for http and https; the opener is reaped; the debug log; the primitives cache; the
// single-byte text conversion; the store hooks that do nothing.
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
    std::string bin = qb_scratch_dir() + "/bin";
    std::string log = qb_scratch_dir() + "/opened.log";
    std::string old_path = qb_test_env("PATH", "/usr/bin:/bin");

    void SetUp() override
    {
        mkdir(bin.c_str(), 0700);
        qb_write_file(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + log +
                                             ".part\"\nmv \"" + log + ".part\" \"" + log + "\"\n");
        chmod((bin + "/xdg-open").c_str(), 0700);
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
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

bool reaped(pid_t pid)
{
    return qb_poll_until(qb_test_seconds(5.0), [&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 20);
}

// Runs f with standard output going into a pipe; returns what it printed.
template <typename F> std::string capture_stdout(F f)
{
    fflush(stdout);
    int fds[2];
    if(pipe(fds) != 0)
        return "";
    int saved = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    f();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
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
    std::string url = "https://example.org/a b;c$(touch " + qb_scratch_dir() + "/pwned)&d=`id`";
    pid_t pid = _r7f_spawn_url_opener(url.c_str());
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
    EXPECT_EQ(qb_read_file(log), std::string("http://127.0.0.1:8787/") + '\0');
}

TEST(Platform, AMissingOpenerIsSilentlyNothing)
{
    std::string old_path = qb_test_env("PATH", "/usr/bin:/bin");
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
    r7f_close_debug_log();
    EXPECT_FALSE(r7f_open_debug_log((qb_scratch_dir() + "/no/such/dir/log").c_str()));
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
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *target = al_create_bitmap(8, 8);
    ASSERT_NE(target, nullptr);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    R7F_PRIMITIVES_CACHE *cache = r7f_create_primitives_cache(2);
    ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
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
        memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(r7f_windows_text_to_utf8(c.text, buffer, c.size), buffer);
        EXPECT_EQ(std::string(buffer), c.expected) << c.text << " size " << c.size;
    }
}

TEST(Platform, StoreAndMobileHooksDoNothing)
{
    EXPECT_FALSE(r7f_init_steam_integration());
    EXPECT_TRUE(r7f_show_steam_text_input());
    EXPECT_EQ(r7f_get_steam_user_display_name(), nullptr);
    EXPECT_FALSE(r7f_run_url());
    r7f_reset_steam_stats();
    r7f_steam_integration_logic();
    r7f_shutdown_steam_integration();
    r7f_android_support_helper();
    r7f_open_edit_box();
    r7f_show_soft_keyboard();
    // without a display the icon request is nothing
    r7f_set_windows_icon(R7F_WINDOW_ICON_NAME);
}
