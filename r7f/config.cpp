/* config: configuration files read through one checked path. The bytes are read
   with plain system calls, checked, and only then handed to Allegro's parser
   through a memory file, so no hostile file reaches the parser and no open call
   waits on a named pipe or a device. */
#include "r7f/config.h"
#include "r7f/utf8.h"
#include "r7f/config_internal.h"

#include <allegro5/allegro_memfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const int R7F_MAX_BAD_COPIES = 100;

bool r7f_config_text_valid(const char *text, size_t length)
{
    return r7f_utf8_valid(text, length);
}

ALLEGRO_CONFIG *r7f_parse_config(const void *bytes, size_t size)
{
    if(!bytes && size)
        return nullptr;
    if(size > R7F_MAX_CONFIG_SIZE || !r7f_config_text_valid(static_cast<const char *>(bytes), size))
        return nullptr;
    if(size == 0)
        return al_create_config();
    /* The memory file wants a writable buffer; give it a copy. */
    std::vector<char> copy(static_cast<const char *>(bytes), static_cast<const char *>(bytes) + size);
    ALLEGRO_FILE *file = al_open_memfile(copy.data(), static_cast<int64_t>(size), "r");
    if(!file)
        return nullptr;
    ALLEGRO_CONFIG *config = al_load_config_file_f(file);
    al_fclose(file);
    return config;
}

static int _r7f_default_open(const char *filename, int flags)
{
    return open(filename, flags);
}

int (*_r7f_open_proc)(const char *filename, int flags) = _r7f_default_open;
ssize_t (*_r7f_read_proc)(int fd, void *buffer, size_t size) = read;

const char *r7f_file_error_text(int error)
{
    if(error == R7F_ERROR_NOT_REGULAR_FILE)
        return "not a regular file";
    return error > 0 ? strerror(error) : "unknown error";
}

/* Opens without waiting: a named pipe with no writer would block a plain open. */
int r7f_open_regular_file(const char *filename, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    *error = ENOENT;
    if(!filename || !filename[0])
        return -1;
    int fd = _r7f_open_proc(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if(fd < 0)
    {
        *error = errno;
        return -1;
    }
    struct stat info;
    if(fstat(fd, &info) != 0)
        *error = errno;
    else if(!S_ISREG(info.st_mode))
        *error = S_ISDIR(info.st_mode) ? EISDIR : R7F_ERROR_NOT_REGULAR_FILE;
    else
        *error = 0;
    if(*error)
    {
        close(fd);
        return -1;
    }
    return fd;
}

/* Reads the whole file, at most one byte past the limit so that growth is noticed.
   The buffer starts at the size the file had when it was opened and grows only
   when more arrives, so a small file costs no megabyte of zeroed memory. */
static bool _r7f_read_bounded(int fd, size_t expected, std::vector<char> &bytes, int *error)
{
    *error = 0;
    const size_t limit = R7F_MAX_CONFIG_SIZE + 1;
    bytes.resize(std::min(expected + 1, limit));
    size_t size = 0;
    while(true)
    {
        if(size == bytes.size())
        {
            if(size >= limit)
                break;
            bytes.resize(std::min(size * 2, limit));
        }
        ssize_t n = _r7f_read_proc(fd, bytes.data() + size, bytes.size() - size);
        if(n < 0 && errno == EINTR)
            continue;
        if(n < 0)
        {
            *error = errno;
            return false;
        }
        if(n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    bytes.resize(size);
    return size <= R7F_MAX_CONFIG_SIZE;
}

R7F_CONFIG_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    *config = nullptr;
    int fd = r7f_open_regular_file(filename, error);
    if(fd < 0)
        return *error == ENOENT ? R7F_CONFIG_MISSING : R7F_CONFIG_UNREADABLE;
    struct stat info;
    size_t expected = fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
    if(expected > R7F_MAX_CONFIG_SIZE)
    {
        close(fd);
        return R7F_CONFIG_REFUSED;
    }
    std::vector<char> bytes;
    bool read_whole = _r7f_read_bounded(fd, expected, bytes, error);
    close(fd);
    if(*error)
        return R7F_CONFIG_UNREADABLE;
    if(!read_whole)
        return R7F_CONFIG_REFUSED;
    *config = r7f_parse_config(bytes.data(), bytes.size());
    return *config ? R7F_CONFIG_LOADED : R7F_CONFIG_REFUSED;
}

ALLEGRO_CONFIG *r7f_load_config_file(const char *filename)
{
    ALLEGRO_CONFIG *config;
    r7f_read_config_file(filename, &config);
    return config;
}

bool r7f_is_regular_file(const char *filename)
{
    struct stat info;
    return filename && stat(filename, &info) == 0 && S_ISREG(info.st_mode);
}

bool r7f_may_read_file(const char *filename)
{
    struct stat info;
    return filename && (stat(filename, &info) != 0 || S_ISREG(info.st_mode));
}

/* Renames without replacing: a name taken between two calls is never written over. */
static bool _r7f_rename_new(const char *from, const char *to)
{
    if(renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if(errno != EINVAL && errno != ENOSYS)
        return false;
    /* a file system without the flag: a hard link is made only under a free name */
    if(link(from, to) != 0)
        return false;
    unlink(from);
    return true;
}

bool r7f_keep_refused_file(const char *filename, char *kept, size_t kept_size)
{
    if(!filename || !filename[0])
    {
        errno = ENOENT;
        return false;
    }
    for(int i = 0; i < R7F_MAX_BAD_COPIES; i++)
    {
        std::string name = std::string(filename) + ".bad" + (i ? "." + std::to_string(i) : std::string());
        if(_r7f_rename_new(filename, name.c_str()))
        {
            if(kept && kept_size)
                snprintf(kept, kept_size, "%s", name.c_str());
            return true;
        }
        if(errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR)
            return false;
    }
    errno = EEXIST;
    return false;
}
