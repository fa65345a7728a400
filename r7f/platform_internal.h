/* platform_internal: the platform module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_PLATFORM_INTERNAL_H
#define R7F_PLATFORM_INTERNAL_H

#include "r7f/platform.h"

/* starts the opener without waiting (the child is reaped in the background);
   its process id, or -1 when refused or not started */
pid_t _r7f_spawn_url_opener(const char *url);

/* the image of one place the window icon may be; none when there is no regular file */
ALLEGRO_BITMAP *_r7f_load_icon_image(const char *name);

#endif
