/* display: changes of the display mode once the display exists: window or full
   screen, the window size and resizability, in place where the display allows it
   and by re-creating the display otherwise. */
#ifndef R7F_DISPLAY_H
#define R7F_DISPLAY_H

#include <allegro5/allegro.h>
#include <cstdint>

/* Result of a change that failed and left no display. */
#define R7F_MODE_CHANGE_FAILED 2
/* Result of a window resize that failed and left no display. */
#define R7F_MODE_RESIZE_FAILED 0

#endif
