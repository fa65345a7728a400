/* display_internal: the display module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_DISPLAY_INTERNAL_H
#define R7F_DISPLAY_INTERNAL_H

#include "r7f/display.h"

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
