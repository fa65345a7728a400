/* core_internal: the core module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_CORE_INTERNAL_H
#define R7F_CORE_INTERNAL_H

#include "r7f/core.h"

/* What the display creation takes from the flag word and section "R7F". */
typedef struct
{
    int display_flags;          /* Allegro display flags to ask for */
    bool multisample;           /* suggest 1 sample buffer and 4 samples */
    int width, height;          /* window size */
    bool place_window;          /* a saved window position applies */
    int window_x, window_y;
    uint32_t set_flags;         /* framework bits that become set */
    uint32_t clear_flags;       /* framework bits that become clear */
    bool resizable;
} R7F_DISPLAY_PLAN;

extern int32_t _r7f_logic_ticks;
extern double _r7f_last_timer_tick_timestamp;
extern double _r7f_timer_tick_minimum_time;

/* pieces of start-up that tests drive on their own */
void _r7f_load_options(void);
bool _r7f_find_data_directory(void);
R7F_DISPLAY_PLAN _r7f_plan_display(const ALLEGRO_CONFIG *config, int width, int height, int flags);
bool _r7f_save_config_file(const ALLEGRO_CONFIG *config, const char *filename);
ALLEGRO_CONFIG *_r7f_load_config_file(const char *filename);

/* makes the new display's events reach the main queue and, before the main loop
   runs, the watch for a close request during start-up */
void _r7f_register_display_events(void);

/* display changes once a display exists (display.cpp) */
int _r7f_change_gfx_mode(int width, int height, int flags);
/* makes the OpenGL bit (and after a fallback the full-screen bit) follow the display */
void _r7f_follow_real_display(bool fallback);

/* one pass of the loop after an event was waited for; r7f_run calls it, tests drive it */
void _r7f_run_pass(ALLEGRO_EVENT *event);

#endif
