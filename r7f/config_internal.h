/* config_internal: the configuration reader's test seams; included by its own source
   and by the tests. */
#ifndef R7F_CONFIG_INTERNAL_H
#define R7F_CONFIG_INTERNAL_H

#include "r7f/config.h"
#include "r7f/file_internal.h"

#include <sys/types.h>

/* the read call the reader goes through (its open is r7f_open_regular_fd's); tests
   replace it to make a file fail as a disk would */
extern ssize_t (*_r7f_read_proc)(int fd, void *buffer, size_t size);

#endif
