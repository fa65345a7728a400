/* config: configuration files read through one checked path. The bytes are read
   with plain system calls, checked, and only then handed to Allegro's parser
   through a memory file, so no hostile file reaches the parser and no open call
   waits on a named pipe or a device. */
#include "r7f/config.h"
#include "r7f/utf8.h"
#include "r7f/config_internal.h"
#include "r7f/log.h"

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

ssize_t (*_r7f_read_proc)(int fd, void *buffer, size_t size) = read;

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

R7F_LOAD_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    *config = nullptr;
    int fd = r7f_open_regular_fd(filename, "rb", error);
    if(fd < 0)
        return *error == ENOENT ? R7F_LOAD_MISSING : R7F_LOAD_UNREADABLE;
    struct stat info;
    size_t expected = fstat(fd, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
    if(expected > R7F_MAX_CONFIG_SIZE)
    {
        close(fd);
        return R7F_LOAD_REFUSED;
    }
    std::vector<char> bytes;
    bool read_whole = _r7f_read_bounded(fd, expected, bytes, error);
    close(fd);
    if(*error)
        return R7F_LOAD_UNREADABLE;
    if(!read_whole)
        return R7F_LOAD_REFUSED;
    *config = r7f_parse_config(bytes.data(), bytes.size());
    return *config ? R7F_LOAD_LOADED : R7F_LOAD_REFUSED;
}

ALLEGRO_CONFIG *r7f_load_config_file(const char *filename)
{
    ALLEGRO_CONFIG *config;
    r7f_read_config_file(filename, &config);
    return config;
}

bool r7f_config_fits(const ALLEGRO_CONFIG *config)
{
    if(!config)
        return false;
    /* one byte more than the limit shows a file that would be too large */
    std::vector<char> buffer(R7F_MAX_CONFIG_SIZE + 1);
    ALLEGRO_FILE *file = al_open_memfile(buffer.data(), static_cast<int64_t>(buffer.size()), "w");
    if(!file)
        return false;
    bool fits = al_save_config_file_f(file, config) && al_ftell(file) <= R7F_MAX_CONFIG_SIZE;
    al_fclose(file);
    return fits;
}

bool r7f_is_regular_file(const char *filename)
{
    struct stat info;
    return filename && stat(filename, &info) == 0 && S_ISREG(info.st_mode);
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

void r7f_set_aside_refused_file(const char *filename, R7F_LOAD *load)
{
    if(r7f_keep_refused_file(filename, load->kept, sizeof(load->kept)))
    {
        load->result = R7F_LOAD_REFUSED;
        return;
    }
    load->result = R7F_LOAD_REFUSED_HELD;
    load->error = errno;
}

/* The suffix a refused file was kept under: ".bad" or ".bad.N". */
static const char *_r7f_kept_suffix(const char *filename, const char *kept)
{
    size_t length = strlen(filename);
    return strncmp(kept, filename, length) == 0 ? kept + length : kept;
}

bool r7f_report_load(const char *filename, const R7F_LOAD *load, const char *kind, const char *fallback)
{
    const char *reason = r7f_file_error_text(load->error);
    switch(load->result)
    {
    case R7F_LOAD_UNREADABLE:
        r7f_log(R7F_LOG_WARNING, "Cannot read %s file %s: %s; %s, and the file is left as it is.", kind, filename,
                reason, fallback);
        return true;
    case R7F_LOAD_REFUSED:
        r7f_log(R7F_LOG_WARNING, "Refused damaged %s file %s (kept as %s); %s.", kind, filename,
                _r7f_kept_suffix(filename, load->kept), fallback);
        return false;
    case R7F_LOAD_REFUSED_HELD:
        r7f_log(R7F_LOG_WARNING,
                "Refused damaged %s file %s (it could not be kept as .bad: %s); %s, and the file is left as it is.",
                kind, filename, reason, fallback);
        return true;
    default:
        return false;
    }
}
