/* config: the one reader of configuration-format files (levels, characters,
   descriptions, scripts, settings and user data). It opens regular files only,
   reads at most R7F_MAX_CONFIG_SIZE bytes, refuses text that is not valid UTF-8
   or that holds a code point above U+10FFFF (Allegro's parser never returns on
   those), and parses the checked bytes from memory. */
#ifndef R7F_CONFIG_H
#define R7F_CONFIG_H

#include "r7f/file.h"

#include <allegro5/allegro.h>
#include <cstddef>

#define R7F_MAX_CONFIG_SIZE (1024 * 1024)
/* room for a save file's name of up to PATH_MAX (R7F_PATH_SIZE) with a ".bad.N" suffix */
#define R7F_KEPT_SIZE (4096 + 16)

/* what became of a file that was read: a configuration file or the profile */
typedef enum
{
    R7F_LOAD_LOADED,      /* read and parsed */
    R7F_LOAD_MISSING,     /* no such file */
    R7F_LOAD_REFUSED,     /* read, and too large, not valid text, or unparsable; a save file is then set aside */
    R7F_LOAD_UNREADABLE,  /* it exists and was not read: no permission, an I/O error, not a regular file */
    R7F_LOAD_REFUSED_HELD /* read and refused, and it could not be set aside: it is left as it is */
} R7F_LOAD_RESULT;

/* the account of a save file's load */
typedef struct
{
    R7F_LOAD_RESULT result;
    int error;                 /* why it could not be read or set aside (r7f_file_error_text) */
    char kept[R7F_KEPT_SIZE];  /* the name a refused file was set aside under */
} R7F_LOAD;

/* Reads and parses a configuration file; *config is none unless the result is LOADED.
   When error is given it receives why the file could not be read (see r7f_open_regular_fd). */
R7F_LOAD_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config, int *error = nullptr);
/* The configuration of a file, or none when it is missing or refused. */
ALLEGRO_CONFIG *r7f_load_config_file(const char *filename);
/* Parses checked bytes from memory; none when they are refused. */
ALLEGRO_CONFIG *r7f_parse_config(const void *bytes, size_t size);
/* True when the configuration, saved, is no larger than the reader accepts. */
bool r7f_config_fits(const ALLEGRO_CONFIG *config);
/* True for valid UTF-8 without code points above U+10FFFF. */
bool r7f_config_text_valid(const char *text, size_t length);
/* True when the name leads to a regular file (opening anything else can block). */
bool r7f_is_regular_file(const char *filename);
/* Moves a refused file aside as "<name>.bad" (or "<name>.bad.N", never over an existing
   file), so no save overwrites it; the name used goes into kept. False with errno set
   (EEXIST when every name is taken) when it stays where it is. */
bool r7f_keep_refused_file(const char *filename, char *kept = nullptr, size_t kept_size = 0);
/* Sets a refused save file aside (r7f_keep_refused_file): the result becomes REFUSED with
   the name it is kept under, or REFUSED_HELD with the reason it stays. */
void r7f_set_aside_refused_file(const char *filename, R7F_LOAD *load);
/* Says on standard output what became of a save file that was not loaded, with its kind
   ("configuration", "profile") and what the program does instead ("using defaults");
   true when the file must be left as it is, so that no save writes over it. */
bool r7f_report_load(const char *filename, const R7F_LOAD *load, const char *kind, const char *fallback);

#endif
