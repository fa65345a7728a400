// A real window manager (openbox) on the test's X server, for tests of what a
// desktop grants a window: started before a test, stopped after it.
#ifndef QB_TEST_WINDOW_MANAGER_H
#define QB_TEST_WINDOW_MANAGER_H

#include "r7f/desktop.h"
#include "support/test_env.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>


// Starts openbox and waits until it has announced itself (ten seconds of an idle
// machine, scaled); -1 when it did not come up.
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
    if(pid < 0)
        return -1;
    bool gone = false;
    if(qb_poll_until(qb_test_seconds(10.0), [&] {
           gone = waitpid(pid, nullptr, WNOHANG) == pid;
           return gone || r7f_window_manager_running();
       }, 20) && !gone)
        return pid;
    if(!gone)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

// Asks the manager to end and waits for it (five seconds of an idle machine, scaled);
// one that does not end by then is killed.
inline void qb_stop_window_manager(pid_t pid)
{
    if(pid <= 0)
        return;
    kill(pid, SIGTERM);
    if(qb_poll_until(qb_test_seconds(5.0), [&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 20))
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

#endif
