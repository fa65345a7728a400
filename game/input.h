/* input: the game's seven abstract actions and the pointer, refilled every tick from
   the one active input device (mouse, touch, gamepad or keyboard). The event hook
   switches the active device to the one the player last used. */
#ifndef QB_INPUT_H
#define QB_INPUT_H

#include <cstdint>

#define QB_INPUT_MOUSE    0
#define QB_INPUT_TOUCH    1
#define QB_INPUT_GAMEPAD  2
#define QB_INPUT_KEYBOARD 3

#define QB_DEFAULT_DEAD_ZONE 0.15f
#define QB_MAX_DEAD_ZONE     0.99f

struct QB_INSTANCE;

typedef struct QB_USER_INPUT_ACTION
{
    bool pressed, released, held;
} QB_USER_INPUT_ACTION;

typedef struct QB_USER_INPUT
{
    QB_USER_INPUT_ACTION up, down, left, right, select, escape, back;
    float pointer_x, pointer_y;
} QB_USER_INPUT;

int qb_get_default_input_type(void);
void qb_select_input(int type, int index, QB_INSTANCE *instance);
void qb_read_user_input(QB_INSTANCE *instance);

/* a dead zone from the settings, kept within 0 .. 0.99 (not a number: the default) */
float qb_clamp_dead_zone(float dead_zone);

#endif
