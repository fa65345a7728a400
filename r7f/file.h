/* file: file services on Allegro's file and file-system interfaces: a recursive
   directory walk, removal of a directory tree, path helpers, file size and time, a
   byte-sum checksum, a file copy, and the two value encodings of the framework's
   binary formats.
   A framework float is one length byte n and then n characters of its "%f" text;
   a framework string is a signed 16-bit little-endian length and then its bytes. */
#ifndef R7F_FILE_H
#define R7F_FILE_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_SCAN_PATH_SIZE  4096 /* PATH_MAX */
#define R7F_MAX_STRING_SIZE 32767

/* Called for each entry of a walk with its full path and whether it is a directory;
   the result is ignored. */
typedef int (*R7F_SCAN_FILES_PROC)(const char *filename, bool is_directory, void *data);

/* calls proc for every entry below path, in name order, into subdirectories; false when path cannot be read */
bool r7f_scan_files(const char *path, R7F_SCAN_FILES_PROC proc, bool subdirectory, void *data);
/* removes a directory tree without following links; true when it had subdirectories and all went */
bool r7f_remove_directory(const char *path);
/* the file name part of the path; null when the path ends in a separator or is empty */
const char *r7f_get_path_filename(const char *path);
/* the path from its last dot on, or the whole path when it has no dot */
const char *r7f_get_path_extension(const char *path);
/* the file's size in bytes, at most INT32_MAX; 0 when it does not exist */
int32_t r7f_file_size(const char *filename);
/* the file's modification time in seconds since the epoch; 0 when it does not exist */
int32_t r7f_get_file_mtime(const char *filename);
/* reads a framework float; 0 at the end of the file */
float r7f_fread_float(ALLEGRO_FILE *fp);
/* writes a framework float; false when it could not be written whole */
bool r7f_fwrite_float(ALLEGRO_FILE *fp, float value);
/* reads a framework string into a new buffer the caller frees; null when damaged or cut short */
char *r7f_load_string_f(ALLEGRO_FILE *fp);
/* writes a framework string (null as empty); false when too long or not written whole */
bool r7f_save_string_f(ALLEGRO_FILE *fp, const char *text);
/* the reason given for a name that exists and is not a regular file (a pipe, a device) */
#define R7F_ERROR_NOT_REGULAR_FILE (-1)

/* The one open of a file by its name: a regular file opened with an fopen mode without
   waiting on a pipe or a device, its descriptor then blocking and closed on exec; -1
   and *error (ENOENT for no such file, EISDIR, R7F_ERROR_NOT_REGULAR_FILE or the
   system's reason) for anything else. */
int r7f_open_regular_fd(const char *filename, const char *mode, int *error = nullptr);
/* the text of a reason that r7f_open_regular_fd or a save gives */
const char *r7f_file_error_text(int error);
/* an Allegro file over r7f_open_regular_fd: null (and *error) for a missing file, a pipe, a device or a directory */
ALLEGRO_FILE *r7f_fopen(const char *filename, const char *mode, int *error = nullptr);
/* opens the file of that name in the directory with the mode (as r7f_fopen); null when it cannot be opened */
ALLEGRO_FILE *r7f_open_file(ALLEGRO_PATH *path, const char *filename, const char *mode);
/* writes the directory joined with the file name into the buffer; null when it does not fit */
char *r7f_get_filename(ALLEGRO_PATH *path, const char *filename, char *buffer, int size);
/* the sum of the file's byte values modulo 2^32; 0 when it cannot be opened */
uint32_t r7f_checksum_file(const char *filename);
/* copies a file byte for byte; false when either cannot be opened or a byte was not written */
bool r7f_copy_file(const char *source, const char *destination);
/* always true: Allegro's own image add-on reads and writes PNG */
bool r7f_enable_internal_png_handler(void);

#endif
