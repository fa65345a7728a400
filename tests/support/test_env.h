// Helpers shared by the tests: paths of the build and source trees and the scratch
// directory the launcher made for this test run.
#ifndef QB_TEST_ENV_H
#define QB_TEST_ENV_H

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

inline std::string qb_test_env(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && value[0] ? value : fallback;
}

inline std::string qb_build_dir()
{
    return qb_test_env("QB_BUILD_DIR", ".");
}

inline std::string qb_source_dir()
{
    return qb_test_env("QB_SOURCE_DIR", "..");
}

inline std::string qb_scratch_dir()
{
    return qb_test_env("QB_TEST_SCRATCH", "/tmp");
}

// Sanitizer builds run the same work several times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
static constexpr double QB_TEST_BUILD_SLOWNESS = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
static constexpr double QB_TEST_BUILD_SLOWNESS = 4.0;
#else
static constexpr double QB_TEST_BUILD_SLOWNESS = 1.0;
#endif
#else
static constexpr double QB_TEST_BUILD_SLOWNESS = 1.0;
#endif

// The factor every deadline of the tests is stretched by: the build's slowness times
// QB_TEST_TIME_SCALE (a positive number, 1 when unset), for slow or loaded machines.
inline double qb_test_time_scale()
{
    const char *text = std::getenv("QB_TEST_TIME_SCALE");
    char *end = nullptr;
    double scale = text && text[0] ? std::strtod(text, &end) : 1.0;
    if(!(scale > 0.0 && scale < 1000.0) || (end && *end))
        scale = 1.0;
    return QB_TEST_BUILD_SLOWNESS * scale;
}

// A deadline given in seconds of an idle machine and a plain build, stretched by the scale.
inline double qb_test_seconds(double idle_seconds)
{
    return idle_seconds * qb_test_time_scale();
}

// Polls the condition every few milliseconds until it holds or the seconds (already
// scaled) have passed; true when it held. The condition is always asked once more at
// the deadline, so a slow poll never misses a condition that came true meanwhile.
template <typename CONDITION>
inline bool qb_poll_until(double seconds, CONDITION condition, int poll_ms = 10)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for(;;)
    {
        bool late = std::chrono::steady_clock::now() >= until;
        if(condition())
            return true;
        if(late)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

// Writes every thread's stack of this process to standard error through gdb, when
// the machine has it; gives gdb half a minute of an idle machine (scaled).
inline void qb_print_thread_stacks(void)
{
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::string pid = std::to_string(getpid());
    pid_t gdb = fork();
    if(gdb == 0)
    {
        dup2(2, 1);
        execlp("gdb", "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "thread apply all bt",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    if(gdb < 0)
        return;
    if(!qb_poll_until(qb_test_seconds(30.0), [&] { return waitpid(gdb, nullptr, WNOHANG) == gdb; }, 50))
    {
        kill(gdb, SIGKILL);
        waitpid(gdb, nullptr, 0);
    }
}

// Ends the test program with a message when a step that cannot be given a deadline
// of its own (a library call that waits inside) has not returned in time: while one
// lives, the step it names has idle_seconds of an idle machine (scaled). The message
// comes with every thread's stack, so a hang inside a library shows where it waits.
class QB_WATCHDOG
{
public:
    QB_WATCHDOG(std::string step, double idle_seconds) : what(std::move(step)), seconds(qb_test_seconds(idle_seconds))
    {
        guard = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            if(!woken.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done; }))
            {
                std::fprintf(stderr, "gave up after %.0f s waiting for %s; where each thread stood:\n", seconds,
                             what.c_str());
                std::fflush(stderr);
                qb_print_thread_stacks();
                std::_Exit(1);
            }
        });
    }
    ~QB_WATCHDOG()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        woken.notify_one();
        guard.join();
    }
    QB_WATCHDOG(const QB_WATCHDOG &) = delete;
    QB_WATCHDOG &operator=(const QB_WATCHDOG &) = delete;

private:
    std::string what;
    double seconds;
    bool done = false;
    std::mutex mutex;
    std::condition_variable woken;
    std::thread guard;
};

inline std::string qb_read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void qb_write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

#endif
