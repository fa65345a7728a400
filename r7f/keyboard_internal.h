/* keyboard_internal: the keyboard module's internal steps, state and test seams; included
   by its own source and by the tests (and by any other file that needs them). */
#ifndef R7F_KEYBOARD_INTERNAL_H
#define R7F_KEYBOARD_INTERNAL_H

#include "r7f/keyboard.h"

extern R7F_KEY_STATE *_r7f_key_state;
extern R7F_KEY_BUFFER *_r7f_key_buffer;

/* start-up and shutdown; the state part alone lets tests run without a keyboard */
bool _r7f_initialize_keyboard(void);
bool _r7f_initialize_keyboard_state(void);
void _r7f_uninitialize_keyboard(void);
void _r7f_handle_keyboard_event(ALLEGRO_EVENT *event);

#endif
