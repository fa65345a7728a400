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

/* true while a finger (or, for slot 0, a mouse button) is down in the slot */
bool r7f_touch_active(int slot);
/* true when the slot went down and that press has not been used yet */
bool r7f_touch_pressed(int slot);
/* takes the slot's unused press: true once per press */
bool r7f_use_touch_press(int slot);
/* true when the slot came up and that release has not been used yet */
bool r7f_touch_released(int slot);
/* takes the slot's unused release: true once per release */
bool r7f_use_touch_release(int slot);
/* the slot's x in view coordinates; R7F_TOUCH_NO_POSITION when there is no such touch */
float r7f_get_touch_x(int slot);
/* the slot's y in view coordinates; R7F_TOUCH_NO_POSITION when there is no such touch */
float r7f_get_touch_y(int slot);
/* empties every slot, forgetting touches, presses and releases */
void r7f_clear_touch_state(void);

#endif
