/* touch_internal: the touch module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_TOUCH_INTERNAL_H
#define R7F_TOUCH_INTERNAL_H

#include "r7f/touch.h"

extern R7F_TOUCH_SLOT *_r7f_touch_state;
extern int32_t _r7f_touch_slot;

bool _r7f_initialize_touch_data(void);
void _r7f_uninitialize_touch_data(void);
bool _r7f_initialize_touch(void);
void _r7f_uninitialize_touch(void);
void _r7f_handle_touch_event(ALLEGRO_EVENT *event);

void _r7f_update_real_touch_pos(int slot, int x, int y);
void _r7f_update_touch_pos(int slot, float x_offset, float x_scale, float y_offset, float y_scale);

#endif
