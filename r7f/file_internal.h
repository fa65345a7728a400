/* file_internal: exact little-endian reads shared by the framework's binary readers
   (each is false when the file ends before the value does) and the checked open. */
#ifndef R7F_FILE_INTERNAL_H
#define R7F_FILE_INTERNAL_H

#include "r7f/file.h"

#include <cstddef>

bool _r7f_fread_exact(ALLEGRO_FILE *fp, void *buffer, size_t size);
bool _r7f_fread16(ALLEGRO_FILE *fp, int16_t *value);
bool _r7f_fread32(ALLEGRO_FILE *fp, int32_t *value);
/* the open call r7f_open_regular_fd goes through; tests replace it to make a file
   fail as a disk or a permission would, or to change the name once it is open */
extern int (*_r7f_open_proc)(const char *filename, int flags);

#endif
