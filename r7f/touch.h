/* touch: eighteen touch slots (slot 0 follows the mouse, slot 1 the primary touch). */
#ifndef R7F_TOUCH_H
#define R7F_TOUCH_H

#include <allegro5/allegro.h>

bool _r7f_initialize_touch_data(void);
void _r7f_uninitialize_touch_data(void);
bool _r7f_initialize_touch(void);
void _r7f_uninitialize_touch(void);
void _r7f_handle_touch_event(ALLEGRO_EVENT *event);
void _r7f_update_touch_pos(int slot, float x_offset, float x_scale, float y_offset, float y_scale);
void r7f_clear_touch_state(void);

#endif
