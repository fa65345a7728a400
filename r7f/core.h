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
#define R7F_PATH_SIZE      1024

struct R7F_VIEW;

typedef void (*R7F_LOGIC_PROC)(void *data);
typedef void (*R7F_RENDER_PROC)(void *data);
typedef void (*R7F_EVENT_HANDLER)(ALLEGRO_EVENT *event, void *data);
typedef void (*R7F_QUEUED_PROC)(void *data);
typedef bool (*R7F_FILE_WRITE_PROC)(ALLEGRO_FILE *file, const void *data);

extern uint32_t r7f_flags;
extern int32_t r7f_option[R7F_MAX_OPTIONS];
extern ALLEGRO_CONFIG *r7f_config;
extern ALLEGRO_CONFIG *r7f_user_data;
extern char r7f_config_filename[R7F_PATH_SIZE];
extern char r7f_user_data_filename[R7F_PATH_SIZE];
extern ALLEGRO_PATH *r7f_config_path;
extern ALLEGRO_PATH *r7f_data_path;
extern ALLEGRO_PATH *r7f_temp_path;
extern char r7f_window_title[R7F_PATH_SIZE];
extern ALLEGRO_EVENT_QUEUE *r7f_queue;
extern ALLEGRO_TIMER *r7f_timer;
extern ALLEGRO_DISPLAY *r7f_display;
extern int32_t r7f_virtual_display_width;
extern int32_t r7f_virtual_display_height;
extern R7F_LOGIC_PROC r7f_logic_proc;
extern R7F_RENDER_PROC r7f_render_proc;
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
bool r7f_initialize(const char *title, int width, int height, double fps,
                    R7F_LOGIC_PROC logic, R7F_RENDER_PROC render, int flags, void *data);
int r7f_set_gfx_mode(int width, int height, int flags);
void r7f_setup_directories(ALLEGRO_PATH *path);
bool r7f_set_option(int option, int value);
bool r7f_option_is_set(int option);
bool r7f_save_config(void);
bool r7f_save_user_data(void);
/* writes a file through a private temporary file in the same directory that replaces
   the old one only after the procedure succeeded and the data reached the disk */
bool r7f_save_file_atomically(const char *filename, R7F_FILE_WRITE_PROC write_proc, const void *data);
/* removes the temporary files that saves of the file in processes now gone left behind */
void r7f_remove_stale_save_files(const char *filename);
void r7f_exit(void);
void r7f_finish(void);

/* main loop */
void r7f_run(void);
void r7f_event_handler(ALLEGRO_EVENT *event);
void r7f_set_event_handler(R7F_EVENT_HANDLER handler);
void r7f_render(bool flip);
void r7f_process_events(bool discard);
bool r7f_queue_call(R7F_QUEUED_PROC proc, void *data);
void r7f_store_state(R7F_VIEW *storage);
void r7f_restore_state(const R7F_VIEW *storage);
bool r7f_push_state(int flags);
bool r7f_pop_state(void);
int r7f_get_joystick_number(ALLEGRO_JOYSTICK *joystick);

#endif
