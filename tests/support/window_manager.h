// A real window manager (openbox) on the test's X server, for tests of what a
// desktop grants a window: started before a test, stopped after it.
#ifndef QB_TEST_WINDOW_MANAGER_H
#define QB_TEST_WINDOW_MANAGER_H

#include "r7f/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Starts openbox and waits until it has announced itself; -1 when it did not come up.
inline pid_t qb_start_window_manager(void)
{
    pid_t pid = fork();
    if(pid == 0)
    {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
        _exit(127);
    }
    for(int i = 0; pid > 0 && i < 250; i++)
    {
        if(r7f_window_manager_running())
            return pid;
        if(waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if(pid > 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

inline void qb_stop_window_manager(pid_t pid)
{
    if(pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

#endif
