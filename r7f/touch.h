/* touch: eighteen touch slots. Slot 0 follows the mouse (any button) and mirrors the
   primary touch, slot 1 mirrors the primary touch only, slots 2 to 17 hold one real
   touch each, taken round robin. A negative slot in a query means any real touch. */
#ifndef R7F_TOUCH_H
#define R7F_TOUCH_H

#include <allegro5/allegro.h>
#include <cstdint>

#define R7F_TOUCH_SLOTS      18
#define R7F_TOUCH_FIRST_REAL 2
#define R7F_TOUCH_NO_POSITION -100000.0f

typedef struct R7F_TOUCH_SLOT
{
    int32_t id;
    bool active, pressed, released;
    float real_x, real_y;
    float x, y;
    bool primary;
} R7F_TOUCH_SLOT;

bool r7f_touch_active(int slot);
bool r7f_touch_pressed(int slot);
bool r7f_use_touch_press(int slot);
bool r7f_touch_released(int slot);
bool r7f_use_touch_release(int slot);
float r7f_get_touch_x(int slot);
float r7f_get_touch_y(int slot);
void r7f_clear_touch_state(void);

#endif
