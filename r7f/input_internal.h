/* input_internal: the input module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_INPUT_INTERNAL_H
#define R7F_INPUT_INTERNAL_H

#include "r7f/input.h"

/* What the handler needs to know of a joystick number; every query gets a number
   that the framework's tables hold (0 to 15). */
typedef struct R7F_JOYSTICK_SOURCE
{
    bool (*present)(int joystick);
    int (*num_sticks)(int joystick);
    int (*num_axes)(int joystick, int stick);
    int (*num_buttons)(int joystick);
} R7F_JOYSTICK_SOURCE;

void _r7f_input_handle_joystick_event(ALLEGRO_EVENT *event);

/* joystick facts: Allegro's by default; null restores them */
void _r7f_set_joystick_source(const R7F_JOYSTICK_SOURCE *source);
bool _r7f_joystick_present(int joystick);
/* the layout a joystick's sticks and buttons look like, and the mapping by layout */
int _r7f_detect_gamepad_layout(int joystick);
bool _r7f_map_input_for_gamepad_layout(R7F_INPUT_HANDLER *handler, int joystick, int layout);

/* the bookkeeping the keyboard and the mouse share: a down edge holds and presses,
   an up edge of a held triple releases (false when it was not held), and a flag is
   read and, when use is set, taken down */
void _r7f_triple_down(R7F_INPUT_TRIPLE *triple);
bool _r7f_triple_up(R7F_INPUT_TRIPLE *triple);
bool _r7f_read_triple_flag(R7F_INPUT_TRIPLE *triple, bool R7F_INPUT_TRIPLE::*flag, bool use);

#endif
