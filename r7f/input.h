/* input: the input handler's abstract elements, mapped from a gamepad or the mouse. */
#ifndef R7F_INPUT_H
#define R7F_INPUT_H

#include <allegro5/allegro.h>

typedef struct R7F_INPUT_HANDLER R7F_INPUT_HANDLER;

void r7f_update_input_handler_state(R7F_INPUT_HANDLER *handler);
void _r7f_input_handle_joystick_event(ALLEGRO_EVENT *event);

#endif
