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
    R7F_CONFIG_MISSING, /* no such file, or it cannot be opened */
    R7F_CONFIG_REFUSED  /* not a regular file, too large, not valid text, or unparsable */
} R7F_CONFIG_RESULT;

/* Reads and parses a configuration file; *config is none unless the result is LOADED. */
R7F_CONFIG_RESULT r7f_read_config_file(const char *filename, ALLEGRO_CONFIG **config);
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
/* Moves a refused file aside as "<name>.bad" (or "<name>.bad.N"), so no save overwrites it. */
bool r7f_keep_refused_file(const char *filename);

#endif
