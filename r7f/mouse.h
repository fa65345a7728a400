/* mouse: polled button state (held, pressed, released for buttons 0 to 15, which are
   Allegro's buttons 1 to 16), the pointer in display pixels and in input-view
   coordinates, the wheel and the motion accumulated since it was last read. */
#ifndef R7F_MOUSE_H
#define R7F_MOUSE_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_MOUSE_BUTTONS 16

typedef struct R7F_MOUSE_BUTTON
{
    bool held, pressed, released;
} R7F_MOUSE_BUTTON;

typedef struct R7F_MOUSE_STATE
{
    int32_t x, y;
    float view_x, view_y;
    int32_t z;
    float motion_x, motion_y;
    int32_t motion_z;
    R7F_MOUSE_BUTTON button[R7F_MOUSE_BUTTONS];
    bool in_display;
    double warp_time;
} R7F_MOUSE_STATE;

extern R7F_MOUSE_STATE *_r7f_mouse_state;

/* start-up and shutdown; the state part alone lets tests run without a mouse */
bool _r7f_initialize_mouse(void);
bool _r7f_initialize_mouse_state(void);
void _r7f_uninitialize_mouse(void);
void _r7f_handle_mouse_event(ALLEGRO_EVENT *event);

bool r7f_mouse_button_held(int button);
bool r7f_mouse_button_pressed(int button);
bool r7f_mouse_button_released(int button);
bool r7f_use_mouse_button_press(int button);
bool r7f_use_mouse_button_release(int button);
float r7f_get_mouse_x(void);
float r7f_get_mouse_y(void);
int r7f_get_mouse_z(void);
bool r7f_get_mouse_mickeys(int *dx, int *dy, int *dz);
void r7f_set_mouse_xy(float x, float y);
void r7f_clear_mouse_state(void);

void _r7f_update_mouse_pos(float x_offset, float x_scale, float y_offset, float y_scale);
double _r7f_get_mouse_warp_time(void);
void _r7f_update_mouse_warp_time(double time);

#endif
