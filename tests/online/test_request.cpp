/*
 * Checks the request layer without a network. A recording runner takes the place of the real one:
 * it notes the addresses it is handed and answers from a canned string, so a test can compare what
 * went out with what came back. The Request fixture installs it before a test and clears the
 * record, because both live in globals. Escaping, argument lists and bounded copying are called
 * directly, while the set-up tests work on real directories and one of them forks a child to watch
 * what happens at exit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "online/request.h"
#include "online/request_internal.h"
#include "online/runner.h"
#include "online/runner_internal.h"
#include "online_helpers.h"

namespace
{

// Addresses in the order they were run. Global because the runner is a plain function pointer with
// no context argument.
std::vector<std::string> runner_urls;
// Canned reply for the next runs; null plays a transfer that gave nothing.
const char *runner_reply = nullptr;

// Returns a heap copy because the tests release replies with free(), which must not reach a string
// literal.
char *_recording_runner(const char *url)
{
    runner_urls.push_back(url);
    return runner_reply ? strdup(runner_reply) : nullptr;
}

class Request : public testing::Test
{
protected:
    void SetUp() override
    {
        runner_urls.clear();
        runner_reply = nullptr;
        // The null directory leaves the temporary directory as an earlier set-up chose it.
        ASSERT_TRUE(r7net_setup(_recording_runner, nullptr));
    }
    void TearDown() override
    {
        // An open log would go on collecting the replies of later tests.
        r7net_close_log_file();
        r7net_setup(nullptr, nullptr);
    }
};

// Undoes percent escapes independently of the code under test, so that the round trip does not
// rest on its own tables.
std::string decode(const std::string &text)
{
    std::string out;
    for(size_t i = 0; i < text.size(); i++)
    {
        // Needs two characters after the sign: in "%41" index 0 passes as 0 + 2 < 3, while in "%4"
        // the sign is copied as it stands.
        if(text[i] == '%' && i + 2 < text.size())
        {
            out.push_back(static_cast<char>(strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            // Skips the two digits; the loop's own step passes the sign.
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}

// Bytes are escaped one by one with upper-case digits, so a two-byte UTF-8 letter gives two
// escapes. A space becomes %20, not a plus sign.
TEST(Escape, EncodesAsTheTableSays)
{
    struct
    {
        const char *text;
        const char *encoded;
    } cases[] = {
        {"a b~", "a%20b~"},
        {"\xC3\xA9", "%C3%A9"},
        {"\n", "%0A"},
        {"&", "%26"},
        {"=", "%3D"},
        {"%", "%25"},
        {"?#+/", "%3F%23%2B%2F"},
        {"\"'; $(x)`", "%22%27%3B%20%24%28x%29%60"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"Zo\xC3\xAB & Co=1#?", "Zo%C3%AB%20%26%20Co%3D1%23%3F"},
        {"\xFF\x80\x7F\x01", "%FF%80%7F%01"},
    };
    for(const auto &c : cases)
    {
        // The result is heap memory owned by the caller.
        char *encoded = r7net_escape(c.text);
        EXPECT_STREQ(encoded, c.encoded) << c.text;
        free(encoded);
    }
    // Empty text gives null just as null does, so a caller cannot tell the two apart by the
    // result.
    EXPECT_EQ(r7net_escape(""), nullptr);
    EXPECT_EQ(r7net_escape(nullptr), nullptr);
}

TEST(Escape, EveryByteRoundTripsAndOnlySafeCharactersRemain)
{
    std::string all;
    // Starts at 1 because a zero byte would end the C string.
    for(int c = 1; c < 256; c++)
        all.push_back(static_cast<char>(c));
    char *encoded = r7net_escape(all.c_str());
    ASSERT_NE(encoded, nullptr);
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 are where
    // char is signed.
    for(const char *p = encoded; *p; p++)
        EXPECT_TRUE(isalnum(static_cast<unsigned char>(*p)) || strchr("-._~%", *p)) << *p;
    // Repeats the check with a fixed ASCII set, since isalnum depends on the locale.
    EXPECT_EQ(strspn(encoded, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~%"), strlen(encoded));
    EXPECT_EQ(decode(encoded), all);
    free(encoded);
}

TEST(Arguments, TheListHoldsAtMost256)
{
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    ASSERT_NE(arguments, nullptr);
    // Fills the list to its limit, so the next add is the 257th and must fail without changing the
    // count.
    for(int i = 0; i < 256; i++)
        ASSERT_TRUE(r7net_add_argument(arguments, "n", "v"));
    EXPECT_FALSE(r7net_add_argument(arguments, "n", "v"));
    EXPECT_EQ(arguments->count, 256);
    r7net_destroy_arguments(arguments);
}

TEST(Arguments, EmptyOrMissingTextLeavesTheListUnchanged)
{
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    ASSERT_TRUE(r7net_add_argument(arguments, "a b", "c&d"));
    // The name is usable here but the value is not; no half pair may stay in slot 1, which is
    // checked below.
    EXPECT_FALSE(r7net_add_argument(arguments, "x", ""));
    EXPECT_FALSE(r7net_add_argument(arguments, "", "y"));
    EXPECT_FALSE(r7net_add_argument(arguments, "x", nullptr));
    EXPECT_FALSE(r7net_add_argument(nullptr, "x", "y"));
    ASSERT_EQ(arguments->count, 1);
    // Pairs are stored already escaped, so the separators added when joining cannot be confused
    // with text.
    EXPECT_STREQ(arguments->name[0], "a%20b");
    EXPECT_STREQ(arguments->value[0], "c%26d");
    EXPECT_EQ(arguments->name[1], nullptr);
    r7net_destroy_arguments(arguments);
}

TEST_F(Request, QueryJoinsThePairsInOrder)
{
    R7NET_ARGUMENTS *arguments = r7net_create_arguments();
    ASSERT_TRUE(r7net_add_argument(arguments, "game", "x"));
    ASSERT_TRUE(r7net_add_argument(arguments, "limit", "10"));
    runner_reply = "ack";
    char *reply = r7net_get_raw_data("http://host/q.php", arguments);
    EXPECT_STREQ(reply, "ack");
    free(reply);
    // A list without pairs must not leave a lone question mark, so it gives the same address as no
    // list.
    R7NET_ARGUMENTS *empty = r7net_create_arguments();
    free(r7net_get_raw_data("http://host/q.php", empty));
    free(r7net_get_raw_data("http://host/q.php", nullptr));
    EXPECT_EQ(runner_urls, (std::vector<std::string>{"http://host/q.php?game=x&limit=10", "http://host/q.php",
                                                     "http://host/q.php"}));
    r7net_destroy_arguments(arguments);
    r7net_destroy_arguments(empty);
}

// The address is checked before the runner is called. Texts starting with a dash matter because a
// command line would take them for options.
TEST_F(Request, OnlyHttpAndHttpsAddressesAreRun)
{
    const char *refused[] = {"ftp://host/x", "file:///etc/passwd", "-v", "--config=/etc/passwd", "", "http:/host",
                             " http://host", "gopher://host"};
    for(const char *url : refused)
        EXPECT_EQ(r7net_get_raw_data(url, nullptr), nullptr) << url;
    EXPECT_EQ(r7net_get_raw_data(nullptr, nullptr), nullptr);
    EXPECT_TRUE(runner_urls.empty());
    // The scheme is matched without regard to case.
    free(r7net_get_raw_data("HTTPS://host/x", nullptr));
    free(r7net_get_raw_data("http://host/x", nullptr));
    EXPECT_EQ(runner_urls.size(), 2u);
}

TEST_F(Request, GetDataParsesTheReply)
{
    runner_reply = "OK\r\n\r\n\tname: ann\r\n\r\n";
    R7NET_DATA *data = r7net_get_data("http://host/q.php", nullptr);
    ASSERT_NE(data, nullptr);
    // The tab, the blank after the colon and the line end are not part of the value.
    EXPECT_STREQ(r7net_get_data_entry_field(data, 0, "name"), "ann");
    r7net_destroy_data(data);
    runner_reply = nullptr;
    EXPECT_EQ(r7net_get_data("http://host/q.php", nullptr), nullptr);
}

TEST_F(Request, LogMasksTheUserKeyButTheCallerGetsIt)
{
    std::string log = make_test_dir("log") + "/reply.log";
    ASSERT_TRUE(r7net_open_log_file(log.c_str()));
    runner_reply = "OK\r\n\r\n\tuser_key: K1secret\r\n\r\n";
    char *reply = r7net_get_raw_data("http://host/k.php", nullptr);
    EXPECT_STREQ(reply, runner_reply);
    free(reply);
    runner_reply = nullptr;
    free(r7net_get_raw_data("http://host/k.php", nullptr));
    std::string logged = read_text(log);
    // One newline follows the masked reply, and a run without a reply is logged as "no text".
    EXPECT_EQ(logged, "OK\r\n\r\n\tuser_key: ********\r\n\r\n\nno text\n");
    EXPECT_EQ(logged.find("K1secret"), std::string::npos);
    r7met_close_log_file();
    runner_reply = "ack";
    free(r7net_get_raw_data("http://host/k.php", nullptr));
    EXPECT_EQ(read_text(log), logged);
    EXPECT_FALSE(r7net_open_log_file((make_test_dir("log") + "/missing/reply.log").c_str()));
}

TEST(Setup, DirectoryThatFitsTheBufferOnly)
{
    std::string dir = test_temp_dir();
    ASSERT_TRUE(r7net_setup(nullptr, dir.c_str()));
    EXPECT_STREQ(r7net_temp_dir, dir.c_str());
    // A null directory succeeds and keeps the current one.
    EXPECT_TRUE(r7net_setup(nullptr, nullptr));
    EXPECT_STREQ(r7net_temp_dir, dir.c_str());
    // As many characters as the size leaves no room for the terminator, so the call fails and the
    // earlier directory stays.
    std::string long_dir(R7NET_PATH_SIZE, 'd');
    EXPECT_FALSE(r7net_setup(_r7net_default_url_runner, long_dir.c_str()));
    EXPECT_STREQ(r7net_temp_dir, dir.c_str());
    EXPECT_EQ(_r7net_url_runner, _r7net_default_url_runner);
}

TEST(Setup, MakesOnePrivateDirectoryInTheTemporaryDirectory)
{
    std::string dir = make_test_dir("setup") + "/";
    ASSERT_TRUE(r7net_setup(nullptr, dir.c_str()));
    std::string first = _r7net_get_reply_dir();
    // Searching backwards from position 0 can match only there, which makes this a "starts with"
    // test. The given trailing slash must not be doubled.
    ASSERT_EQ(first.rfind(dir + "r7net-", 0), 0u) << first;
    struct stat s;
    // lstat does not follow links, so a link to a directory would fail the next check.
    ASSERT_EQ(lstat(first.c_str(), &s), 0);
    EXPECT_TRUE(S_ISDIR(s.st_mode));
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    // Setting up again removes the directory of the set-up before it, even for the same parent.
    ASSERT_TRUE(r7net_setup(nullptr, dir.c_str()));
    EXPECT_FALSE(file_exists(first));
    EXPECT_TRUE(file_exists(_r7net_get_reply_dir()));
}

TEST(Setup, ThePrivateDirectoryIsRemovedAtExit)
{
    std::string dir = make_test_dir("exit");
    // The child sends the directory's name back through this pipe, as the parent cannot work it
    // out.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    if(child == 0)
    {
        r7net_setup(nullptr, dir.c_str());
        const char *made = _r7net_get_reply_dir();
        (void)!write(channel[1], made, strlen(made));
        // exit rather than _exit, because only exit runs the handlers registered for the end of
        // the process.
        exit(0);
    }
    // With the parent's write end closed, read returns 0 instead of blocking if the child sends
    // nothing.
    close(channel[1]);
    char made[1024] = "";
    ssize_t n = read(channel[0], made, sizeof(made) - 1);
    close(channel[0]);
    // The directory goes while the child is ending, so its absence can be checked only after the
    // wait.
    waitpid(child, nullptr, 0);
    ASSERT_GT(n, 0);
    made[n] = 0;
    EXPECT_EQ(std::string(made).rfind(dir + "/r7net-", 0), 0u) << made;
    EXPECT_FALSE(file_exists(made));
}

// A full copy returns the length with its terminator: "abcdefg" gives 8 in 8 bytes. A cut copy
// returns only the characters kept, here 7, and is still terminated. Size 1 leaves room for the
// terminator alone and returns 0, as size 0 does.
TEST(Strcpy, CopiesTerminatesAndReportsTheFit)
{
    char buffer[8];
    EXPECT_EQ(r7net_strcpy(buffer, "abc", 8), 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(r7net_strcpy(buffer, "abcdefg", 8), 8);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(r7net_strcpy(buffer, "abcdefghij", 8), 7);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(r7net_strcpy(buffer, "", 8), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(r7net_strcpy(buffer, "abc", 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(r7net_strcpy(buffer, "abc", 0), 0);
}

TEST(Curl, TheCommandIsCurlFromThePath)
{
    // A bare name is looked up on PATH, which lets the runner tests put their own script in front.
    EXPECT_STREQ(r7net_get_curl_command(), "curl");
}

} // namespace
