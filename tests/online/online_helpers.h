/* Helpers for the online client's tests: scratch paths, files, the environment
   that curl sees, the loopback test service and the children of this process. */
#ifndef TESTS_ONLINE_HELPERS_H
#define TESTS_ONLINE_HELPERS_H

#include "support/test_env.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

/* The launcher's private temporary directory ($TMPDIR), with a trailing "/". */
inline std::string test_temp_dir(void)
{
    const char *dir = getenv("TMPDIR");
    std::string path = dir && dir[0] ? dir : "/tmp";
    if(path.back() != '/')
        path += '/';
    return path;
}

/* A fresh directory inside the temporary directory. */
inline std::string make_test_dir(const char *name)
{
    std::string pattern = test_temp_dir() + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

inline bool file_exists(const std::string &path)
{
    struct stat s;
    return lstat(path.c_str(), &s) == 0;
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for(std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/* Keeps proxies and any curl configuration of the user out of the test run. */
inline void isolate_curl_environment(void)
{
    static const char *names[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                                  "ALL_PROXY",  "no_proxy",    "NO_PROXY",   "CURL_HOME"};
    for(const char *name : names)
        unsetenv(name);
}

inline double now_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* The pids of this process's children whose command name is comm. */
inline std::vector<pid_t> child_processes(const std::string &comm)
{
    std::vector<pid_t> found;
    std::error_code error;
    for(const auto &entry : std::filesystem::directory_iterator("/proc", error))
    {
        std::string name = entry.path().filename().string();
        if(name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = read_text(entry.path().string() + "/stat");
        size_t open = stat.find('('), close = stat.rfind(')');
        if(open == std::string::npos || close == std::string::npos)
            continue;
        int parent = 0;
        char state = 0;
        if(sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() &&
           stat.substr(open + 1, close - open - 1) == comm)
            found.push_back(static_cast<pid_t>(atoi(name.c_str())));
    }
    return found;
}

/* The argument vector of a running process, from /proc/PID/cmdline. */
inline std::vector<std::string> process_arguments(pid_t pid)
{
    std::string raw = read_text("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    for(size_t start = 0; start < raw.size();)
    {
        size_t end = raw.find('\0', start);
        if(end == std::string::npos)
            end = raw.size();
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

/* The loopback leaderboard service, started from its script and stopped by its pid. */
struct TestService
{
    pid_t pid = -1;
    int port = 0;
    std::string dir;

    bool start(void)
    {
        const char *source = getenv("QB_SOURCE_DIR");
        dir = make_test_dir("service");
        if(!source || dir.empty())
            return false;
        std::string script = std::string(source) + "/tests/online/leaderboard_service.py";
        const char *argv[] = {"python3", script.c_str(), dir.c_str(), nullptr};
        if(posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char *const *>(argv), environ))
            return false;
        // A loaded machine can take many seconds to start Python; wait up to a minute
        // of an idle machine (scaled).
        bool died = false;
        qb_poll_until(qb_test_seconds(60.0), [&] {
            port = atoi(read_text(dir + "/port").c_str());
            died = !port && waitpid(pid, nullptr, WNOHANG) == pid;
            return port || died;
        }, 50);
        if(died)
            pid = -1;
        return port != 0;
    }

    void stop(void)
    {
        if(pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    std::string url(const std::string &endpoint, const std::string &prefix = "") const
    {
        return "http://127.0.0.1:" + std::to_string(port) + prefix + "/scripts/leaderboards/" + endpoint;
    }

    /* Every raw request target the service has received, oldest first. */
    std::vector<std::string> requests(void) const
    {
        return read_lines(dir + "/queries.log");
    }

    std::string last_request(void) const
    {
        std::vector<std::string> all = requests();
        return all.empty() ? std::string() : all.back();
    }
};

#endif
