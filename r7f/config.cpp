/* config: configuration files read through one checked path. The bytes are read
   with plain system calls, checked, and only then handed to Allegro's parser
   through a memory file, so no hostile file reaches the parser and no open call
   waits on a named pipe or a device. */
#include "r7f/config.h"
#include "r7f/utf8.h"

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

/* Opens without waiting: a named pipe with no writer would block a plain open. */
static int _r7f_open_regular(const char *filename, bool *refused, size_t *size)
{
    *refused = false;
    *size = 0;
    int fd = open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if(fd < 0)
        return -1;
    struct stat info;
    if(fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > R7F_MAX_CONFIG_SIZE)
    {
        close(fd);
        *refused = true;
        return -1;
    }
    *size = static_cast<size_t>(info.st_size);
    return fd;
}

/* Reads the whole file, at most one byte past the limit so that growth is noticed.
   The buffer starts at the size the file had when it was opened and grows only
   when more arrives, so a small file costs no megabyte of zeroed memory. */
static bool _r7f_read_bounded(int fd, size_t expected, std::vector<char> &bytes)
{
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
        ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
        if(n < 0 && errno == EINTR)
            continue;
        if(n < 0)
            return false;
        if(n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    bytes.resize(size);
    return size <= R7F_MAX_CONFIG_SIZE;
}

R7F_CONFIG_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config)
{
    *config = nullptr;
    if(!filename || !filename[0])
        return R7F_CONFIG_MISSING;
    bool refused;
    size_t expected;
    int fd = _r7f_open_regular(filename, &refused, &expected);
    if(fd < 0)
        return refused ? R7F_CONFIG_REFUSED : R7F_CONFIG_MISSING;
    std::vector<char> bytes;
    bool read_whole = _r7f_read_bounded(fd, expected, bytes);
    close(fd);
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

bool r7f_keep_refused_file(const char *filename)
{
    if(!filename || !filename[0])
        return false;
    std::string kept = std::string(filename) + ".bad";
    for(int i = 1; i < R7F_MAX_BAD_COPIES && access(kept.c_str(), F_OK) == 0; i++)
        kept = std::string(filename) + ".bad." + std::to_string(i);
    return access(kept.c_str(), F_OK) != 0 && rename(filename, kept.c_str()) == 0;
}
