/* core_internal: the core module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_CORE_INTERNAL_H
#define R7F_CORE_INTERNAL_H

#include "r7f/core.h"
#include "r7f/config.h"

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
    bool saved_size;            /* the window size comes from the settings */
    bool size_refused;          /* the saved size could not be had: the asked size instead */
    bool position_refused;      /* the saved position was off every monitor: centred instead */
} R7F_DISPLAY_PLAN;

/* the longest window side taken from the settings whatever the monitors say: X11
   cannot make much larger windows, and GL drivers no larger textures */
#define R7F_LARGEST_SAVED_SIDE 16384
/* monitors a saved size and position are checked against */
#define R7F_MAX_CHECKED_MONITORS 16

/* what the last flipped frame showed: the application's picture key and everything
   of the framework's that the same drawing would show differently */
typedef struct
{
    bool shown;                 /* a flipped frame is described */
    bool keyed;                 /* the application gave a key for it */
    uint64_t key;
    ALLEGRO_DISPLAY *display;
    int width, height;          /* display size */
    const void *view;           /* the current view and its placement */
    ALLEGRO_TRANSFORM transform;
    float view_x, view_y, view_width, view_height;
    int32_t clear_first;        /* option 0: the frame starts cleared to black */
} R7F_SHOWN_PICTURE;

/* frames drawn after the window was invalidated, whatever the key says, so that
   a drawable that catches up with a change late still gets a fresh picture */
#define R7F_FRAMES_AFTER_INVALIDATION 3

extern R7F_SHOWN_PICTURE _r7f_shown_picture;
extern int32_t _r7f_frames_to_draw;
extern int64_t _r7f_frames_flipped;

/* the description of the frame r7f_render would draw now */
R7F_SHOWN_PICTURE _r7f_describe_picture(void);
/* true when that frame would show the picture already on screen */
bool _r7f_picture_on_screen(const R7F_SHOWN_PICTURE *next);
/* true for the display events after which the window must be drawn again */
bool _r7f_event_invalidates_picture(const ALLEGRO_EVENT *event);

extern int32_t _r7f_logic_ticks;
extern double _r7f_last_timer_tick_timestamp;
extern double _r7f_timer_tick_minimum_time;

/* the directories that may hold "data/r7f.dat", in the order they are tried after
   the working directory */
#define R7F_MAX_DATA_PLACES 24
typedef struct
{
    int count;
    char place[R7F_MAX_DATA_PLACES][R7F_PATH_SIZE];
} R7F_DATA_PLACES;

/* pieces of start-up that tests drive on their own */
void _r7f_load_options(void);
/* lists beside the program, the install's share directory, the XDG data directories
   (home, then each of dirs) and the two fixed shared places, each once */
void _r7f_list_data_places(R7F_DATA_PLACES *places, const char *program_directory, const char *package,
                           const char *xdg_data_home, const char *xdg_data_dirs, const char *home);
bool _r7f_find_data_directory(void);
R7F_DISPLAY_PLAN _r7f_plan_display(const ALLEGRO_CONFIG *config, int width, int height, int flags);
/* replaces a saved size that no monitor holds (or beyond largest) by the asked size,
   and a saved position that does not put the whole window on one monitor by one
   centred on a monitor; marks what it replaced */
void _r7f_fit_display_plan(R7F_DISPLAY_PLAN *plan, int width, int height, const ALLEGRO_MONITOR_INFO *monitors,
                           int count, int largest);
bool _r7f_save_config_file(const ALLEGRO_CONFIG *config, const char *filename);
ALLEGRO_CONFIG *_r7f_load_config_file(const char *filename);
/* true while settings.ini or user_data.ini must be left as it is: it could not be read
   at the start, or it was refused and could not be set aside */
extern bool _r7f_config_held;
extern bool _r7f_user_data_held;
/* says what became of a configuration file that was not loaded (setting it aside when
   it was refused); true when the file must be left as it is */
bool _r7f_report_config_load(const char *filename, R7F_LOAD_RESULT result, int error);

/* opens (making it when missing) the lock file that keeps a second copy of the
   program out: never through a link or waiting, owner-only, not inherited; -1 with
   errno set when it cannot be had or is not a regular file */
int _r7f_open_lock_file(const char *path);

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
