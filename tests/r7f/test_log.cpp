// The reporting path: one line per report on standard output, or to a callback that
// takes them instead; long lines are cut, and lines from several threads stay whole.
#include "r7f/log.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(Log, WritesOneFlushedLineToStandardOutputByDefault)
{
    testing::internal::CaptureStdout();
    r7f_log(R7F_LOG_ERROR, "Failed to load %s %d!", "bitmap", 3);
    // Text that may contain a percent sign goes in as an argument; only the format string is
    // interpreted.
    r7f_log(R7F_LOG_INFO, "%s", "100% sure");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load bitmap 3!\n100% sure\n");
}

TEST(Log, ACallbackReceivesTheLinesAndTheirLevelsInstead)
{
    testing::internal::CaptureStdout();
    {
        // The inner scope ends the capture's lifetime, after which lines go to standard output
        // again. Only "after" may appear there, so the two earlier lines were not written twice.
        QbLogCapture capture;
        r7f_log(R7F_LOG_WARNING, "no shapes");
        r7f_log(R7F_LOG_ERROR, "slot %d", 7);
        EXPECT_EQ(capture.lines, (std::vector<std::string>{"no shapes", "slot 7"}));
        EXPECT_EQ(capture.levels, (std::vector<int>{R7F_LOG_WARNING, R7F_LOG_ERROR}));
    }
    r7f_log(R7F_LOG_INFO, "after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
}

TEST(Log, LinesLongerThanTheLimitAreCut)
{
    QbLogCapture capture;
    std::string text(3 * R7F_LOG_LINE_SIZE, 'x');
    r7f_log(R7F_LOG_INFO, "%s", text.c_str());
    ASSERT_EQ(capture.lines.size(), 1u);
    // The limit includes the terminating zero, which leaves R7F_LOG_LINE_SIZE - 1 characters of
    // text.
    EXPECT_EQ(capture.lines[0], text.substr(0, R7F_LOG_LINE_SIZE - 1));
}

TEST(Log, LinesFromSeveralThreadsArriveWhole)
{
    QbLogCapture capture;
    std::vector<std::thread> threads;
    for(int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            for(int i = 0; i < 200; i++)
                r7f_log(R7F_LOG_INFO, "thread %d line %d", t, i);
        });
    // All threads must be done before the lines are read. 4 * 200 = 800 shows that none was lost,
    // and the prefix check that none starts in the middle of another; order between threads is
    // left open.
    for(std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(capture.lines.size(), 800u);
    for(const std::string &line : capture.lines)
        EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}
