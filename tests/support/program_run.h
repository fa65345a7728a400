// Runs the real program with environment entries of its own until its start is over,
// then closes it through the exit dialog.
#ifndef QB_TEST_PROGRAM_RUN_H
#define QB_TEST_PROGRAM_RUN_H

#include "support/play_e2e.h"
#include "support/program.h"
#include "support/test_env.h"
#include "support/xinput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<std::string, std::string>> QB_ENVIRONMENT;

// Sets the environment entries for as long as it lives, and puts the old values back.
struct QB_SCOPED_ENVIRONMENT
{
    std::vector<std::pair<std::string, const char *>> previous;
    std::vector<std::string> kept;
    explicit QB_SCOPED_ENVIRONMENT(const QB_ENVIRONMENT &entries)
    {
        kept.reserve(entries.size());
        for(const auto &entry : entries)
        {
            const char *value = getenv(entry.first.c_str());
            kept.push_back(value ? value : "");
            previous.push_back({entry.first, value ? kept.back().c_str() : nullptr});
            setenv(entry.first.c_str(), entry.second.c_str(), 1);
        }
    }
    ~QB_SCOPED_ENVIRONMENT()
    {
        for(auto entry = previous.rbegin(); entry != previous.rend(); ++entry)
        {
            if(entry->second)
                setenv(entry->first.c_str(), entry->second, 1);
            else
                unsetenv(entry->first.c_str());
        }
    }
};

// True when the title's logo shows: the start is over.
inline bool qb_title_shown(Display *x, Window window)
{
    return qb_e2e_logo_shown(qb_capture_window(x, window));
}

// What tells that a start is over: the program's standard output so far and its window.
typedef std::function<bool(const std::string &printed, Display *x, Window window)> QB_START_OVER;

// Starts the program in the build tree with the arguments and environment entries (for
// the program only), waits until its start is over (up to 90 s of an idle machine,
// scaled), asks it to close through the exit dialog and waits for its end; its wait
// status, or -1 when it did not get that far (then it is killed and its last picture
// kept). Standard output goes to out.
inline int qb_run_and_close(const std::string &out, const QB_START_OVER &over,
                            const std::vector<std::string> &args = {}, const QB_ENVIRONMENT &environment = {})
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
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(qb_test_seconds(90.0));
    bool started = false;
    int status = -1;
    Window window = 0;
    while(!started && status == -1 && std::chrono::steady_clock::now() < until)
    {
        if(Window current = qb_find_window(x, DefaultRootWindow(x), "Quorblex FE", pid))
            window = current;
        started = window && over(qb_read_file(out), x, window);
        if(!started)
            status = qb_wait_for_exit(pid, 0.1);
    }
    if(!started && window && status == -1)
        qb_keep_screenshot(x, window, "no_start_" + std::to_string(pid));
    EXPECT_TRUE(started) << "the start did not end as expected: " << qb_read_file(out);
    if(status == -1)
        status = qb_end_through_exit_dialog(x, pid);
    XCloseDisplay(x);
    if(status == -1)
        qb_kill_program(pid);
    return status;
}

// The same with the title showing as the end of the start.
inline int qb_run_to_title_and_close(const std::string &out, const QB_ENVIRONMENT &environment)
{
    return qb_run_and_close(
        out, [](const std::string &, Display *x, Window window) { return qb_title_shown(x, window); }, {}, environment);
}

#endif
