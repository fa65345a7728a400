/* mouse_internal: the mouse module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_MOUSE_INTERNAL_H
#define R7F_MOUSE_INTERNAL_H

#include "r7f/mouse.h"

extern R7F_MOUSE_STATE *_r7f_mouse_state;

/* start-up and shutdown; the state part alone lets tests run without a mouse */
bool _r7f_initialize_mouse(void);
bool _r7f_initialize_mouse_state(void);
void _r7f_uninitialize_mouse(void);
void _r7f_handle_mouse_event(ALLEGRO_EVENT *event);

void _r7f_update_mouse_pos(float x_offset, float x_scale, float y_offset, float y_scale);
double _r7f_get_mouse_warp_time(void);
void _r7f_update_mouse_warp_time(double time);

#endif
