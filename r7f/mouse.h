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

/* true while the button is down */
bool r7f_mouse_button_held(int button);
/* true when the button went down and that press has not been used yet */
bool r7f_mouse_button_pressed(int button);
/* true when the button came up and that release has not been used yet */
bool r7f_mouse_button_released(int button);
/* takes the button's unused press: true once per press */
bool r7f_use_mouse_button_press(int button);
/* takes the button's unused release: true once per release */
bool r7f_use_mouse_button_release(int button);
/* the pointer's x in input-view coordinates */
float r7f_get_mouse_x(void);
/* the pointer's y in input-view coordinates */
float r7f_get_mouse_y(void);
/* the wheel's position */
int r7f_get_mouse_z(void);
/* hands out the pointer and wheel motion since the last call and starts counting afresh */
bool r7f_get_mouse_mickeys(int *dx, int *dy, int *dz);
/* moves the pointer to a point of the current view */
void r7f_set_mouse_xy(float x, float y);
/* forgets buttons, position and motion */
void r7f_clear_mouse_state(void);

#endif
