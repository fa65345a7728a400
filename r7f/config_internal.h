/* config_internal: the configuration reader's test seams; included by its own source
   and by the tests. */
#ifndef R7F_CONFIG_INTERNAL_H
#define R7F_CONFIG_INTERNAL_H

#include "r7f/config.h"

#include <sys/types.h>

/* the open and read calls the reader goes through; tests replace them to make a
   file fail as a disk or a permission would */
extern int (*_r7f_open_proc)(const char *filename, int flags);
extern ssize_t (*_r7f_read_proc)(int fd, void *buffer, size_t size);

#endif
