/* path: checked path building and the XDG base directory lookup. */
#include "r7f/path.h"

#include "r7f/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

/* Room the path gets in a report line: its beginning and its end, which name where it led. */
static const size_t R7F_REPORTED_PATH_PART = 300;

/* The path as one line of text: control characters shown as '?', and a path too long
   for a report line shortened in the middle. */
static std::string _r7f_reported_path(const std::string &path)
{
    std::string text = path;
    if(text.size() > 2 * R7F_REPORTED_PATH_PART)
        text = text.substr(0, R7F_REPORTED_PATH_PART) + "..." + text.substr(text.size() - R7F_REPORTED_PATH_PART);
    for(char &c : text)
        if(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

bool r7f_path_fits(const std::string &path, size_t size, const char *purpose)
{
    if(size > 0 && path.size() < size)
        return true;
    r7f_log(R7F_LOG_ERROR, "The path of %s is too long (%zu characters, at most %zu): nothing is read from or written to %s",
            purpose ? purpose : "a file", path.size(), size > 0 ? size - 1 : 0, _r7f_reported_path(path).c_str());
    return false;
}

bool r7f_format_path(char *buffer, size_t size, const char *purpose, const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    bool fits = length >= 0 && static_cast<size_t>(length) < size;
    if(!fits && length >= 0)
    {
        std::string whole(static_cast<size_t>(length) + 1, '\0');
        vsnprintf(&whole[0], whole.size(), format, again);
        whole.pop_back();
        r7f_path_fits(whole, size, purpose);
    }
    va_end(again);
    if(!fits && buffer && size > 0)
        buffer[0] = '\0';
    return fits;
}

bool r7f_join_path(ALLEGRO_PATH *directory, const char *filename, char *buffer, size_t size, const char *purpose)
{
    ALLEGRO_PATH *joined = directory ? al_clone_path(directory) : nullptr;
    if(!joined)
    {
        if(buffer && size > 0)
            buffer[0] = '\0';
        return false;
    }
    al_set_path_filename(joined, filename);
    bool fits = r7f_format_path(buffer, size, purpose, "%s", al_path_cstr(joined, '/'));
    al_destroy_path(joined);
    return fits;
}

/* A directory without its trailing separators ("/" stays "/"). */
static std::string _r7f_without_trailing_slash(std::string directory)
{
    while(directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string r7f_xdg_base_directory(const char *value, const char *home, const char *under_home)
{
    /* an unset, empty or relative value is ignored and the default stands */
    if(value && value[0] == '/')
        return _r7f_without_trailing_slash(value);
    if(!home || home[0] != '/')
        return std::string();
    std::string base = _r7f_without_trailing_slash(home);
    return (base == "/" ? "" : base) + "/" + under_home;
}

const char *r7f_home_directory(void)
{
    const char *home = getenv("HOME");
    if(home && home[0] == '/')
        return home;
    struct passwd *entry = getpwuid(getuid());
    return entry ? entry->pw_dir : nullptr;
}

std::string r7f_xdg_base_directory_of(const char *variable, const char *under_home)
{
    return r7f_xdg_base_directory(getenv(variable), r7f_home_directory(), under_home);
}
