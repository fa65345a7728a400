/* core: framework start-up, configuration, shutdown and the fixed-rate main loop.
   The framework's global state lives in the globals below; the application reads
   them directly and every callback receives the one application data pointer. */
#ifndef R7F_CORE_H
#define R7F_CORE_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_INIT_KEYBOARD         0x1
#define R7F_INIT_MOUSE            0x2
#define R7F_INIT_JOYSTICK         0x4
#define R7F_INIT_SOUND            0x8
#define R7F_INIT_FULLSCREEN       0x10
#define R7F_INIT_RESIZABLE        0x20
#define R7F_INIT_FORCE_ASPECT     0x40
#define R7F_INIT_NO_DISPLAY       0x80
#define R7F_INIT_TOUCH            0x100
#define R7F_INIT_OPENGL           0x200
#define R7F_INIT_FILL_SCREEN      0x400
#define R7F_INIT_UNSCALED         0x1000
#define R7F_INIT_FIXED_PIPELINE   0x2000
#define R7F_INIT_ANY_ORIENTATION  0x4000
#define R7F_INIT_SET_VIRTUAL_SIZE 0x8000
#define R7F_INIT_ANTIALIAS        0x10000

#define R7F_MAX_OPTIONS    64
#define R7F_MAX_JOYSTICKS  16
#define R7F_MAX_STATES     16
#define R7F_PATH_SIZE      4096 /* PATH_MAX: a path that fits the system fits here */
#define R7F_TITLE_SIZE     1024
/* the file in the data directory whose lock keeps a second copy of the program out */
#define R7F_USER_LOCK_FILE "running.lock"

struct R7F_VIEW;

typedef void (*R7F_LOGIC_PROC)(void *data);
typedef void (*R7F_RENDER_PROC)(void *data);
typedef void (*R7F_EVENT_HANDLER)(ALLEGRO_EVENT *event, void *data);
typedef void (*R7F_QUEUED_PROC)(void *data);
typedef bool (*R7F_FILE_WRITE_PROC)(ALLEGRO_FILE *file, const void *data);
/* sets key to a value that changes whenever the picture the render procedure would
   draw changes; false when the picture cannot be told apart that way */
typedef bool (*R7F_PICTURE_KEY_PROC)(void *data, uint64_t *key);

extern uint32_t r7f_flags;
extern int32_t r7f_option[R7F_MAX_OPTIONS];
extern ALLEGRO_CONFIG *r7f_config;
extern ALLEGRO_CONFIG *r7f_user_data;
extern char r7f_config_filename[R7F_PATH_SIZE];
extern char r7f_user_data_filename[R7F_PATH_SIZE];
extern ALLEGRO_PATH *r7f_config_path;
extern ALLEGRO_PATH *r7f_data_path;
extern ALLEGRO_PATH *r7f_temp_path;
extern char r7f_window_title[R7F_TITLE_SIZE];
extern ALLEGRO_EVENT_QUEUE *r7f_queue;
extern ALLEGRO_TIMER *r7f_timer;
extern ALLEGRO_DISPLAY *r7f_display;
extern int32_t r7f_virtual_display_width;
extern int32_t r7f_virtual_display_height;
extern R7F_LOGIC_PROC r7f_logic_proc;
extern R7F_RENDER_PROC r7f_render_proc;
extern R7F_PICTURE_KEY_PROC r7f_picture_key_proc;
extern void *r7f_app_data;
extern ALLEGRO_COLOR r7f_color_black;
extern ALLEGRO_COLOR r7f_color_white;
extern ALLEGRO_JOYSTICK *r7f_joystick[R7F_MAX_JOYSTICKS];
extern bool r7f_quit;
extern char *r7f_package_name;
extern char *r7f_developer_name;

/* main loop state */
extern R7F_EVENT_HANDLER r7f_event_handler_proc;
extern R7F_QUEUED_PROC r7f_queued_call_proc;
extern void *r7f_queued_call_data;
extern bool r7f_need_redraw;
extern int32_t r7f_halted;
extern ALLEGRO_JOYSTICK_STATE r7f_joystick_state[R7F_MAX_JOYSTICKS];
extern bool r7f_joystick_state_updated[R7F_MAX_JOYSTICKS];
extern ALLEGRO_STATE r7f_state_stack[R7F_MAX_STATES];
extern int32_t r7f_state_stack_size;

/* start-up and shutdown */
/* starts Allegro, the settings files, the add-ons, the devices asked for and the display; false when a step fails */
bool r7f_initialize(const char *title, int width, int height, double fps,
                    R7F_LOGIC_PROC logic, R7F_RENDER_PROC render, int flags, void *data);
/* creates the display, or changes the existing one to the size and mode; 0 when that fails */
int r7f_set_gfx_mode(int width, int height, int flags);
/* makes the directory and its missing parents, readable by the owner only */
void r7f_setup_directories(ALLEGRO_PATH *path);
/* sets a numbered option and writes it into the settings; false for a bad number or no settings */
bool r7f_set_option(int option, int value);
/* true when the settings hold a value for the numbered option */
bool r7f_option_is_set(int option);
/* saves the settings file; false when it could not be written (said on standard output)
   or is left as it is because it could not be read at the start */
bool r7f_save_config(void);
/* saves the user data file; false as for the settings file */
bool r7f_save_user_data(void);
/* writes a file through a private temporary file in the same directory that replaces
   the old one only after the procedure succeeded and the data reached the disk; false
   with errno set to the first failure's cause */
bool r7f_save_file_atomically(const char *filename, R7F_FILE_WRITE_PROC write_proc, const void *data);
/* removes the temporary files that saves of the file in processes now gone left behind */
void r7f_remove_stale_save_files(const char *filename);
/* ends the main loop after the current pass, remembering the window position */
void r7f_exit(void);
/* before the main loop runs: true once the window was asked to close (the framework is
   then ending, as after r7f_exit); a long start-up asks between its steps */
bool r7f_close_requested_during_start(void);
/* saves both files and shuts down everything the framework started */
void r7f_finish(void);
/* true when start-up stopped because another running copy holds this user's files */
bool r7f_other_copy_running(void);
/* whether start-up found the directory holding "data/r7f.dat" (and changed into it) */
bool r7f_has_data_directory(void);

/* main loop */
/* runs the main loop, logic at the fixed rate and drawing when due, until the program exits */
void r7f_run(void);
/* the framework's own handling of one event: input state, ticks, display changes and menu clicks */
void r7f_event_handler(ALLEGRO_EVENT *event);
/* sets the procedure that receives every event in place of r7f_event_handler; null restores it */
void r7f_set_event_handler(R7F_EVENT_HANDLER handler);
/* draws a frame through the current view, flipping it to the screen when asked */
void r7f_render(bool flip);
/* installs the procedure whose key lets r7f_render leave a picture already on screen
   alone, neither drawing nor flipping; null draws every frame */
void r7f_set_picture_key_proc(R7F_PICTURE_KEY_PROC proc);
/* makes the next frames draw and flip whatever the picture key says */
void r7f_invalidate_picture(void);
/* handles every waiting event, or throws them all away when discard is set */
void r7f_process_events(bool discard);
/* has the main loop call the procedure before its next wait; false when a call is already queued */
bool r7f_queue_call(R7F_QUEUED_PROC proc, void *data);
/* copies the current view into the storage */
void r7f_store_state(R7F_VIEW *storage);
/* makes the current view a copy of the storage */
void r7f_restore_state(const R7F_VIEW *storage);
/* saves the parts of the Allegro state the flags name; false when the stack is full */
bool r7f_push_state(int flags);
/* restores the Allegro state saved last; false when none is saved */
bool r7f_pop_state(void);
/* the framework's number for a joystick, or -1 when it is not one of them */
int r7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick);

#endif
