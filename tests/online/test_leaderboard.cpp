/*
 * Exercises the leaderboard calls along two routes through the same client. The Leaderboard
 * fixture installs a runner function that records the address and returns canned text, so query
 * building and reply reading are checked without a process or a network. The Online fixture passes
 * a null runner, so the real curl talks to a loopback service started once for the suite. Canned
 * text, recorded addresses and time limits outlive a single test, so the fixtures set or restore
 * them around each one. The later Online tests also watch the reply file on disk, the elapsed time
 * and the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "online/leaderboard.h"
#include "online/request.h"
#include "online/runner.h"
#include "online/runner_internal.h"
#include "online_helpers.h"

namespace
{

// Nothing connects to this address: the tests that use it run with the canned runner, so just its
// text matters, as the start of the recorded requests.
const char U[] = "http://host/lb.php";

// Addresses in the order the runner got them. An empty vector after a call shows that the client
// refused its arguments before running anything.
std::vector<std::string> sent;
std::string canned;
// False makes the runner return null, which stands for a request that brought no reply at all, as
// opposed to an empty one.
bool answer = true;

// Takes the place of curl. The reply is a fresh copy, so canned stays intact and can answer
// several calls in a row.
char *_canned_runner(const char *url)
{
    sent.push_back(url);
    return answer ? strdup(canned.c_str()) : nullptr;
}

// Builds a reply of n entries with falling scores: rows(2) gives p0 with 100 and p1 with 99. With
// n = 0 the header and its blank line remain, which is still a valid reply.
std::string rows(int n, bool with_score = true)
{
    std::string text = "OK\r\n\r\n";
    for(int i = 0; i < n; i++)
    {
        text += "\tname: p" + std::to_string(i) + "\r\n";
        if(with_score)
            text += "\tscore: " + std::to_string(100 - i) + "\r\n";
        // The second line end makes the blank line that closes the entry; the parser drops a block
        // that lacks it.
        text += "\textra: e" + std::to_string(i) + "\r\n\r\n";
    }
    return text;
}

class Leaderboard : public testing::Test
{
protected:
    void SetUp() override
    {
        sent.clear();
        canned = "ack";
        answer = true;
        // The runner belongs to the whole process, so TearDown must take it out again or it would
        // go on answering calls made by later tests.
        r7net_setup(_canned_runner, nullptr);
    }
    void TearDown() override
    {
        r7net_setup(nullptr, nullptr);
    }
};

TEST(LeaderboardRecord, RowsStartEmpty)
{
    // A new row has score -1, since 0 is a score that a service can really send.
    R7NET_LEADERBOARD *board = r7net_create_leaderboard(3);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entry_count, 3);
    EXPECT_EQ(board->entries_filled, 0);
    for(int i = 0; i < 3; i++)
    {
        EXPECT_EQ(board->entry[i]->name, nullptr);
        EXPECT_EQ(board->entry[i]->score, -1);
        EXPECT_EQ(board->entry[i]->extra, nullptr);
    }
    r7net_destroy_leaderboard(board);
    r7net_destroy_leaderboard(nullptr);
    // Zero rows still give a record, not null, and it has to be destroyed like any other.
    board = r7net_create_leaderboard(0);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entry_count, 0);
    r7net_destroy_leaderboard(board);
}

TEST_F(Leaderboard, NewKeyRequestSendsTheEncodedName)
{
    // One canned key answers the three calls below, so each returns heap text that the test frees.
    canned = "OK\r\n\r\n\tuser_key: K1\r\n\r\n";
    char *key = r7net_get_new_leaderboard_user_key(U, "Zo\xC3\xAB & Co=1#?");
    EXPECT_STREQ(key, "K1");
    free(key);
    free(r7net_get_new_leaderboard_user_key(U, ""));
    free(r7net_get_new_leaderboard_user_key(U, nullptr));
    // The name is encoded byte by byte: the two UTF-8 bytes of the accented letter become %C3%AB
    // and a space becomes %20, not a plus sign. An empty or null name leaves the bare address
    // without a question mark.
    EXPECT_EQ(sent, (std::vector<std::string>{std::string(U) + "?user_name=Zo%C3%AB%20%26%20Co%3D1%23%3F", U, U}));
}

TEST_F(Leaderboard, KeyComesFromTheFirstEntryThatHasOne)
{
    // Entries are searched in order, so K2 wins over K3 although the first entry has no key. A key
    // may hold printable ASCII, a space included, and at most 255 characters; a control character,
    // a non-ASCII byte or a 256th character gives null. "user_key:x" fails because the parser
    // skips one character after the colon, which leaves an empty value. The split literal after
    // \x01 keeps the digit 5 out of the hex escape.
    struct
    {
        std::string reply;
        std::string key; /* empty: no key */
    } cases[] = {
        {"OK\r\n\r\n\tstatus: new\r\n\r\n\tuser_key: K2\r\n\r\n\tuser_key: K3\r\n\r\n", "K2"},
        {"OK\r\n\r\n\tuser_key: " + std::string(255, 'k') + "\r\n\r\n", std::string(255, 'k')},
        {"OK\r\n\r\n\tuser_key: a b~\r\n\r\n", "a b~"},
        {"OK\r\n\r\n\tstatus: new\r\n\r\n", ""},
        {"OK\r\n\r\n", ""},
        {"OK\n\n\tuser_key: K4\n\n", ""},
        {"Error: nope", ""},
        {"OK\r\n\r\n\tuser_key: K\x01" "5\r\n\r\n", ""},
        {"OK\r\n\r\n\tuser_key: \xC3\xA9\r\n\r\n", ""},
        {"OK\r\n\r\n\tuser_key:x\r\n\r\n", ""},
        {"OK\r\n\r\n\tuser_key: " + std::string(256, 'k') + "\r\n\r\n", ""},
    };
    for(const auto &c : cases)
    {
        canned = c.reply;
        char *key = r7net_get_new_leaderboard_user_key(U, "ann");
        if(c.key.empty())
            EXPECT_EQ(key, nullptr) << c.reply;
        else
            EXPECT_STREQ(key, c.key.c_str()) << c.reply;
        free(key);
    }
    answer = false;
    EXPECT_EQ(r7net_get_new_leaderboard_user_key(U, "ann"), nullptr);
}

TEST_F(Leaderboard, NameUpdateSendsKeyAndNameOrNothing)
{
    // A null name and an empty one differ. Null sends the bare address, without even the key, and
    // succeeds on the reply; an empty name is refused below.
    EXPECT_TRUE(r7net_update_leaderboard_user_name(U, "K1", "bob smith"));
    EXPECT_TRUE(r7net_update_leaderboard_user_name(U, "K1", nullptr));
    EXPECT_EQ(sent, (std::vector<std::string>{std::string(U) + "?user_key=K1&user_name=bob%20smith", U}));
    // Cleared so that the empty vector at the end proves that none of the four refused calls
    // reached the runner.
    sent.clear();
    EXPECT_FALSE(r7net_update_leaderboard_user_name(U, "K1", ""));
    EXPECT_FALSE(r7net_update_leaderboard_user_name(U, nullptr, "bob"));
    EXPECT_FALSE(r7net_update_leaderboard_user_name(U, "", "bob"));
    EXPECT_FALSE(r7net_update_leaderboard_user_name(nullptr, "K1", "bob"));
    EXPECT_TRUE(sent.empty());
}

TEST_F(Leaderboard, AnyParsableReplyButAnErrorIsSuccess)
{
    // Both calls judge a reply the same way: it has to parse and must not be an error. "ack" and a
    // header with its blank line pass, while "nope" with a lone line feed has no CR LF blank line
    // and does not parse.
    struct
    {
        const char *reply;
        bool ok;
    } cases[] = {{"ack", true}, {"OK\r\n\r\n", true}, {"Error: taken", false}, {"Error", false}, {"nope\n", false}};
    for(const auto &c : cases)
    {
        canned = c.reply;
        EXPECT_EQ(r7net_update_leaderboard_user_name(U, "K1", "bob"), c.ok) << c.reply;
        EXPECT_EQ(r7net_upload_score(U, "g", nullptr, nullptr, nullptr, "K1", 1, nullptr), c.ok) << c.reply;
    }
    answer = false;
    EXPECT_FALSE(r7net_update_leaderboard_user_name(U, "K1", "bob"));
    EXPECT_FALSE(r7net_upload_score(U, "g", nullptr, nullptr, nullptr, "K1", 1, nullptr));
}

TEST_F(Leaderboard, DownloadQueryLeavesOutWhatIsNotGiven)
{
    // A reply without entries still parses, so each call returns a board and the cases can differ
    // in the query alone.
    canned = rows(0);
    // For a download, null and empty texts are both left out of the query. The ascend parameter
    // appears when it is true and stands before limit, which is present in each case.
    struct
    {
        const char *version, *mode, *option;
        int limit;
        bool ascend;
        std::string query;
    } cases[] = {
        {"1.0", "high_score_casual", "12345", 10, false,
         "?game=quorblex&version=1.0&mode=high_score_casual&mode_option=12345&limit=10"},
        {"1.0", "best word", "7", 3, true, "?game=quorblex&version=1.0&mode=best%20word&mode_option=7&ascend=true&limit=3"},
        {nullptr, nullptr, nullptr, 10, false, "?game=quorblex&limit=10"},
        {"", "", "", 10, false, "?game=quorblex&limit=10"},
        {"1.0", "m", "", 10, false, "?game=quorblex&version=1.0&mode=m&limit=10"},
    };
    for(const auto &c : cases)
    {
        sent.clear();
        R7NET_LEADERBOARD *board = r7net_get_leaderboard(U, "quorblex", c.version, c.mode, c.option, c.limit, c.ascend);
        EXPECT_NE(board, nullptr);
        r7net_destroy_leaderboard(board);
        EXPECT_EQ(sent, std::vector<std::string>{U + c.query});
    }
}

TEST_F(Leaderboard, DownloadWithoutGameOrRowsSendsNothing)
{
    // The game and the row count are checked before the request is built. A missing game or a
    // limit below 1 returns null without running anything, whereas a missing version or mode is
    // just left out.
    EXPECT_EQ(r7net_get_leaderboard(U, nullptr, "1.0", "m", "o", 10, false), nullptr);
    EXPECT_EQ(r7net_get_leaderboard(U, "", "1.0", "m", "o", 10, false), nullptr);
    EXPECT_EQ(r7net_get_leaderboard(U, "g", "1.0", "m", "o", 0, false), nullptr);
    EXPECT_EQ(r7net_get_leaderboard(U, "g", "1.0", "m", "o", -3, false), nullptr);
    EXPECT_TRUE(sent.empty());
}

TEST_F(Leaderboard, DownloadFillsRowsInOrderUpToTheLimit)
{
    // The record gets as many rows as the limit asks for, whatever arrives, and entries_filled
    // tells how many were used. Here 3 of 10 are filled, so rows 3 to 9 keep their null name and
    // score -1.
    canned = rows(3);
    R7NET_LEADERBOARD *board = r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entry_count, 10);
    EXPECT_EQ(board->entries_filled, 3);
    EXPECT_STREQ(board->entry[0]->name, "p0");
    EXPECT_EQ(board->entry[0]->score, 100);
    EXPECT_STREQ(board->entry[2]->extra, "e2");
    for(int i = 3; i < 10; i++)
    {
        EXPECT_EQ(board->entry[i]->score, -1);
        EXPECT_EQ(board->entry[i]->name, nullptr);
    }
    r7net_destroy_leaderboard(board);

    // Fifteen entries against a limit of 10: the surplus is dropped and the last row kept is p9.
    canned = rows(15);
    board = r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entries_filled, 10);
    EXPECT_STREQ(board->entry[9]->name, "p9");
    r7net_destroy_leaderboard(board);

    // An entry without a score still counts as filled and keeps -1, so the score cannot tell
    // whether a row is in use.
    canned = rows(2, false);
    board = r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entries_filled, 2);
    EXPECT_EQ(board->entry[1]->score, -1);
    EXPECT_STREQ(board->entry[1]->name, "p1");
    r7net_destroy_leaderboard(board);

    // No entries is a successful empty board, which callers can tell from a failed request by the
    // pointer being non-null.
    canned = "OK\r\n\r\n";
    board = r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entries_filled, 0);
    r7net_destroy_leaderboard(board);
}

TEST_F(Leaderboard, ScoresAreReadBackAsTheir32Bits)
{
    // Numbers above 2147483647 are taken as the unsigned form of a negative score: 4294967291 -
    // 4294967296 = -5. Values that fit neither 32-bit form, such as 4294967296 or -2147483649,
    // give -1, as does text without a leading number. Letters after the digits are ignored, so
    // "12abc" gives 12.
    struct
    {
        const char *text;
        int32_t score;
    } cases[] = {
        {"4294967291", -5},   {"-5", -5},           {"2147483647", 2147483647}, {"2147483648", INT32_MIN},
        {"-2147483648", INT32_MIN}, {"0", 0},       {"12abc", 12},              {"4294967296", -1},
        {"-2147483649", -1},  {"99999999999999999999", -1}, {"abc", -1},        {"", -1},
    };
    for(const auto &c : cases)
    {
        canned = std::string("OK\r\n\r\n\tscore: ") + c.text + "\r\n\r\n";
        R7NET_LEADERBOARD *board = r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 1, false);
        ASSERT_NE(board, nullptr) << c.text;
        // The row is filled even when its score text cannot be read.
        EXPECT_EQ(board->entries_filled, 1);
        EXPECT_EQ(board->entry[0]->score, c.score) << c.text;
        r7net_destroy_leaderboard(board);
    }
}

TEST_F(Leaderboard, DownloadFailsOnNoReplyGarbageOrAnError)
{
    // An error reply, text without a CR LF blank line and an empty reply end alike in null, and so
    // does a missing reply below.
    const char *replies[] = {"Error: x", "garbage\n\n", ""};
    for(const char *reply : replies)
    {
        canned = reply;
        EXPECT_EQ(r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false), nullptr) << reply;
    }
    answer = false;
    EXPECT_EQ(r7net_get_leaderboard(U, "g", nullptr, nullptr, nullptr, 10, false), nullptr);
}

TEST_F(Leaderboard, UploadSendsTheQueryInItsOrder)
{
    // A negative score is sent as its unsigned 32 bits: 4294967296 - 5 = 4294967291, which the
    // download turns back into -5. Null texts are left out, as the second call shows.
    EXPECT_TRUE(r7net_upload_score(U, "quorblex", "1.0", "high_score_casual", "12345", "K1", -5, "7"));
    EXPECT_TRUE(r7net_upload_score(U, "quorblex", nullptr, nullptr, nullptr, "K1", 2147483647, nullptr));
    EXPECT_EQ(sent, (std::vector<std::string>{
                        std::string(U) +
                            "?game=quorblex&version=1.0&mode=high_score_casual&mode_option=12345&user_key=K1&score="
                            "4294967291&extra=7",
                        std::string(U) + "?game=quorblex&user_key=K1&score=2147483647"}));
}

TEST_F(Leaderboard, UploadWithAnEmptyTextSendsNothing)
{
    // Unlike a download, an upload refuses an empty version, mode, option or extra instead of
    // leaving it out. Each call spoils one argument and keeps the others valid, so a refusal can
    // be traced to that argument. The last one shows that a file address is refused as well.
    EXPECT_FALSE(r7net_upload_score(U, "g", "1.0", "m", "o", "K1", 1, ""));
    EXPECT_FALSE(r7net_upload_score(U, "g", "", "m", "o", "K1", 1, "e"));
    EXPECT_FALSE(r7net_upload_score(U, "g", "1.0", "", "o", "K1", 1, "e"));
    EXPECT_FALSE(r7net_upload_score(U, "g", "1.0", "m", "", "K1", 1, "e"));
    EXPECT_FALSE(r7net_upload_score(U, "g", "1.0", "m", "o", "", 1, "e"));
    EXPECT_FALSE(r7net_upload_score(U, "g", "1.0", "m", "o", nullptr, 1, "e"));
    EXPECT_FALSE(r7net_upload_score(U, nullptr, "1.0", "m", "o", "K1", 1, "e"));
    EXPECT_FALSE(r7net_upload_score("file:///x", "g", "1.0", "m", "o", "K1", 1, "e"));
    EXPECT_TRUE(sent.empty());
}

/* End to end: the real curl against the loopback test service. */
class Online : public testing::Test
{
protected:
    // Shared by the whole suite because starting Python can be slow. Its request log therefore
    // grows from test to test, which is why the tests look at the last request.
    static TestService service;
    // Path that the command text in some tests would create if a shell ever ran it; those tests
    // end by checking that it does not exist.
    std::string pwned;

    static void SetUpTestSuite()
    {
        // Must come before the first curl starts, because a child process inherits the environment
        // as it is at that moment.
        isolate_curl_environment();
        ASSERT_TRUE(service.start());
    }
    static void TearDownTestSuite()
    {
        service.stop();
    }
    void SetUp() override
    {
        // The port is still 0 when the service did not start, so each test stops here instead of
        // sending requests to no one.
        ASSERT_GT(service.port, 0);
        // The null runner selects curl, and the second argument is where the client makes its
        // private reply directory.
        ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
        pwned = test_temp_dir() + "pwned";
    }
    void TearDown() override
    {
        // The limits are global to the client and some tests shorten them. Restoring them here
        // works even when a test stops early.
        _r7net_set_time_limits(R7NET_TIME_LIMIT, R7NET_KILL_GRACE);
    }
    static std::string query_of(const std::string &request)
    {
        // A question mark inside a value is sent as %3F, so the first one starts the query. A
        // target without one gives an empty string.
        size_t mark = request.find('?');
        return mark == std::string::npos ? std::string() : request.substr(mark + 1);
    }
};

TestService Online::service;

TEST_F(Online, KeyNameUploadAndDownload)
{
    // The steps build on each other: this key is used for the rename and both uploads, and the
    // download then reads back what they stored.
    char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php").c_str(), "Zo\xC3\xAB & Co=1#?");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key[0], 'K');
    EXPECT_EQ(service.last_request(), "/scripts/leaderboards/get_user_key.php?user_name=Zo%C3%AB%20%26%20Co%3D1%23%3F");

    // Quotes, a semicolon, both forms of command substitution, a backslash and a non-ASCII letter.
    // The text has to reach the service encoded and come back unchanged as the player's name.
    std::string hostile = "x\"; touch " + pwned + "; \"\\ $(id) `id` \xC3\xA9";
    ASSERT_TRUE(r7net_update_leaderboard_user_name(service.url("set_user_name.php").c_str(), key, hostile.c_str()));
    // The expected query is built with r7net_escape because the name contains the temporary path,
    // which differs between runs.
    char *encoded = r7net_escape(hostile.c_str());
    EXPECT_EQ(query_of(service.last_request()), "user_key=" + std::string(key) + "&user_name=" + encoded);
    free(encoded);

    ASSERT_TRUE(r7net_upload_score(service.url("update.php").c_str(), "quorblex", "1.0", "high_score_casual", "12345",
                                   key, -5, "7"));
    EXPECT_EQ(service.last_request(), "/scripts/leaderboards/update.php?game=quorblex&version=1.0&mode=high_score_casual"
                                      "&mode_option=12345&user_key=" +
                                          std::string(key) + "&score=4294967291&extra=7");
    // A second upload under the same key adds a row instead of replacing the first, so the
    // download below finds two.
    ASSERT_TRUE(r7net_upload_score(service.url("update.php").c_str(), "quorblex", "1.0", "high_score_casual", "12345",
                                   key, 300, "8"));

    // Rows stay in the order the service sent them: -5 comes before 300, so the client itself does
    // no sorting. Row 2 was not filled and shows -1.
    R7NET_LEADERBOARD *board = r7net_get_leaderboard(service.url("query.php").c_str(), "quorblex", "1.0",
                                                     "high_score_casual", "12345", 10, false);
    EXPECT_EQ(service.last_request(),
              "/scripts/leaderboards/query.php?game=quorblex&version=1.0&mode=high_score_casual&mode_option=12345&limit=10");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->entry_count, 10);
    ASSERT_EQ(board->entries_filled, 2);
    EXPECT_STREQ(board->entry[0]->name, hostile.c_str());
    EXPECT_EQ(board->entry[0]->score, -5);
    EXPECT_STREQ(board->entry[0]->extra, "7");
    EXPECT_EQ(board->entry[1]->score, 300);
    EXPECT_EQ(board->entry[2]->score, -1);
    r7net_destroy_leaderboard(board);
    free(key);
    EXPECT_FALSE(file_exists(pwned));
}

TEST_F(Online, ShellCharactersInTheBaseAddressRunNothing)
{
    // A shell would expand ${IFS} to white space, so these commands need no blank in the address.
    std::string base = "http://127.0.0.1:" + std::to_string(service.port) + "/$(touch${IFS}" + pwned + ");`touch${IFS}" +
                       pwned + "`|x\\y/query.php";
    R7NET_LEADERBOARD *board = r7net_get_leaderboard(base.c_str(), "g", nullptr, nullptr, nullptr, 10, false);
    EXPECT_NE(board, nullptr);
    r7net_destroy_leaderboard(board);
    EXPECT_EQ(service.last_request(), base.substr(base.find('/', 7)) + "?game=g&limit=10");
    EXPECT_FALSE(file_exists(pwned));
}

TEST_F(Online, NegativeAnswersAreFailures)
{
    // The prefix goes in front of the service's path and selects the kind of bad answer. Each kind
    // has to fail in all four calls, as null or as false.
    for(const char *prefix : {"/error", "/garbage", "/http500"})
    {
        char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php", prefix).c_str(), "ann");
        EXPECT_EQ(key, nullptr) << prefix;
        free(key);
        EXPECT_FALSE(r7net_update_leaderboard_user_name(service.url("set_user_name.php", prefix).c_str(), "K1", "a"))
            << prefix;
        EXPECT_FALSE(r7net_upload_score(service.url("update.php", prefix).c_str(), "g", nullptr, nullptr, nullptr, "K1",
                                        1, nullptr))
            << prefix;
        EXPECT_EQ(r7net_get_leaderboard(service.url("query.php", prefix).c_str(), "g", nullptr, nullptr, nullptr, 10,
                                        false),
                  nullptr)
            << prefix;
    }
    // The address is the normal one here, so the failure comes from the key.
    EXPECT_FALSE(r7net_upload_score(service.url("update.php").c_str(), "g", nullptr, nullptr, nullptr, "NOKEY", 1,
                                    nullptr));
    EXPECT_EQ(r7net_get_leaderboard(service.url("query.php", "/huge").c_str(), "g", nullptr, nullptr, nullptr, 10, false),
              nullptr);
    // Nothing is expected to listen on port 1, so this covers a connection that cannot be made.
    EXPECT_EQ(r7net_get_leaderboard("http://127.0.0.1:1/query.php", "g", nullptr, nullptr, nullptr, 10, false), nullptr);
}

/* While a request stalls, curl's arguments hold neither the address nor the key;
   the request ends by the time limit. */
TEST_F(Online, StalledRequestEndsInTimeAndShowsNoKey)
{
    // The limit of 2 seconds shows up again as the --max-time value in the expected arguments.
    _r7net_set_time_limits(2, R7NET_KILL_GRACE);
    const char secret[] = "SECRETKEY42";
    bool result = true;
    double start = now_seconds();
    // The upload blocks until its limit runs out, so it needs its own thread while this one
    // inspects the curl process. The result is read after the join.
    std::thread request([&] {
        result = r7net_upload_score(service.url("update.php", "/stall").c_str(), "g", nullptr, nullptr, nullptr, secret,
                                    1, nullptr);
    });
    std::vector<pid_t> curls;
    // The child appears a moment after the thread starts. The condition stores the pids it finds,
    // so curls is filled once polling ends.
    qb_poll_until(qb_test_seconds(2.0), [&] { return !(curls = child_processes("curl")).empty(); }, 20);
    ASSERT_EQ(curls.size(), 1u);
    std::vector<std::string> arguments;
    // curl reads its configuration from standard input because of "--config -", which is how the
    // address can stay out of the arguments. "-q" has to be the first argument to keep curl from
    // reading its default configuration file.
    std::vector<std::string> expected = {"curl",     "-q",       "--connect-timeout", "10",
                                         "--max-time", "2",      "--silent",          "--fail",
                                         "--globoff", "--output", std::string(_r7net_get_reply_dir()) + "/r7net.out",
                                         "--config", "-"};
    // between its fork and its exec the child still shows this program's arguments
    qb_poll_until(qb_test_seconds(2.0), [&] { return (arguments = process_arguments(curls[0])) == expected; }, 20);
    // Compared once more after polling, so that a run that never matched prints the difference.
    EXPECT_EQ(arguments, expected);
    for(const std::string &argument : arguments)
    {
        EXPECT_EQ(argument.find(secret), std::string::npos);
        EXPECT_EQ(argument.find("127.0.0.1"), std::string::npos);
    }
    request.join();
    double took = now_seconds() - start;
    EXPECT_FALSE(result);
    // The lower bound shows that the request really stalled; half a second of slack is left below
    // the limit.
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 2.0 + qb_test_seconds(2.5)) << "the two-second limit, and a start of curl on a loaded machine";
    // The key did reach the service, so its absence from the arguments is not due to it never
    // being sent.
    EXPECT_NE(query_of(service.last_request()).find(secret), std::string::npos);
}

/* A .curlrc of the user is not read: it could send the address to a trace file. */
TEST_F(Online, TheUsersCurlConfigurationIsIgnored)
{
    std::string home = getenv("HOME");
    std::string trace = home + "/trace";
    write_text(home + "/.curlrc", "trace-ascii = \"" + trace + "\"\n");
    char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php").c_str(), "ann");
    // Removed right after the call so that it cannot affect curl in later tests.
    unlink((home + "/.curlrc").c_str());
    EXPECT_NE(key, nullptr);
    free(key);
    EXPECT_FALSE(file_exists(trace));
}

/* Files planted under the shared name in the temporary directory are never used. */
TEST_F(Online, TheSharedTemporaryDirectoryHoldsNoReplyFile)
{
    std::string shared = test_temp_dir() + "r7net.out";
    std::string sentinel = test_temp_dir() + "sentinel";
    write_text(sentinel, "untouched");
    // A link under the reply's file name: a client writing to that name would follow it and
    // overwrite the sentinel.
    ASSERT_EQ(symlink(sentinel.c_str(), shared.c_str()), 0);

    char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php").c_str(), "ann");
    EXPECT_NE(key, nullptr);
    free(key);
    EXPECT_EQ(read_text(sentinel), "untouched");
    unlink(shared.c_str());

    // Now a valid reply lies under the shared name while the request itself cannot connect. A
    // returned key would mean that the planted file was read, and changed contents that it was
    // written.
    write_text(shared, "OK\r\n\r\n\tuser_key: FORGED\r\n\r\n");
    EXPECT_EQ(r7net_get_new_leaderboard_user_key("http://127.0.0.1:1/get_user_key.php", "ann"), nullptr);
    EXPECT_EQ(read_text(shared), "OK\r\n\r\n\tuser_key: FORGED\r\n\r\n");
    unlink(shared.c_str());

    std::string dir = _r7net_get_reply_dir();
    // Searching backwards from position 0 can match just at the start, so this tests the prefix.
    EXPECT_EQ(dir.rfind(test_temp_dir() + "r7net-", 0), 0u) << dir;
    struct stat s;
    // lstat does not follow links, so a link in place of the directory would not pass for it. Mode
    // 0700 keeps other users out.
    ASSERT_EQ(lstat(dir.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    // The reply file is gone once the call has returned.
    EXPECT_FALSE(file_exists(dir + "/r7net.out"));
}

} // namespace

namespace
{

/* Hostile services: what reaches the disk, how long a request takes, what the
   client accepts from a broken transfer and what its log holds. */

/* The largest size the reply file reached while the call ran, sampled often. */
template <typename CALL> long long largest_reply_file_during(CALL call)
{
    std::string path = std::string(_r7net_get_reply_dir()) + "/r7net.out";
    // The flag is shared between the threads and so is atomic. The plain variable below is written
    // by the watcher and read after the join.
    std::atomic<bool> done(false);
    long long largest = 0;
    std::thread watcher([&] {
        while(!done)
        {
            struct stat s;
            // stat fails while the file does not exist. The peak has to be kept because the client
            // deletes the file before the call returns.
            if(stat(path.c_str(), &s) == 0 && s.st_size > largest)
                largest = s.st_size;
            // Sampling can miss a short peak, so the result is a lower bound of the true maximum.
            usleep(200);
        }
    });
    call();
    done = true;
    watcher.join();
    return largest;
}

TEST_F(Online, AnEndlessBodyNeverHoldsMoreThanTheCapOnDisk)
{
    // A non-null start value that is never dereferenced; the null found later must therefore come
    // from the call.
    R7NET_LEADERBOARD *board = reinterpret_cast<R7NET_LEADERBOARD *>(1);
    double start = now_seconds();
    long long largest = largest_reply_file_during([&] {
        board = r7net_get_leaderboard(service.url("query.php", "/endless").c_str(), "g", nullptr, nullptr, nullptr, 10,
                                      false);
    });
    double took = now_seconds() - start;
    EXPECT_EQ(board, nullptr);
    EXPECT_LE(largest, R7NET_MAX_REPLY_SIZE);
    // The minimum keeps the bound a second below the time limit even when the machine scaling is
    // large.
    EXPECT_LT(took, std::min(qb_test_seconds(15.0), R7NET_TIME_LIMIT - 1.0)) << "the cap ends the transfer long before the time limit";
    EXPECT_FALSE(file_exists(std::string(_r7net_get_reply_dir()) + "/r7net.out"));
}

TEST_F(Online, AManyFieldReplySentLateStillEndsWithinTheTimeLimit)
{
    // Five seconds for the transfer and a grace of one. The reply comes late but complete, so it
    // must count as a success.
    _r7net_set_time_limits(5, 1);
    double start = now_seconds();
    R7NET_LEADERBOARD *board =
        r7net_get_leaderboard(service.url("query.php", "/late").c_str(), "g", nullptr, nullptr, nullptr, 10, false);
    double took = now_seconds() - start;
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->entries_filled, 1);
    EXPECT_STREQ(board->entry[0]->name, "late");
    EXPECT_EQ(board->entry[0]->score, 7);
    r7net_destroy_leaderboard(board);
    // the limit is the service's five seconds; reading the many fields after them is the machine's work
    EXPECT_LT(took, 5.0 + qb_test_seconds(1.0));
}

TEST_F(Online, ATransferCutByAResetIsAFailure)
{
    // Whatever arrived before the connection broke must not be taken for a reply, in the download,
    // the key request or the upload.
    EXPECT_EQ(r7net_get_leaderboard(service.url("query.php", "/reset").c_str(), "g", nullptr, nullptr, nullptr, 10, false),
              nullptr);
    char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php", "/reset").c_str(), "ann");
    EXPECT_EQ(key, nullptr);
    free(key);
    EXPECT_FALSE(r7net_upload_score(service.url("update.php", "/reset").c_str(), "g", nullptr, nullptr, nullptr, "K1", 1,
                                    nullptr));
}

TEST_F(Online, EveryKeyTheParserAcceptsIsMaskedInTheLog)
{
    std::string log = test_temp_dir() + "reply.log";
    ASSERT_TRUE(r7net_open_log_file(log.c_str()));
    char *key = r7net_get_new_leaderboard_user_key(service.url("get_user_key.php", "/lfkey").c_str(), "ann");
    // Closed before it is read, so the text below is the complete log.
    r7net_close_log_file();
    ASSERT_NE(key, nullptr);
    EXPECT_STREQ(key, "KLF77");
    free(key);
    std::string text = read_text(log);
    EXPECT_EQ(text.find("KLF77"), std::string::npos) << text;
    // The masked line must be present too, since an empty log would also lack the key. The mask
    // has eight stars although this key has five characters.
    EXPECT_NE(text.find("user_key: ********"), std::string::npos) << text;
}

} // namespace
