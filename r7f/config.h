/* config: the one reader of configuration-format files (levels, characters,
   descriptions, scripts, settings and user data). It opens regular files only,
   reads at most R7F_MAX_CONFIG_SIZE bytes, refuses text that is not valid UTF-8
   or that holds a code point above U+10FFFF (Allegro's parser never returns on
   those), and parses the checked bytes from memory. */
#ifndef R7F_CONFIG_H
#define R7F_CONFIG_H

#include <allegro5/allegro.h>
#include <cstddef>

#define R7F_MAX_CONFIG_SIZE (1024 * 1024)

typedef enum
{
    R7F_CONFIG_LOADED,  /* read and parsed */
    R7F_CONFIG_MISSING,    /* no such file */
    R7F_CONFIG_REFUSED,    /* read, and too large, not valid text, or unparsable */
    R7F_CONFIG_UNREADABLE  /* it exists and was not read: no permission, an I/O error, not a regular file */
} R7F_CONFIG_RESULT;

/* the reason given for a name that exists and is not a regular file (a pipe, a device) */
#define R7F_ERROR_NOT_REGULAR_FILE (-1)

/* Reads and parses a configuration file; *config is none unless the result is LOADED.
   When error is given it receives why the file could not be read (see r7f_open_regular_file). */
R7F_CONFIG_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config, int *error = nullptr);
/* Opens a regular file for reading without waiting on a pipe or device: the descriptor,
   or -1 and *error: ENOENT for no such file, EISDIR, R7F_ERROR_NOT_REGULAR_FILE or the system's reason. */
int r7f_open_regular_file(const char *filename, int *error);
/* The text of a reason that r7f_open_regular_file or a save gives. */
const char *r7f_file_error_text(int error);
/* The configuration of a file, or none when it is missing or refused. */
ALLEGRO_CONFIG *r7f_load_config_file(const char *filename);
/* Parses checked bytes from memory; none when they are refused. */
ALLEGRO_CONFIG *r7f_parse_config(const void *bytes, size_t size);
/* True for valid UTF-8 without code points above U+10FFFF. */
bool r7f_config_text_valid(const char *text, size_t length);
/* True when the name leads to a regular file (opening anything else can block). */
bool r7f_is_regular_file(const char *filename);
/* False when the name exists and is not a regular file (a pipe, a device, a directory):
   opening one for reading could block for ever. A missing name passes, so its open
   fails as it always has. */
bool r7f_may_read_file(const char *filename);
/* Moves a refused file aside as "<name>.bad" (or "<name>.bad.N", never over an existing
   file), so no save overwrites it; the name used goes into kept. False with errno set
   (EEXIST when every name is taken) when it stays where it is. */
bool r7f_keep_refused_file(const char *filename, char *kept = nullptr, size_t kept_size = 0);

#endif
