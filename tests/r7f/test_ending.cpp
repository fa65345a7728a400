// The ending module on its own: desktop signals become one close request each, a
// signal ignored at the start stays ignored, the framework's end gives the signals
// back, the final saves run once with a second caller waiting for the first, and a
// lost display saves once and ends with status 1 however many threads meet it.
#include "r7f/core.h"
#include "r7f/ending_internal.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

namespace
{

class EndingSignals : public ::testing::TestWithParam<int>
{
  protected:
    void TearDown() override
    {
        // The handlers and the quit flag belong to the whole process, so without this the next
        // parameter would start with a close already requested.
        _r7f_restore_close_signals();
        r7f_quit = false;
    }
};

} // namespace

TEST_P(EndingSignals, EachDesktopSignalIsOneCloseRequestAndTheProcessLives)
{
    _r7f_install_ending_handlers();
    r7f_quit = false;
    // In a single-threaded process raise() returns only after the handler has run, so the checks
    // can follow at once without polling.
    ASSERT_EQ(raise(GetParam()), 0);
    EXPECT_TRUE(_r7f_close_signal_arrived());
    EXPECT_TRUE(r7f_close_requested_during_start());
    EXPECT_TRUE(r7f_quit);
    EXPECT_FALSE(_r7f_take_close_signal()) << "the request was taken once";
}

INSTANTIATE_TEST_SUITE_P(Desktop, EndingSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string("SIG") + sigabbrev_np(info.param);
                         });

TEST(EndingSignalDispositions, ASignalIgnoredAtTheStartStaysIgnoredAndTheEndGivesTheOthersBack)
{
    struct sigaction custom = {}, seen = {};
    // A handler of the test's own, unlike SIG_DFL, lets the check after the restore tell "given
    // back" from "reset to the default".
    custom.sa_handler = [](int) {};
    sigemptyset(&custom.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &custom, nullptr), 0);
    // The ignore has to be in place before the install, because the handlers must respect what
    // they find at that moment.
    signal(SIGHUP, SIG_IGN);
    _r7f_install_ending_handlers();
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(_r7f_close_signal_arrived()) << "nohup's choice holds";
    _r7f_restore_close_signals();
    sigaction(SIGTERM, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, custom.sa_handler);
    sigaction(SIGHUP, nullptr, &seen);
    EXPECT_EQ(seen.sa_handler, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

namespace
{

std::atomic<int> saves{0};
std::atomic<bool> gate_open{false}, save_entered{false};

void gated_save(void *data)
{
    // Reports that a caller is inside the save, then spins until the gate opens, so the test
    // decides how long the save lasts.
    save_entered = true;
    while(!gate_open)
        std::this_thread::yield();
    // Adding the value behind the pointer also proves that the data given at registration reached
    // the callback.
    saves += *static_cast<int *>(data);
}

} // namespace

TEST(FinalSaves, RunOnceAndACallerMeanwhileWaitsForTheFirst)
{
    _r7f_install_ending_handlers();
    saves = 0;
    gate_open = save_entered = false;
    int one = 1;
    r7f_set_final_save_proc(gated_save, &one);
    std::thread first(r7f_save_everything);
    // The second caller starts only once the first is inside the save, which makes the overlap
    // certain instead of a matter of scheduling.
    ASSERT_TRUE(qb_poll_until(qb_test_seconds(10.0), [] { return save_entered.load(); }));
    std::atomic<bool> second_done{false};
    std::thread second([&] {
        r7f_save_everything();
        second_done = true;
    });
    // while the first runs, the second has not come back
    qb_poll_until(0.2, [&] { return second_done.load(); });
    // The poll before this is expected to run out its 0.2 seconds; a second caller that did not
    // wait would have set the flag by then.
    EXPECT_FALSE(second_done);
    gate_open = true;
    first.join();
    second.join();
    r7f_save_everything();
    EXPECT_EQ(saves, 1);
    _r7f_install_ending_handlers(); // a new run saves again
    r7f_set_final_save_proc(gated_save, &one);
    r7f_save_everything();
    EXPECT_EQ(saves, 2);
    _r7f_restore_close_signals();
}

namespace
{

void marking_save(void *data)
{
    // Append mode gives a second save a second line, which the exact comparison with one "saved"
    // line would catch.
    FILE *file = fopen(static_cast<const char *>(data), "a");
    if(file)
    {
        fputs("saved\n", file);
        fclose(file);
    }
}

} // namespace

TEST(LostDisplayEnd, SavesOnceSaysSoAndEndsWithStatusOneWhenTwoThreadsMeetTheLoss)
{
    std::string marks = qb_scratch_dir() + "/lost_display_saves.txt", out = qb_scratch_dir() + "/lost_display_out.txt";
    // Marks from an earlier run would otherwise be added to and counted.
    unlink(marks.c_str());
    // The ending terminates its process, so it runs in a child and the parent reads the exit
    // status.
    pid_t child = fork();
    if(child == 0)
    {
        if(!freopen(out.c_str(), "w", stdout))
            _exit(111);
        _r7f_install_ending_handlers();
        r7f_set_final_save_proc(marking_save, const_cast<char *>(marks.c_str()));
        std::thread other([] { _r7f_end_for_lost_display(); });
        // Neither call should return. If this one did, destroying the unjoined thread would abort
        // the child, and the parent would see a signal instead of an exit.
        _r7f_end_for_lost_display();
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // WNOHANG inside a poll puts a deadline on the wait, so a deadlocked child fails the test
    // instead of hanging it.
    ASSERT_TRUE(qb_poll_until(qb_test_seconds(20.0), [&] { return waitpid(child, &status, WNOHANG) == child; }, 10));
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(qb_read_file(marks), "saved\n");
    EXPECT_EQ(qb_read_file(out), "The display connection was lost; progress saved.\n");
}
