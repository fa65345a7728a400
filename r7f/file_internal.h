/* file_internal: exact little-endian reads shared by the framework's binary readers
   (each is false when the file ends before the value does) and the checked open. */
#ifndef R7F_FILE_INTERNAL_H
#define R7F_FILE_INTERNAL_H

#include "r7f/file.h"

#include <cstddef>

bool _r7f_fread_exact(ALLEGRO_FILE *fp, void *buffer, size_t size);
bool _r7f_fread16(ALLEGRO_FILE *fp, int16_t *value);
bool _r7f_fread32(ALLEGRO_FILE *fp, int32_t *value);
/* the descriptor of a regular file opened with an fopen mode (blocking again once
   open), or -1 for a missing file, a pipe, a device or a directory: r7f_fopen's step */
int _r7f_open_regular_fd(const char *filename, const char *mode);

#endif
