/* path: paths that are never cut. A path built into a buffer it does not fit is
   refused with one line that says what it was for and where it would have led, and
   the buffer is left empty, so nothing is ever read from or written to a shortened
   path. Also the XDG base directories, as the XDG Base Directory rules define them. */
#ifndef R7F_PATH_H
#define R7F_PATH_H

#include <allegro5/allegro.h>
#include <cstddef>
#include <string>

/* formats a path into the buffer; one that does not fit is reported for purpose, the buffer emptied, and false returned */
bool r7f_format_path(char *buffer, size_t size, const char *purpose, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
/* the directory joined with the file name ("/" separators) into the buffer; refused as by r7f_format_path */
bool r7f_join_path(ALLEGRO_PATH *directory, const char *filename, char *buffer, size_t size, const char *purpose);
/* true when the path fits a buffer of size bytes; otherwise reports it for purpose as r7f_format_path does */
bool r7f_path_fits(const std::string &path, size_t size, const char *purpose);
/* an XDG base directory: value when it is absolute, else home with under_home when home is absolute, else "" */
std::string r7f_xdg_base_directory(const char *value, const char *home, const char *under_home);
/* the user's home directory: HOME when it is absolute, else the user's entry in the system; null when neither */
const char *r7f_home_directory(void);
/* the XDG base directory named by the environment variable, home being r7f_home_directory */
std::string r7f_xdg_base_directory_of(const char *variable, const char *under_home);

#endif
