/* input: stand-in until the input handler is complete. */
#include "r7f/input.h"

void r7f_update_input_handler_state(R7F_INPUT_HANDLER *)
{
}

void _r7f_input_handle_joystick_event(ALLEGRO_EVENT *)
{
}
