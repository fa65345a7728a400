/* file: directory walks, paths, checksums, copies and the framework's float and
   string encodings. Numbers are written and read in the "C" locale whatever the
   process locale is, so files are the same on every system. */
#include "r7f/file.h"
#include "r7f/file_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <locale.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

typedef struct
{
    std::string name;
    bool is_directory;
} R7F_SCAN_ENTRY;

/* The "C" locale, made once and kept for the life of the process. */
static locale_t _r7f_c_locale(void)
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

/* Reads the entries of one directory, sorted by name so the order does not depend
   on the file system. */
static bool _r7f_read_directory(const char *path, std::vector<R7F_SCAN_ENTRY> &entries)
{
    ALLEGRO_FS_ENTRY *directory = al_create_fs_entry(path);
    if(!directory)
        return false;
    if(!al_open_directory(directory))
    {
        al_destroy_fs_entry(directory);
        return false;
    }
    ALLEGRO_FS_ENTRY *entry;
    while((entry = al_read_directory(directory)))
    {
        bool is_directory = al_get_fs_entry_mode(entry) & ALLEGRO_FILEMODE_ISDIR;
        entries.push_back({al_get_fs_entry_name(entry), is_directory});
        al_destroy_fs_entry(entry);
    }
    al_close_directory(directory);
    al_destroy_fs_entry(directory);
    std::sort(entries.begin(), entries.end(),
              [](const R7F_SCAN_ENTRY &a, const R7F_SCAN_ENTRY &b) { return a.name < b.name; });
    return true;
}

/* Walks a directory depth first; each directory is reported before its contents. */
bool r7f_scan_files(const char *path, R7F_SCAN_FILES_PROC proc, bool subdirectory, void *data)
{
    /* held off the stack: a walk nests as deep as the tree */
    std::string buffer = path;
    if(buffer.size() >= R7F_SCAN_PATH_SIZE)
        return false;
    if(!buffer.empty() && buffer.back() == '/')
    {
        if(subdirectory && buffer.size() > 1 && buffer[buffer.size() - 2] == '.')
            return false;
        buffer.pop_back();
    }
    std::vector<R7F_SCAN_ENTRY> entries;
    if(!_r7f_read_directory(buffer.c_str(), entries))
        return false;
    for(const R7F_SCAN_ENTRY &entry : entries)
    {
        if(proc)
            proc(entry.name.c_str(), entry.is_directory, data);
        if(entry.is_directory)
            r7f_scan_files(entry.name.c_str(), proc, true, data);
    }
    return true;
}

/* The walk's callback takes no data pointer, so its counts are kept per thread. */
static thread_local int _r7f_removed_directories = 0;
static thread_local bool _r7f_removal_failed = false;

/* Removes one entry of a tree walked children first; a symbolic link is removed
   as the link itself and never followed. */
static int _r7f_remove_entry(const char *name, const struct stat *, int type, struct FTW *ftw)
{
    if(ftw->level > 0 && type == FTW_DP)
        _r7f_removed_directories++;
    if(remove(name) != 0 && ftw->level > 0)
        _r7f_removal_failed = true;
    return 0;
}

/* Removes a directory and everything below it without following symbolic links.
   True when subdirectories were found and all of them were removed. */
bool r7f_remove_directory(const char *path)
{
    _r7f_removed_directories = 0;
    _r7f_removal_failed = false;
    if(nftw(path, _r7f_remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        return false;
    return _r7f_removed_directories > 0 && !_r7f_removal_failed;
}

const char *r7f_get_path_filename(const char *path)
{
    size_t length = strlen(path);
    if(length == 0 || path[length - 1] == '/' || path[length - 1] == '\\')
        return nullptr;
    for(size_t i = length; i > 0; i--)
    {
        if(path[i - 1] == '/' || path[i - 1] == '\\')
            return path + i;
    }
    return path;
}

const char *r7f_get_path_extension(const char *path)
{
    const char *dot = strrchr(path, '.');
    return dot ? dot : path;
}

/* Size and modification time of an existing entry; false when there is none. */
static bool _r7f_file_info(const char *filename, off_t *size, time_t *mtime)
{
    ALLEGRO_FS_ENTRY *entry = al_create_fs_entry(filename);
    bool found = entry && al_fs_entry_exists(entry);
    if(found)
    {
        *size = al_get_fs_entry_size(entry);
        *mtime = al_get_fs_entry_mtime(entry);
    }
    if(entry)
        al_destroy_fs_entry(entry);
    return found;
}

int32_t r7f_file_size(const char *filename)
{
    off_t size;
    time_t mtime;
    if(!_r7f_file_info(filename, &size, &mtime))
        return 0;
    return static_cast<int32_t>(std::min<off_t>(size, INT32_MAX));
}

int32_t r7f_get_file_mtime(const char *filename)
{
    off_t size;
    time_t mtime;
    if(!_r7f_file_info(filename, &size, &mtime))
        return 0;
    return static_cast<int32_t>(mtime);
}

float r7f_fread_float(ALLEGRO_FILE *fp)
{
    int length = al_fgetc(fp);
    if(length == EOF)
        return 0.0f;
    char text[256] = {0};
    al_fread(fp, text, length);
    return static_cast<float>(strtod_l(text, nullptr, _r7f_c_locale()));
}

/* True when the length byte and every character were written. */
bool r7f_fwrite_float(ALLEGRO_FILE *fp, float value)
{
    char text[256];
    locale_t previous = uselocale(_r7f_c_locale());
    int length = snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    uselocale(previous);
    if(length < 0 || length > 255)
        return false;
    if(al_fputc(fp, length) == EOF)
        return false;
    return al_fwrite(fp, text, length) == static_cast<size_t>(length);
}

/* None for a negative length, a file that ends after the length or a string cut
   short; the caller frees the result. */
char *r7f_load_string_f(ALLEGRO_FILE *fp)
{
    int16_t length = al_fread16le(fp);
    if(al_feof(fp) || length < 0)
        return nullptr;
    char *text = static_cast<char *>(malloc(length + 1));
    if(!text)
        return nullptr;
    if(al_fread(fp, text, length) != static_cast<size_t>(length))
    {
        free(text);
        return nullptr;
    }
    text[length] = '\0';
    return text;
}

/* None is stored as an empty string; a string the 16-bit length cannot hold is
   refused and nothing is written. */
bool r7f_save_string_f(ALLEGRO_FILE *fp, const char *text)
{
    size_t length = text ? strlen(text) : 0;
    if(length > R7F_MAX_STRING_SIZE)
        return false;
    if(al_fwrite16le(fp, static_cast<int16_t>(length)) < 2)
        return false;
    return al_fwrite(fp, text, length) == length;
}

/* The directory and the file name joined with "/", or an empty string. */
static std::string _r7f_join_path(ALLEGRO_PATH *path, const char *filename)
{
    ALLEGRO_PATH *joined = al_clone_path(path);
    if(!joined)
        return std::string();
    al_set_path_filename(joined, filename);
    std::string result = al_path_cstr(joined, '/');
    al_destroy_path(joined);
    return result;
}

/* The open(2) flags of an fopen mode, or -1 for a mode that is none. */
static int _r7f_open_flags(const char *mode)
{
    int access = strchr(mode, '+') ? O_RDWR : -1;
    switch(mode[0])
    {
    case 'r':
        return access < 0 ? O_RDONLY : access;
    case 'w':
        return (access < 0 ? O_WRONLY : access) | O_CREAT | O_TRUNC;
    case 'a':
        return (access < 0 ? O_WRONLY : access) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

static int _r7f_default_open(const char *filename, int flags)
{
    return open(filename, flags, 0666);
}

int (*_r7f_open_proc)(const char *filename, int flags) = _r7f_default_open;

const char *r7f_file_error_text(int error)
{
    if(error == R7F_ERROR_NOT_REGULAR_FILE)
        return "not a regular file";
    return error > 0 ? strerror(error) : "unknown error";
}

/* The open itself does not wait (a pipe with nothing at its other end would hold a
   plain open for ever) and the kind is asked of the open descriptor, so nothing can
   be swapped in between the check and the open. */
int r7f_open_regular_fd(const char *filename, const char *mode, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    *error = ENOENT;
    int flags = filename && filename[0] && mode ? _r7f_open_flags(mode) : -1;
    if(flags < 0)
        return -1;
    int fd = _r7f_open_proc(filename, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if(fd < 0)
    {
        *error = errno;
        return -1;
    }
    struct stat info;
    int status = fcntl(fd, F_GETFL);
    if(fstat(fd, &info) != 0 || status < 0)
        *error = errno;
    else if(!S_ISREG(info.st_mode))
        *error = S_ISDIR(info.st_mode) ? EISDIR : R7F_ERROR_NOT_REGULAR_FILE;
    else
        *error = fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0 ? 0 : errno;
    if(*error == 0)
        return fd;
    close(fd);
    return -1;
}

ALLEGRO_FILE *r7f_fopen(const char *filename, const char *mode, int *error)
{
    int ignored;
    error = error ? error : &ignored;
    int fd = r7f_open_regular_fd(filename, mode, error);
    ALLEGRO_FILE *file = fd >= 0 ? al_fopen_fd(fd, mode) : nullptr;
    if(!file && fd >= 0)
    {
        *error = errno ? errno : EIO;
        close(fd);
    }
    return file;
}

ALLEGRO_FILE *r7f_open_file(ALLEGRO_PATH *path, const char *filename, const char *mode)
{
    std::string joined = _r7f_join_path(path, filename);
    if(joined.empty())
        return nullptr;
    return r7f_fopen(joined.c_str(), mode);
}

/* The buffer holding the joined path, or none (buffer unchanged) when it does not fit. */
char *r7f_get_filename(ALLEGRO_PATH *path, const char *filename, char *buffer, int size)
{
    std::string joined = _r7f_join_path(path, filename);
    if(joined.empty() || !buffer || size <= 0 || joined.size() >= static_cast<size_t>(size))
        return nullptr;
    memcpy(buffer, joined.c_str(), joined.size() + 1);
    return buffer;
}

/* The sum of all byte values, modulo 2^32; 0 when the file cannot be opened. */
uint32_t r7f_checksum_file(const char *filename)
{
    ALLEGRO_FILE *fp = r7f_fopen(filename, "rb");
    if(!fp)
        return 0;
    uint32_t sum = 0;
    unsigned char block[4096];
    size_t count;
    while((count = al_fread(fp, block, sizeof(block))) > 0)
    {
        for(size_t i = 0; i < count; i++)
            sum += block[i];
    }
    al_fclose(fp);
    return sum;
}

/* True when both files opened and every byte was written. */
bool r7f_copy_file(const char *source, const char *destination)
{
    ALLEGRO_FILE *in = r7f_fopen(source, "rb");
    if(!in)
        return false;
    ALLEGRO_FILE *out = r7f_fopen(destination, "wb");
    if(!out)
    {
        al_fclose(in);
        return false;
    }
    bool ok = true;
    unsigned char block[4096];
    size_t count;
    while(ok && (count = al_fread(in, block, sizeof(block))) > 0)
        ok = al_fwrite(out, block, count) == count;
    ok = !al_ferror(in) && ok;
    al_fclose(in);
    return al_fclose(out) && ok;
}

bool r7f_enable_internal_png_handler(void)
{
    return true;
}

bool _r7f_fread_exact(ALLEGRO_FILE *fp, void *buffer, size_t size)
{
    return al_fread(fp, buffer, size) == size;
}

bool _r7f_fread16(ALLEGRO_FILE *fp, int16_t *value)
{
    uint8_t bytes[2];
    if(!_r7f_fread_exact(fp, bytes, 2))
        return false;
    *value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool _r7f_fread32(ALLEGRO_FILE *fp, int32_t *value)
{
    uint8_t bytes[4];
    if(!_r7f_fread_exact(fp, bytes, 4))
        return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                  (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}
