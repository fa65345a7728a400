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

#define R7F_SCAN_PATH_SIZE  1024
#define R7F_MAX_STRING_SIZE 32767

/* Called for each entry of a walk with its full path and whether it is a directory;
   the result is ignored. */
typedef int (*R7F_SCAN_FILES_PROC)(const char *filename, bool is_directory, void *data);

bool r7f_scan_files(const char *path, R7F_SCAN_FILES_PROC proc, bool subdirectory, void *data);
bool r7f_remove_directory(const char *path);
const char *r7f_get_path_filename(const char *path);
const char *r7f_get_path_extension(const char *path);
int32_t r7f_file_size(const char *filename);
int32_t r7f_get_file_mtime(const char *filename);
float r7f_fread_float(ALLEGRO_FILE *fp);
bool r7f_fwrite_float(ALLEGRO_FILE *fp, float value);
char *r7f_load_string_f(ALLEGRO_FILE *fp);
bool r7f_save_string_f(ALLEGRO_FILE *fp, const char *text);
ALLEGRO_FILE *r7f_open_file(ALLEGRO_PATH *path, const char *filename, const char *mode);
char *r7f_get_filename(ALLEGRO_PATH *path, const char *filename, char *buffer, int size);
uint32_t r7f_checksum_file(const char *filename);
bool r7f_copy_file(const char *source, const char *destination);
bool r7f_enable_internal_png_handler(void);

#endif
