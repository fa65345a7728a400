/* mouse: polled button state, the pointer in view coordinates and wheel motion. */
#ifndef R7F_MOUSE_H
#define R7F_MOUSE_H

#include <allegro5/allegro.h>

bool _r7f_initialize_mouse(void);
void _r7f_uninitialize_mouse(void);
void _r7f_handle_mouse_event(ALLEGRO_EVENT *event);
void _r7f_update_mouse_pos(float x_offset, float x_scale, float y_offset, float y_scale);
void r7f_clear_mouse_state(void);

#endif
