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

/* How a mode change is made. */
typedef struct
{
    bool fullscreen;      /* the asked mode */
    bool resizable;       /* the asked resizability */
    bool recreate;        /* re-create the display at once */
    int toggle;           /* in place: 1 full-screen window on, -1 off, 0 leave it */
    bool resize;          /* in place: then resize the window to the asked size */
    int display_flags;    /* Allegro display flags of a re-creation */
    int failure_result;   /* result when the re-creation replacing the plan's last step fails */
} R7F_MODE_PLAN;

R7F_MODE_PLAN _r7f_plan_mode_change(const ALLEGRO_CONFIG *config, uint32_t current_flags, int flags);

#endif
