/* menu_options internals: the window size chosen for a monitor, and the display
   calls of the video mode toggle, which tests replace. */
#ifndef QB_MENU_OPTIONS_INTERNAL_H
#define QB_MENU_OPTIONS_INTERNAL_H

#include "game/menu_options.h"

typedef struct QB_OPTIONS_DISPLAY
{
    /* the size of monitor 0; false when it cannot be read */
    bool (*monitor_size)(int *width, int *height);
    /* changes the display mode */
    bool (*set_mode)(int width, int height, int flags);
} QB_OPTIONS_DISPLAY;

extern QB_OPTIONS_DISPLAY qb_options_display;

/* the largest window of the video-mode table that fits strictly inside the monitor,
   never smaller than 854 by 480 */
void qb_options_window_size(int monitor_width, int monitor_height, int *width, int *height);

#endif
