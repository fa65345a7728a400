/* runner: runs curl as a child process for one request and reads its reply file.
   The child gets an argument vector that holds no part of the address; the address
   travels on its standard input as a config line. Its output goes to /dev/null and
   its reply into "r7net.out" in a 0700 directory that only this process uses. */
#include "online/runner.h"
#include "online/runner_internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "online/reply.h"
#include "online/request.h"

extern char **environ;

static const char _r7net_reply_name[] = "r7net.out";
/* Private directories are named "r7net-<pid>-XXXXXX", so that the directories of
   runs that were killed can be told from those of processes still running. */
static const char _r7net_dir_prefix[] = "r7net-";
static char _r7net_reply_dir[R7NET_PATH_SIZE] = "";
static bool _r7net_exit_hook = false;
static std::atomic<bool> _r7net_aborting(false);
static int _r7net_time_limit = R7NET_TIME_LIMIT;
static int _r7net_kill_grace = R7NET_KILL_GRACE;

void r7net_abort_requests(bool abort)
{
    _r7net_aborting.store(abort);
}

void _r7net_set_time_limits(int time_limit, int kill_grace)
{
    _r7net_time_limit = time_limit > 0 ? time_limit : R7NET_TIME_LIMIT;
    _r7net_kill_grace = kill_grace >= 0 ? kill_grace : R7NET_KILL_GRACE;
}

const char *_r7net_get_reply_dir(void)
{
    return _r7net_reply_dir;
}

static bool _r7net_reply_path(char *path, size_t size)
{
    int n = snprintf(path, size, "%s/%s", _r7net_reply_dir, _r7net_reply_name);
    return _r7net_reply_dir[0] && n > 0 && static_cast<size_t>(n) < size;
}

void _r7net_remove_reply_dir(void)
{
    char path[R7NET_PATH_SIZE];
    if(!_r7net_reply_dir[0])
        return;
    if(_r7net_reply_path(path, sizeof(path)))
        unlink(path);
    rmdir(_r7net_reply_dir);
    _r7net_reply_dir[0] = 0;
}

/* The pid in a private directory's name, or 0 when the name is not one of ours. */
static pid_t _r7net_dir_owner(const char *name)
{
    size_t prefix = sizeof(_r7net_dir_prefix) - 1;
    if(strncmp(name, _r7net_dir_prefix, prefix) != 0 || !isdigit(static_cast<unsigned char>(name[prefix])))
        return 0;
    char *end = nullptr;
    long pid = strtol(name + prefix, &end, 10);
    if(!end || *end != '-' || strlen(end + 1) != 6 || pid <= 0 || pid > INT_MAX)
        return 0;
    return static_cast<pid_t>(pid);
}

/* Removes one stale private directory inside the open directory parent: only a
   real directory of this user, and only the entries in it, none of them followed. */
static void _r7net_remove_stale_dir(int parent, const char *name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if(fd < 0)
        return;
    struct stat info;
    DIR *dir = fstat(fd, &info) == 0 && info.st_uid == geteuid() ? fdopendir(fd) : nullptr;
    if(!dir)
    {
        close(fd);
        return;
    }
    while(struct dirent *entry = readdir(dir))
        if(strcmp(entry->d_name, ".") && strcmp(entry->d_name, ".."))
            unlinkat(dirfd(dir), entry->d_name, 0);
    closedir(dir);
    unlinkat(parent, name, AT_REMOVEDIR);
}

void _r7net_remove_stale_reply_dirs(const char *dir)
{
    DIR *parent = opendir(dir && dir[0] ? dir : ".");
    if(!parent)
        return;
    while(struct dirent *entry = readdir(parent))
    {
        pid_t owner = _r7net_dir_owner(entry->d_name);
        /* a pid that is in use again keeps its directory: it may be a live run */
        if(owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
            _r7net_remove_stale_dir(dirfd(parent), entry->d_name);
    }
    closedir(parent);
}

bool _r7net_make_reply_dir(const char *dir)
{
    _r7net_remove_reply_dir();
    if(!dir)
        return false;
    _r7net_remove_stale_reply_dirs(dir);
    char pattern[R7NET_PATH_SIZE];
    size_t length = strlen(dir);
    const char *separator = (length && dir[length - 1] != '/') ? "/" : "";
    int n = snprintf(pattern, sizeof(pattern), "%s%s%s%ld-XXXXXX", length ? dir : ".", length ? separator : "/",
                     _r7net_dir_prefix, static_cast<long>(getpid()));
    if(n < 0 || static_cast<size_t>(n) >= sizeof(pattern) || !mkdtemp(pattern))
        return false;
    /* Kept absolute, so that a later change of the working directory does not lose it. */
    char absolute[PATH_MAX];
    if(!realpath(pattern, absolute) || strlen(absolute) + sizeof(_r7net_reply_name) + 1 > sizeof(_r7net_reply_dir))
    {
        rmdir(pattern);
        return false;
    }
    r7net_strcpy(_r7net_reply_dir, absolute, sizeof(_r7net_reply_dir));
    if(!_r7net_exit_hook)
        _r7net_exit_hook = atexit(_r7net_remove_reply_dir) == 0;
    return true;
}

char *r7net_load_file(const char *path)
{
    FILE *file = path ? fopen(path, "rbe") : nullptr;
    if(!file)
        return nullptr;
    size_t size = 0, capacity = 4096;
    char *text = static_cast<char *>(malloc(capacity + 1));
    bool ok = text != nullptr;
    while(ok)
    {
        if(size == capacity)
        {
            capacity *= 2;
            char *bigger = static_cast<char *>(realloc(text, capacity + 1));
            ok = bigger != nullptr;
            if(!ok)
                break;
            text = bigger;
        }
        size_t n = fread(text + size, 1, capacity - size, file);
        size += n;
        if(size > R7NET_MAX_REPLY_SIZE)
            ok = false;
        else if(n == 0)
            break;
    }
    ok = ok && !ferror(file);
    fclose(file);
    unlink(path);
    if(!ok)
    {
        free(text);
        return nullptr;
    }
    text[size] = 0;
    return text;
}

/* The address as a quoted config value; false for one that no quoting can carry. */
static bool _r7net_config_line(const char *url, std::string *line)
{
    *line = "url = \"";
    for(const char *p = url; *p; p++)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        if(c == '"' || c < 0x20 || c == 0x7F)
            return false;
        if(c == '\\')
            line->push_back('\\');
        line->push_back(static_cast<char>(c));
    }
    *line += "\"\n";
    return true;
}

/* Caps what the child can write to a file at the reply limit, so that a service
   that never stops sending cannot fill the disk: past the cap the kernel stops the
   child. No core file is written either. The child reads its address from us
   first, so it cannot have written anything before this. */
static bool _r7net_bound_child(pid_t pid)
{
    struct rlimit size = {R7NET_MAX_REPLY_SIZE, R7NET_MAX_REPLY_SIZE};
    struct rlimit core = {0, 0};
    return prlimit(pid, RLIMIT_FSIZE, &size, nullptr) == 0 && prlimit(pid, RLIMIT_CORE, &core, nullptr) == 0;
}

static bool _r7net_spawn_curl(const char *reply_path, pid_t *pid, int *input)
{
    int sockets[2];
    if(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets))
        return false;
    char connect_timeout[16], time_limit[16];
    snprintf(connect_timeout, sizeof(connect_timeout), "%d", R7NET_CONNECT_TIMEOUT);
    snprintf(time_limit, sizeof(time_limit), "%d", _r7net_time_limit);
    const char *command = r7net_get_curl_command();
    /* -q first: no .curlrc of the user can add options such as a trace file. */
    const char *argv[] = {command, "-q", "--connect-timeout", connect_timeout, "--max-time", time_limit,
                          "--silent", "--fail", "--globoff", "--output", reply_path, "--config", "-", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none, pipe_signal;
    sigemptyset(&none);
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int result = posix_spawnp(pid, command, &actions, &attributes, const_cast<char *const *>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if(!result && !_r7net_bound_child(*pid))
    {
        kill(*pid, SIGKILL);
        while(waitpid(*pid, nullptr, 0) < 0 && errno == EINTR)
            ;
        result = -1;
    }
    if(result)
    {
        close(sockets[0]);
        return false;
    }
    *input = sockets[0];
    return true;
}

static double _r7net_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Feeds the config to the child and waits for it; true when it ended by itself
   with status 0, false when it failed (a cut or refused transfer, a reply past
   the size cap) or outlived the time limit and its grace and was killed. */
static bool _r7net_run_child(pid_t pid, int input, const std::string &config)
{
    int status = 0;
    double deadline = _r7net_now() + _r7net_time_limit + _r7net_kill_grace;
    size_t sent = 0;
    for(;;)
    {
        if(input >= 0 && sent < config.size())
        {
            ssize_t n = send(input, config.data() + sent, config.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if(n > 0)
                sent += static_cast<size_t>(n);
            else if(n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                sent = config.size();
        }
        if(input >= 0 && sent >= config.size())
        {
            close(input);
            input = -1;
        }
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if(ended == pid)
            break;
        if(ended < 0 && errno == ECHILD)
        {
            status = -1;
            break;
        }
        if(_r7net_now() >= deadline || _r7net_aborting.load())
        {
            kill(pid, SIGKILL);
            while(waitpid(pid, &status, 0) < 0 && errno == EINTR)
                ;
            if(input >= 0)
                close(input);
            return false;
        }
        poll(nullptr, 0, 10);
    }
    if(input >= 0)
        close(input);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

char *_r7net_default_url_runner(const char *url)
{
    std::string config;
    if(_r7net_aborting.load() || !r7net_url_allowed(url) || !_r7net_config_line(url, &config))
        return nullptr;
    if(!_r7net_reply_dir[0] && !_r7net_make_reply_dir(r7net_temp_dir))
        return nullptr;
    char path[R7NET_PATH_SIZE];
    if(!_r7net_reply_path(path, sizeof(path)))
        return nullptr;
    unlink(path);
    pid_t pid;
    int input;
    if(!_r7net_spawn_curl(path, &pid, &input))
        return nullptr;
    if(!_r7net_run_child(pid, input, config))
    {
        unlink(path);
        return nullptr;
    }
    return r7net_load_file(path);
}
