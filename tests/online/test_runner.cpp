/* The default runner against a recording stand-in for curl placed first on PATH:
   it writes its arguments and standard input beside itself, then copies a canned
   reply to its --output file, or sleeps when told to. */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "online/request.h"
#include "online/runner.h"
#include "online/runner_internal.h"
#include "online_helpers.h"

namespace
{

// The order of the steps matters. Arguments, input and the run count are written before the sleep,
// so a killed run still leaves them. exec makes the sleep take over the shell's process, so
// killing that process leaves no orphan. The reply is copied before the status is used, so a
// failing run can leave a reply file behind.
const char fake_curl[] = "#!/bin/sh\n"
                         "d=$(dirname \"$0\")\n"
                         "printf '%s\\n' \"$@\" > \"$d/argv\"\n"
                         "cat > \"$d/stdin\"\n"
                         "echo $$ >> \"$d/runs\"\n"
                         "[ -f \"$d/sleep\" ] && exec sleep 1000\n"
                         "out=''; prev=''\n"
                         "for a in \"$@\"; do [ \"$prev\" = --output ] && out=$a; prev=$a; done\n"
                         "[ -f \"$d/reply\" ] && cp \"$d/reply\" \"$out\"\n"
                         "[ -f \"$d/status\" ] && exit $(cat \"$d/status\")\n"
                         "exit 0\n";

class Runner : public testing::Test
{
protected:
    std::string bin;
    std::string old_path;

    void SetUp() override
    {
        isolate_curl_environment();
        bin = make_test_dir("bin");
        write_text(bin + "/curl", fake_curl);
        // The script must be executable to be started through PATH.
        chmod((bin + "/curl").c_str(), 0755);
        // Copied into a string, since the pointer from getenv may not survive the setenv that
        // follows.
        old_path = getenv("PATH");
        // The old directories stay behind the new one because the script itself needs tools such
        // as dirname, cat and cp.
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
        ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        // The limits are global and one test shortens them; without this, later tests would run
        // with one second.
        _r7net_set_time_limits(R7NET_TIME_LIMIT, R7NET_KILL_GRACE);
    }
    std::string reply_path() const
    {
        return std::string(_r7net_get_reply_dir()) + "/r7net.out";
    }
    // The script appends one line per run. No file means no run, which must count as 0.
    int runs() const
    {
        return static_cast<int>(read_lines(bin + "/runs").size());
    }
};

// Arguments can be read in a process list, so an address carrying a key goes through standard
// input instead.
TEST_F(Runner, CurlGetsNoAddressInItsArgumentsAndTheAddressOnItsInput)
{
    write_text(bin + "/reply", "OK\r\n\r\n\tuser_key: K1\r\n\r\n");
    char *reply = _r7net_default_url_runner("http://127.0.0.1:1/k.php?user_key=SECRET&user_name=a%20b");
    EXPECT_STREQ(reply, "OK\r\n\r\n\tuser_key: K1\r\n\r\n");
    free(reply);
    // The -q has to come first for curl to skip the user's configuration, and the closing
    // "--config -" makes it read the address from its input.
    std::vector<std::string> expected = {"-q",       "--connect-timeout", "10",     "--max-time", "30",
                                         "--silent", "--fail",            "--globoff", "--output", reply_path(),
                                         "--config", "-"};
    EXPECT_EQ(read_lines(bin + "/argv"), expected);
    EXPECT_EQ(read_text(bin + "/stdin"), "url = \"http://127.0.0.1:1/k.php?user_key=SECRET&user_name=a%20b\"\n");
    // The reply may hold a key, so its file must not outlast the call.
    EXPECT_FALSE(file_exists(reply_path()));
}

// Inside a quoted value of curl's configuration a backslash starts an escape, so a single one has
// to be doubled to arrive unchanged.
TEST_F(Runner, BackslashIsEscapedForTheConfigLine)
{
    free(_r7net_default_url_runner("http://host/a\\b"));
    EXPECT_EQ(read_text(bin + "/stdin"), "url = \"http://host/a\\\\b\"\n");
}

TEST_F(Runner, AddressesThatCannotBeQuotedOrAreNotHttpRunNothing)
{
    // A quote would end the quoted value, and a line break would start a second setting, here
    // another url line naming a local file.
    const char *refused[] = {"http://host/a\"b", "http://host/a\nurl = \"file:///etc/passwd",
                             "http://host/a\rb", "http://host/a\tb", "file:///etc/passwd", "-v", "ftp://host/"};
    for(const char *url : refused)
        EXPECT_EQ(_r7net_default_url_runner(url), nullptr) << url;
    EXPECT_EQ(_r7net_default_url_runner(nullptr), nullptr);
    // Counting runs shows that the refusal comes before any process is started.
    EXPECT_EQ(runs(), 0);
}

TEST_F(Runner, NoReplyFileMeansNoReply)
{
    write_text(reply_path(), "OK\r\n\r\n\tuser_key: STALE\r\n\r\n");
    EXPECT_EQ(_r7net_default_url_runner("http://host/k.php"), nullptr);
    EXPECT_EQ(runs(), 1);
    EXPECT_FALSE(file_exists(reply_path()));
}

TEST_F(Runner, AChildThatOutlivesTheLimitIsKilledAndReaped)
{
    write_text(bin + "/sleep", "");
    // One second until the limit and one of grace give about two in all, hence the bounds of 1.9
    // and 5.0.
    _r7net_set_time_limits(1, 1);
    double start = now_seconds();
    EXPECT_EQ(_r7net_default_url_runner("http://host/k.php"), nullptr);
    double took = now_seconds() - start;
    EXPECT_GE(took, 1.9);
    EXPECT_LT(took, 5.0);
    // Index 4 is the value after --max-time, so curl's own limit follows the runner's.
    EXPECT_EQ(read_lines(bin + "/argv")[4], "1");
    errno = 0;
    // Fails with ECHILD only when the process has no children at all, not even ended ones still
    // waiting to be collected.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(child_processes("sleep").empty());
}

TEST_F(Runner, MissingCurlGivesNoReply)
{
    setenv("PATH", (bin + "/none").c_str(), 1);
    EXPECT_EQ(_r7net_default_url_runner("http://host/k.php"), nullptr);
}

} // namespace

namespace
{

TEST_F(Runner, AFailedTransferIsNoReplyWhateverItWrote)
{
    // curl's statuses for a time-out, a partial body and a reset connection
    for(const char *status : {"28", "18", "56"})
    {
        // This cut reply is well formed, so only the exit status can tell the runner to drop it.
        write_text(bin + "/reply", "OK\r\n\r\n\tname: cut\r\n\r\n");
        write_text(bin + "/status", status);
        EXPECT_EQ(_r7net_default_url_runner("http://host/q.php"), nullptr) << status;
        EXPECT_FALSE(file_exists(reply_path())) << status;
    }
}

/* A pid that belonged to a process of ours that has ended. */
pid_t ended_pid(void)
{
    pid_t pid = fork();
    if(pid == 0)
        _exit(0);
    // Until it is waited for, an ended child keeps its pid and would still look like an existing
    // process.
    waitpid(pid, nullptr, 0);
    return pid;
}

// A directory goes only if its name carries the pid of an ended process and it is a real
// directory. The four others each break one part of that rule: a running owner, a name without a
// pid, an unrelated name, and a link.
TEST_F(Runner, DirectoriesOfEndedRunsAreRemovedAtSetUpAndNothingElse)
{
    std::string temp = make_test_dir("stale");
    ASSERT_FALSE(temp.empty());
    std::string dead = temp + "/r7net-" + std::to_string(ended_pid()) + "-a1b2c3";
    // The parent process is certainly running and is not this one.
    std::string alive = temp + "/r7net-" + std::to_string(getppid()) + "-d4e5f6";
    std::string other = temp + "/r7net-x1y2z3";
    std::string target = temp + "/target";
    std::string link = temp + "/r7net-" + std::to_string(ended_pid()) + "-g7h8i9";
    for(const std::string &dir : {dead, alive, other, target})
    {
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
        write_text(dir + "/r7net.out", "reply");
    }
    // The link's name alone would qualify it. Neither the link nor the directory it points to may
    // be touched.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    ASSERT_TRUE(r7net_setup(nullptr, temp.c_str()));
    EXPECT_FALSE(file_exists(dead));
    EXPECT_TRUE(file_exists(alive + "/r7net.out"));
    EXPECT_TRUE(file_exists(other + "/r7net.out"));
    EXPECT_TRUE(file_exists(link));
    EXPECT_TRUE(file_exists(target + "/r7net.out"));
    std::string own = _r7net_get_reply_dir();
    // The private directory is reported with links resolved, so the expected prefix must be
    // resolved as well.
    char *real = realpath(temp.c_str(), nullptr);
    std::string expected = std::string(real ? real : "") + "/r7net-" + std::to_string(getpid()) + "-";
    free(real);
    EXPECT_EQ(own.rfind(expected, 0), 0u) << own;
    // Six characters follow the pid and its dash.
    EXPECT_EQ(own.size(), expected.size() + 6) << own;
    // Moves the private directory back out of this test's folder.
    ASSERT_TRUE(r7net_setup(nullptr, test_temp_dir().c_str()));
}

} // namespace
