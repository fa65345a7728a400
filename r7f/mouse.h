/* mouse: polled button state (held, pressed, released for buttons 0 to 15, which are
   Allegro's buttons 1 to 16), the pointer in display pixels and in input-view
   coordinates, the wheel and the motion accumulated since it was last read. */
#ifndef R7F_MOUSE_H
#define R7F_MOUSE_H

#include "r7f/input.h"

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_MOUSE_BUTTONS 16

typedef R7F_INPUT_TRIPLE R7F_MOUSE_BUTTON;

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

#endif
